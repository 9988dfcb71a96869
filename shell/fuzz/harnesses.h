// Fuzz harnesses of the shell's parsers of outside input. Each takes one input and aborts on a
// broken invariant; memory errors are left to the sanitizers. They are linked into the libFuzzer
// targets (`make fuzz`) and into the corpus check that the ordinary test run performs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quarvel::fuzz {

// The page's bridge messages: the script-message text and the custom-scheme request.
int bridge_message(const std::uint8_t* data, std::size_t size);
// The update endpoint's answer, read as a manifest.
int update_manifest(const std::uint8_t* data, std::size_t size);
// The loopback server's request framing, fed whole and in pieces.
int http_request(const std::uint8_t* data, std::size_t size);
// The update package's archive: a gzip stream as it is, anything else compressed first.
int update_package(const std::uint8_t* data, std::size_t size);

struct Harness {
  std::string_view name;  // the corpus directory's name
  int (*run)(const std::uint8_t*, std::size_t);
};

inline constexpr Harness kHarnesses[] = {
    {"bridge_message", bridge_message},
    {"update_manifest", update_manifest},
    {"http_request", http_request},
    {"update_package", update_package},
};

}  // namespace quarvel::fuzz
