#include <string>

#include "asset_server.h"
#include "check.h"
#include "fixture_assets.h"
#include "harnesses.h"
#include "loopback_asset_server.h"

namespace quarvel::fuzz {
// The whole input is a request target, as the loopback server hands it to the asset handler.
int asset_request(const std::uint8_t* data, std::size_t size) {
  const std::string_view target(reinterpret_cast<const char*>(data), size);
  const shell::EmbeddedAssetTable& table = fixture_assets();

  const std::string path = shell::request_path(target);
  FUZZ_CHECK(path.size() <= target.size() || path == "/");
  FUZZ_CHECK(strictly_utf8(shell::percent_decode_lossy(path)));

  const shell::AssetResolution resolution = shell::resolve_asset(table, path);
  if (resolution.asset) {
    FUZZ_CHECK(resolution.asset->path == resolution.key);
    FUZZ_CHECK(!resolution.key.empty() && resolution.key.front() == '/');
  }

  shell::HttpRequest request;
  request.method = "GET";
  request.target = std::string(target);
  const shell::HttpResponse response = shell::asset_http_response(table, request);
  FUZZ_CHECK(response.status == 200 || response.status == 500);
  if (response.status == 200) {
    // Every served answer is typed and never cached without asking.
    FUZZ_CHECK(response.headers.size() == 2);
    FUZZ_CHECK(response.headers[0].first == "Content-Type" && !response.headers[0].second.empty());
    FUZZ_CHECK(response.headers[1].first == "Cache-Control" &&
               response.headers[1].second == "no-cache");
  } else {
    FUZZ_CHECK(response.headers.empty() && response.body.empty());
  }
  return 0;
}

}  // namespace quarvel::fuzz
