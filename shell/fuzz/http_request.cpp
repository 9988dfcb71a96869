#include <string>
#include <vector>

#include "check.h"
#include "harnesses.h"
#include "http_server.h"

namespace quarvel::fuzz {
namespace {

using shell::RequestFramer;
using Kind = RequestFramer::Outcome::Kind;

// The requests and the refusal that `input` frames into, fed `piece` bytes at a time.
std::vector<std::string> frame(std::string_view input, std::size_t piece) {
  RequestFramer framer;
  std::vector<std::string> seen;
  for (std::size_t at = 0; at < input.size(); at += piece) {
    framer.feed(input.substr(at, piece));
    for (;;) {
      RequestFramer::Outcome o = framer.next();
      if (o.kind == Kind::kNeedMore) break;
      if (o.kind == Kind::kContinue) continue;  // depends on timing by nature
      if (o.kind == Kind::kRefuse) {
        FUZZ_CHECK(o.status == 400 || o.status == 431);
        seen.push_back(std::to_string(o.status));
        return seen;
      }
      const shell::HttpRequest& r = o.head.request;
      FUZZ_CHECK(o.head.head_length <= shell::kMaxRequestHeadBytes);
      FUZZ_CHECK(!r.method.empty() && !r.target.empty());
      std::string line = r.method + " " + r.target + " " + std::to_string(r.version_minor);
      for (const auto& [name, value] : r.headers) line += "|" + name + ":" + value;
      seen.push_back(std::move(line));
    }
    // While waiting, nothing is held beyond one head's worth (a trailer counts as head).
    FUZZ_CHECK(framer.buffered() <= shell::kMaxRequestHeadBytes);
  }
  return seen;
}

}  // namespace

// The first byte picks the size of the pieces; the rest is the connection's bytes.
int http_request(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 97;
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  const auto whole = frame(input, input.size() + 1);
  const auto split = frame(input, piece);
  // Whether a request is accepted must not depend on how its bytes arrive.
  FUZZ_CHECK(whole == split);

  const shell::ParsedHead head = shell::parse_request_head(input);
  if (head.status == shell::HeadParse::kDone) FUZZ_CHECK(head.head_length <= input.size());
  return 0;
}

}  // namespace quarvel::fuzz
