// The request side of LoopbackAssetServer: from a request target to a response.
// Toolkit-free and socket-free, so every rule is unit-tested; shell/core/http_server.h carries it.
#pragma once

#include <string>
#include <string_view>

#include "embedded_assets.h"

namespace quarvel::shell {

// The request-path rule: the path component of a request target, without query or fragment.
// Origin-form targets ("/a/b?x") give "/a/b"; absolute-form targets ("http://h/a?x") give their
// path ("/" when empty); anything else is taken as it is, up to a "?" or "#".
std::string request_path(std::string_view target);

// Percent-decoding that never fails: "%XX" with two hex digits becomes that byte, anything else
// stays literal; the result is then made valid UTF-8, each maximal invalid sequence replaced by
// U+FFFD.
std::string percent_decode_lossy(std::string_view text);

struct AssetResolution {
  const EmbeddedAsset* asset = nullptr;  // nullptr: unresolved
  std::string key;                       // the key that matched ("/index.html" for the fallback)
  std::string type_path;                 // the requested path the content type is decided from
};

// The lookup rule: trailing "/" removed, percent-decoded, then the key, key + ".html",
// key + "/index.html" and finally "/index.html".
AssetResolution resolve_asset(const EmbeddedAssetTable& table, std::string_view path);

struct AssetResponse {
  int status = 500;          // 200, or 500 with an empty body
  std::string content_type;  // empty for the 500
  std::string body;
};

// One request target (any method) through the request-path, lookup and content-type rules: the
// resolved file's plain bytes (decoded once per process, see EmbeddedAssetTable::plain), or an
// empty 500.
AssetResponse serve_asset(const EmbeddedAssetTable& table, std::string_view target);

}  // namespace quarvel::shell
