// Fuzz harnesses of the shell's code that meets outside input (every name is also listed in
// harnesses.cmake). Each takes one input and aborts on a broken invariant; memory errors are left
// to the sanitizers. They are linked into the libFuzzer targets (`make fuzz`) and into the corpus
// check that the ordinary test run performs.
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
// The loopback server itself, fed one connection's bytes through a socket pair, serving assets.
int loopback_server(const std::uint8_t* data, std::size_t size);
// The asset handler: a request target through the path, lookup and content-type rules.
int asset_request(const std::uint8_t* data, std::size_t size);
// The name a download is saved under, and the free path beside taken ones.
int download_name(const std::uint8_t* data, std::size_t size);
// Deep links on the command line, and the opener's address check.
int deep_link(const std::uint8_t* data, std::size_t size);
// The peer check's reading of an HTTP answer.
int http_response(const std::uint8_t* data, std::size_t size);
// The update signature: public key, signature file and signed bytes.
int minisign(const std::uint8_t* data, std::size_t size);

struct Harness {
  std::string_view name;  // the corpus directory's name
  int (*run)(const std::uint8_t*, std::size_t);
};

inline constexpr Harness kHarnesses[] = {
    {"bridge_message", bridge_message},   {"update_manifest", update_manifest},
    {"http_request", http_request},       {"update_package", update_package},
    {"loopback_server", loopback_server}, {"asset_request", asset_request},
    {"download_name", download_name},     {"deep_link", deep_link},
    {"http_response", http_response},     {"minisign", minisign},
};

}  // namespace quarvel::fuzz
