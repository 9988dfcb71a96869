// Content types of the loopback asset server: our own magic-number sniffer
// (libmagic types JavaScript and CSS wrongly, which breaks module scripts) and the extension table.
#pragma once

#include <optional>
#include <string_view>

namespace quarvel::shell {

// The type recognised from the leading bytes (images, fonts, audio and video containers, archives,
// WebAssembly, executables, HTML and XML markup), or nullopt. Never "text/plain".
std::optional<std::string_view> sniff_content_type(std::string_view bytes);

// The extension table: the text after the last "." of `path` (the whole path without one).
// Unknown suffixes and paths without a "." give "text/html".
std::string_view content_type_from_path(std::string_view path);

// The content-type rule: unless `path` ends with ".svg", a sniffed type other than "text/plain"
// wins; otherwise the extension table decides. `path` is the requested path, not the resolved key.
std::string_view content_type_for(std::string_view bytes, std::string_view path);

}  // namespace quarvel::shell
