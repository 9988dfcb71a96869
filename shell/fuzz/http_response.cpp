#include <string>

#include "check.h"
#include "harnesses.h"
#include "http_server.h"
#include "peer_check.h"

namespace quarvel::fuzz {

// The whole input is what a program on the loopback port answered before closing.
int http_response(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (const auto response = shell::parse_http_response(bytes)) {
    FUZZ_CHECK(response->status >= 200 && response->status <= 999);  // interim answers skipped
    FUZZ_CHECK(response->body.size() <= bytes.size());
  }

  // What this build's own server sends reads back as it was sent, whatever the body holds and
  // whatever follows it.
  if (size == 0) return 0;
  shell::HttpResponse sent;
  sent.status = 200 + data[0] % 400;
  sent.body = std::string(bytes.substr(1));
  sent.headers.emplace_back("Content-Type", "application/json");
  for (bool keep_alive : {false, true}) {
    const std::string wire =
        shell::serialize_response_head(sent, keep_alive, 1) + sent.body + "HTTP/1.1 200 OK\r\n";
    const auto read = shell::parse_http_response(wire);
    FUZZ_CHECK(read && read->status == sent.status && read->body == sent.body);
  }
  return 0;
}

}  // namespace quarvel::fuzz
