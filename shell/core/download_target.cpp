#include "download_target.h"

#include <cstddef>
#include <string_view>
#include <utility>

namespace quarvel::shell {
namespace {

constexpr std::size_t kMaxNameBytes = 255;

// Cuts `s` to at most `max` bytes without splitting a UTF-8 sequence.
std::string cut_utf8(const std::string& s, std::size_t max) {
  if (s.size() <= max) return s;
  std::size_t end = max;
  while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
  return s.substr(0, end);
}

// Splits "name.ext" into {"name", ".ext"}; a name without a dot (or only a leading one) has no
// extension.
std::pair<std::string, std::string> split_extension(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// `s` with every byte that is not part of a well-formed UTF-8 sequence (stray continuation
// bytes, truncated or overlong sequences, surrogates, code points past U+10FFFF) replaced by
// U+FFFD, so that cutting on character boundaries can never eat a run of such bytes whole.
std::string valid_utf8(std::string_view s) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the second byte
    if (b < 0x80) {
      length = 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      if (b == 0xE0) low = 0xA0;   // overlong
      if (b == 0xED) high = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      if (b == 0xF0) low = 0x90;   // overlong
      if (b == 0xF4) high = 0x8F;  // past U+10FFFF
    }
    bool ok = length > 0 && i + length <= s.size();
    for (std::size_t k = 1; ok && k < length; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      ok = k == 1 ? (c >= low && c <= high) : (c >= 0x80 && c <= 0xBF);
    }
    if (ok) {
      out.append(s.substr(i, length));
      i += length;
    } else {
      out += kReplacement;
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string safe_download_name(std::string_view suggested) {
  const std::size_t slash = suggested.find_last_of("/\\");
  if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
  std::string name;
  for (char c : valid_utf8(suggested)) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) continue;
    if (name.empty() && (c == '.' || c == ' ')) continue;
    name.push_back(c);
  }
  const auto drop_trailing_spaces = [](std::string& s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
  };
  drop_trailing_spaces(name);
  if (name.empty()) return "download";
  if (name.size() <= kMaxNameBytes) return name;
  auto [stem, ext] = split_extension(name);
  // an extension that is itself too long is no extension worth keeping
  if (ext.size() > 32) {
    stem = name;
    ext.clear();
  }
  stem = cut_utf8(stem, kMaxNameBytes - ext.size());
  if (ext.empty()) drop_trailing_spaces(stem);  // the cut may end on one
  // the extension alone would be a hidden file
  return (stem.empty() ? std::string("download") : stem) + ext;
}

std::optional<std::string> free_download_path(const std::string& folder, const std::string& name,
                                              const std::function<bool(const std::string&)>& exists,
                                              int limit) {
  std::string base = folder;
  if (base.empty() || base.back() != '/') base.push_back('/');
  if (!exists(base + name)) return base + name;
  auto [stem, ext] = split_extension(name);
  for (int i = 1; i < limit; ++i) {
    const std::string suffix = " (" + std::to_string(i) + ")";
    // An extension so long that the suffix would leave no whole character of the stem before it
    // is cut with the rest of the name instead.
    const bool keep_ext = ext.size() + suffix.size() + 4 <= kMaxNameBytes;
    const std::string& front = keep_ext ? stem : name;
    const std::string back = keep_ext ? ext : std::string();
    std::string candidate =
        cut_utf8(front, kMaxNameBytes - back.size() - suffix.size()) + suffix + back;
    if (!exists(base + candidate)) return base + candidate;
  }
  return std::nullopt;
}

std::optional<std::string> download_folder(const char* xdg_download, const char* home) {
  if (xdg_download && xdg_download[0] == '/') return std::string(xdg_download);
  if (home && home[0] == '/') {
    std::string h(home);
    if (h.back() != '/') h.push_back('/');
    return h + "Downloads";
  }
  return std::nullopt;
}

}  // namespace quarvel::shell
