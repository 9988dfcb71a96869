/*
 * Limits nesting with a flat scan that keeps only a counter and two flags, then parses without
 * exceptions, so that bad input comes back as a discarded value.
 */
#include "untrusted_json.h"

namespace quarvel::shell {

bool json_nesting_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        // The character after a backslash is skipped whatever it is, so \" does not end the
        // string.
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        break;
      case '[':
      case '{':
        // With limit 2, "[[]]" passes, while the third opener of "[[[" makes depth 3 and stops the
        // scan.
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        // An unmatched closer makes the text invalid; never let it hide later openers.
        if (depth > 0) --depth;
        break;
      default:
        break;
    }
  }
  return true;
}

nlohmann::json parse_untrusted_json(std::string_view text) {
  if (!json_nesting_within(text)) return nlohmann::json(nlohmann::json::value_t::discarded);
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace quarvel::shell
