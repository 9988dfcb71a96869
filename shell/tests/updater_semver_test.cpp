/*
 * Checks parsing and ordering of versions by tables. Ordering rows are compared in both
 * directions, and accepted versions must come back from to_string as they were written.
 */
#include <gtest/gtest.h>

#include "updater_semver.h"

namespace quarvel::updater {
namespace {

TEST(UpdaterSemver, OrdersByCoreThenPreReleaseThenBuild) {
  struct Row {
    const char* a;
    const char* b;
    int expected;  // sign of compare(a, b)
  };
  // Numbers compare by value (1.10.0 above 1.9.0) and rank below words in a pre-release. Build
  // metadata counts too, unlike in SemVer precedence: 6.0.75+b1 is above 6.0.75. The last row
  // needs all 64 unsigned bits.
  const Row rows[] = {
      {"6.0.75", "6.0.76", -1},
      {"6.0.76-rc.1", "6.0.75", 1},
      {"6.0.75-rc.1", "6.0.75", -1},
      {"6.0.75+b1", "6.0.75", 1},
      {"6.0.75-rc.1+b1", "6.0.75", -1},
      {"1.10.0", "1.9.0", 1},
      {"2.0.0", "1.99.99", 1},
      {"1.0.0-alpha", "1.0.0-alpha.1", -1},
      {"1.0.0-alpha.1", "1.0.0-alpha.beta", -1},
      {"1.0.0-alpha.beta", "1.0.0-beta", -1},
      {"1.0.0-beta.2", "1.0.0-beta.11", -1},
      {"1.0.0-beta.11", "1.0.0-rc.1", -1},
      {"1.0.0-rc.1", "1.0.0", -1},
      {"1.0.0-rc.1+b", "1.0.0-rc.1", 1},
      {"1.0.0+2", "1.0.0+10", -1},
      {"1.0.0+1", "1.0.0+a", -1},
      {"1.0.0+a", "1.0.0+a.1", -1},
      {"1.2.3-x.7+y", "1.2.3-x.7+y", 0},
      {"18446744073709551615.0.0", "18446744073709551614.0.0", 1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
    const auto a = parse_semver(r.a), b = parse_semver(r.b);
    ASSERT_TRUE(a && b);
    const int c = compare_semver(*a, *b);
    // Reduces the result to -1, 0 or 1, so only its sign is tested.
    EXPECT_EQ((c > 0) - (c < 0), r.expected);
    const int back = compare_semver(*b, *a);
    EXPECT_EQ((back > 0) - (back < 0), -r.expected);
  }
}

TEST(UpdaterSemver, ParsesOnlyStrictVersions) {
  for (const char* good :
       {"0.0.0", "6.0.75", "6.0.75-rc.1+build.007", "6.0.75+001", "1.2.3-0.a-b.c--"}) {
    SCOPED_TRACE(good);
    const auto v = parse_semver(good);
    ASSERT_TRUE(v);
    EXPECT_EQ(v->to_string(), good);
  }
  // Leading zeros fail in the core and in numeric pre-release parts, though build metadata may
  // have them. The last entry is 2^64, refused instead of wrapping to 0.
  for (const char* bad : {"", "6.0", "6.0.75.1", "06.0.75", "6.00.75", "6.0.75-", "6.0.75-01",
                          "6.0.75+", "6.0.75-a..b", "6.0.75+a..b", "v6.0.75", "6.0.x", " 6.0.75",
                          "6.0.75 ", "6.0.75-\xc3\xa4", "-1.0.0", "18446744073709551616.0.0"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(parse_semver(bad));
  }
}

}  // namespace
}  // namespace quarvel::updater
