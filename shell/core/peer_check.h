// The check that guards the window against an unknown program on the loopback port.
//
// Left alone, the shell would let the window load whatever answers at http://localhost:1430 when
// the shell's own server cannot bind, which would hand the bridge and the origin's stored keys to
// an unknown program. So before the window opens, every loopback address that "localhost" can mean
// is asked for GET /version.json; each one that answers must answer exactly as this build's own
// asset server would (another copy of this build), and at least one must answer.
#pragma once

#include <sys/socket.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::shell {

struct ParsedHttpResponse {
  int status = 0;
  std::string body;
};

// A complete HTTP/1.x response read until the peer closed: Content-Length, chunked, or to the end.
std::optional<ParsedHttpResponse> parse_http_response(std::string_view bytes);

struct HttpGetResult {
  enum class Outcome { kRefused, kAnswered, kFailed } outcome = Outcome::kFailed;
  ParsedHttpResponse response;
  std::string error;
};

// GET `path` from one socket address with "Connection: close", within `timeout` in all.
HttpGetResult http_get(const sockaddr* address, socklen_t length, std::string_view host_header,
                       std::string_view path, std::chrono::milliseconds timeout);

struct PeerCheckResult {
  bool ok = false;
  std::string detail;                 // why not, naming the address
  std::vector<std::string> answered;  // the addresses that answered like this build
};

// Asks every address of `host` (as resolved, plus 127.0.0.1 and ::1 for "localhost") on `port`.
PeerCheckResult check_loopback_peers(std::string_view host, std::uint16_t port,
                                     const ParsedHttpResponse& expected,
                                     std::chrono::milliseconds timeout_per_address);

}  // namespace quarvel::shell
