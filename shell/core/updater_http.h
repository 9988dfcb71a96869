// HTTPS GET through libcurl for the updater: peer verification on, HTTPS only (redirects too),
// connect and low-speed timeouts and a cap on the body size.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::updater {

struct HttpSettings {
  std::string user_agent;
  std::string ca_file;  // empty: the system's trust store
  long connect_timeout_ms = 30'000;
  long low_speed_limit_bytes = 1024;  // a transfer slower than this many bytes a second ...
  long low_speed_time_s = 60;         // ... for this long is abandoned
  std::uint64_t max_body_bytes = std::uint64_t{1} << 30;
};

struct RequestOptions {
  std::vector<std::pair<std::string, std::string>> headers;  // added to the fixed ones
  std::optional<long> timeout_ms;                            // whole request
  std::optional<std::string> proxy;
};

struct ResponseSink {
  // Called once the final response's head has arrived (before any chunk, or after the transfer
  // when the body is empty). Returning false stops the transfer without an error.
  std::function<bool(long status, std::optional<std::uint64_t> content_length)> on_response;
  // Called for each received chunk of the body.
  std::function<void(const char* data, std::size_t length)> on_chunk;
};

// GETs `url` with the User-Agent of `settings` and `Accept: accept`. Returns the final status.
// Throws UpdaterError for transport failures (connection, TLS, timeouts, a non-HTTPS address or
// redirect, a body over the cap) and rethrows exceptions thrown by the sink.
long https_get(const std::string& url, const std::string& accept, const RequestOptions& options,
               const HttpSettings& settings, const ResponseSink& sink);

// True when `url` starts with "https://" (case-insensitive scheme).
bool is_https_url(const std::string& url);

}  // namespace quarvel::updater
