#include "untrusted_json.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel::shell {
namespace {

std::string nested_arrays(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(UntrustedJson, NestingIsCountedOutsideStringsOnly) {
  struct Case {
    std::string text;
    std::size_t limit;
    bool within;
  };
  const Case cases[] = {
      {"1", 0, true},
      {"[]", 0, false},
      {"[]", 1, true},
      {R"({"a":[{"b":[]}]})", 4, true},
      {R"({"a":[{"b":[]}]})", 3, false},
      {"[[],[],[[]]]", 3, true},  // siblings do not add up
      {"[[],[],[[]]]", 2, false},
      {R"(["[[[[", "{{{{"])", 1, true},   // brackets inside strings
      {R"(["\"[[[", "\\"])", 1, true},    // an escaped quote does not end the string
      {R"(["\\", [[]]])", 2, false},      // an escaped backslash does
      {"]]]]][[[", 2, false},             // stray closers never hide later openers
      {"[\"unterminated [[[[", 1, true},  // invalid text: the parser refuses it anyway
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text + " limit " + std::to_string(c.limit));
    EXPECT_EQ(json_nesting_within(c.text, c.limit), c.within);
  }
}

TEST(UntrustedJson, DocumentsDeeperThanTheLimitAreRefusedLikeMalformedOnes) {
  const auto at_limit = parse_untrusted_json(nested_arrays(kMaxJsonNesting));
  ASSERT_FALSE(at_limit.is_discarded());
  EXPECT_EQ(at_limit.dump(), nested_arrays(kMaxJsonNesting));
  EXPECT_TRUE(parse_untrusted_json(nested_arrays(kMaxJsonNesting + 1)).is_discarded());
  // A hundred thousand levels: refused before anything is built.
  EXPECT_TRUE(parse_untrusted_json(nested_arrays(100'000)).is_discarded());
  EXPECT_TRUE(parse_untrusted_json(std::string(100'000, '[')).is_discarded());
  EXPECT_TRUE(parse_untrusted_json("{\"a\":").is_discarded());
  EXPECT_EQ(parse_untrusted_json(R"({"k": ["[", 1.5, null]})"),
            nlohmann::json::parse(R"({"k": ["[", 1.5, null]})"));
}

}  // namespace
}  // namespace quarvel::shell
