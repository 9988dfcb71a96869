/*
 * Turns a request target into a status, a content type and a body taken from the embedded table.
 * serve_asset cuts the target down to its path, resolve_asset decodes that path and tries a short
 * list of keys, and the matching entry's plain bytes are copied into the response. The query is
 * cut before decoding, so an encoded %3F stays part of the path.
 */
#include "asset_server.h"

#include <cstdint>

#include "content_type.h"

namespace quarvel::shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Appends `in` to `out`, replacing ill-formed UTF-8 with U+FFFD per maximal subpart (the
// substitution practice of Unicode chapter 3, which is what lossy decoders commonly do).
void append_utf8_lossy(std::string& out, std::string_view in) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::size_t i = 0;
  const std::size_t n = in.size();
  auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(in[k]); };
  while (i < n) {
    std::uint8_t c = at(i);
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    // Number of continuation bytes the lead byte calls for. It stays 0 for bytes that cannot start
    // a character: a stray continuation byte, C0, C1 and F5 to FF.
    std::size_t need = 0;
    // The narrowed bounds below shut out overlong forms (after E0 and F0), surrogates (after ED)
    // and values above U+10FFFF (after F4).
    std::uint8_t lo = 0x80, hi = 0xBF;  // bounds of the second byte
    if (c >= 0xC2 && c <= 0xDF)
      need = 1;
    else if (c == 0xE0) {
      need = 2;
      lo = 0xA0;
    } else if (c >= 0xE1 && c <= 0xEC)
      need = 2;
    else if (c == 0xED) {
      need = 2;
      hi = 0x9F;
    } else if (c >= 0xEE && c <= 0xEF)
      need = 2;
    else if (c == 0xF0) {
      need = 3;
      lo = 0x90;
    } else if (c >= 0xF1 && c <= 0xF3)
      need = 3;
    else if (c == 0xF4) {
      need = 3;
      hi = 0x8F;
    }
    if (need == 0) {
      out += kReplacement;
      ++i;
      continue;
    }
    std::size_t k = 1;
    bool ok = true;
    for (; k <= need; ++k) {
      if (i + k >= n) {
        ok = false;
        break;
      }
      std::uint8_t b = at(i + k);
      std::uint8_t l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
      if (b < l || b > h) {
        ok = false;
        break;
      }
    }
    if (ok) {
      out.append(in.substr(i, need + 1));
      i += need + 1;
    } else {
      out += kReplacement;  // the maximal subpart (lead byte plus the valid continuations seen)
      // k is at least 1, so the loop moves on. E2 82 41 stops at k = 2: one U+FFFD stands for two
      // bytes, and 41 is then read afresh as "A".
      i += k;
    }
  }
}

}  // namespace

std::string request_path(std::string_view target) {
  std::string_view t = target;
  if (!t.empty() && t.front() != '/') {
    // Absolute form: scheme "://" authority path.
    std::size_t scheme_end = t.find("://");
    if (scheme_end != std::string_view::npos && scheme_end > 0) {
      std::string_view rest = t.substr(scheme_end + 3);
      std::size_t path_start = rest.find_first_of("/?#");
      if (path_start == std::string_view::npos) return "/";
      rest.remove_prefix(path_start);
      if (rest.front() != '/') return "/";
      t = rest;
    }
  }
  std::size_t end = t.find_first_of("?#");
  return std::string(t.substr(0, end));
}

std::string percent_decode_lossy(std::string_view text) {
  // All escapes are decoded before the UTF-8 check, because one character may span several of
  // them: "%C3%A9" is a single letter.
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      int h = hex_value(text[i + 1]), l = hex_value(text[i + 2]);
      if (h >= 0 && l >= 0) {
        bytes.push_back(static_cast<char>(h * 16 + l));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  std::string out;
  out.reserve(bytes.size());
  append_utf8_lossy(out, bytes);
  return out;
}

AssetResolution resolve_asset(const EmbeddedAssetTable& table, std::string_view raw_path) {
  AssetResolution r;
  std::string_view p = raw_path;
  if (p.ends_with('/')) p.remove_suffix(1);
  std::string path = percent_decode_lossy(p);
  if (path.empty())
    path = "index.html";
  else if (path.front() == '/')
    path.erase(0, 1);
  // Taken before the lookup, so it keeps the requested path even when a fallback key matches.
  r.type_path = path;

  const std::string key = "/" + path;
  // The first hit wins. "/docs/" tries "/docs", "/docs.html", "/docs/index.html" and then
  // "/index.html", so the lookup fails only if the table lacks that last key too.
  for (std::string candidate :
       {key, key + ".html", key + "/index.html", std::string("/index.html")}) {
    if (const EmbeddedAsset* a = table.find(candidate)) {
      r.asset = a;
      r.key = std::move(candidate);
      return r;
    }
  }
  return r;
}

AssetResponse serve_asset(const EmbeddedAssetTable& table, std::string_view target) {
  AssetResponse resp;
  AssetResolution r = resolve_asset(table, request_path(target));
  if (!r.asset) return resp;
  std::shared_ptr<const std::string> bytes = table.plain(*r.asset);
  if (!bytes) return resp;  // a corrupt entry cannot be served; the build guarantees none
  resp.status = 200;
  resp.content_type = std::string(content_type_for(*bytes, r.type_path));
  resp.body = *bytes;
  return resp;
}

}  // namespace quarvel::shell
