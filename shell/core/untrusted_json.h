// JSON that comes from outside the process (the page's bridge messages, the update endpoint's
// answer). Copying, comparing or printing a JSON value recurses once per level of nesting, so a
// document nested a hundred thousand levels deep would overflow the stack of whichever thread
// touched it; such documents are refused before anything is built.
#pragma once

#include <cstddef>
#include <string_view>

#include <nlohmann/json.hpp>

namespace quarvel::shell {

// The deepest nesting of arrays and objects accepted from outside (the outermost is level 1).
inline constexpr std::size_t kMaxJsonNesting = 128;

// True when no array or object in `text` lies deeper than `limit` levels. Brackets inside strings
// do not count. For text that is valid JSON the answer is exact; for any other text it never
// understates the depth a parser reaches before it finds the fault.
bool json_nesting_within(std::string_view text, std::size_t limit = kMaxJsonNesting);

// Parses outside JSON: a discarded value (is_discarded()) when the text is not JSON or nests
// deeper than kMaxJsonNesting; callers treat both alike, as malformed input.
nlohmann::json parse_untrusted_json(std::string_view text);

}  // namespace quarvel::shell
