// Where a file the page downloads is written: always inside the user's download folder, under a
// name taken from the page's suggestion that cannot reach outside that folder, never over a file
// that is already there.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quarvel::shell {

// The name to save a download under: the last part of `suggested` after any "/" or "\", with
// bytes that are not well-formed UTF-8 replaced by U+FFFD, without control characters and without
// leading dots or spaces (so never "." or ".." and never hidden), cut to 255 bytes on a character
// boundary with its extension kept; "download" when nothing is left, or when no stem is left
// before the extension.
std::string safe_download_name(std::string_view suggested);

// The first path in `folder` that `exists` reports free: the name itself, then "stem (1).ext",
// "stem (2).ext" ... up to `limit` tries; none when every try is taken. `name` must come from
// safe_download_name.
std::optional<std::string> free_download_path(const std::string& folder, const std::string& name,
                                              const std::function<bool(const std::string&)>& exists,
                                              int limit = 1000);

// The download folder: `xdg_download` (the desktop's configured folder) when it is an absolute
// path, else "Downloads" in `home`; none when neither is usable.
std::optional<std::string> download_folder(const char* xdg_download, const char* home);

}  // namespace quarvel::shell
