// Semantic versions for the updater: strict parsing and total ordering (major, minor, patch,
// pre-release, then build metadata).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::updater {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;    // pre-release identifiers, without the '-'
  std::vector<std::string> build;  // build metadata identifiers, without the '+'

  std::string to_string() const;
};

// Strict MAJOR.MINOR.PATCH[-PRE][+BUILD]: no leading zeros in numeric parts, no empty
// identifiers, only [0-9A-Za-z-] in identifiers. Returns nullopt on anything else.
std::optional<SemVer> parse_semver(std::string_view text);

// Negative, zero or positive. A version without pre-release ranks above one with it; a version
// without build metadata ranks below one with it.
int compare_semver(const SemVer& a, const SemVer& b);

inline bool operator<(const SemVer& a, const SemVer& b) {
  return compare_semver(a, b) < 0;
}
inline bool operator==(const SemVer& a, const SemVer& b) {
  return compare_semver(a, b) == 0;
}

}  // namespace quarvel::updater
