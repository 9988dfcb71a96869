/*
 * Checks three steps of finding an update that work on text alone: normalising dates, filling in
 * endpoint URLs and choosing the package for a target. The last test joins several functions, as
 * target_keys gives the order in which select_package searches what parse_manifest returned.
 */
#include <gtest/gtest.h>

#include "updater_error.h"
#include "updater_manifest.h"

namespace quarvel::updater {
namespace {

TEST(UpdaterManifest, Rfc3339DatesAreCheckedAndReformatted) {
  // Pairs of input and normal form. A fraction loses its trailing zeros, so .250000 becomes .25
  // and .000 disappears; +00:00 turns into Z, while other offsets are kept and not converted to
  // UTC.
  const std::pair<const char*, const char*> valid[] = {
      {"2026-12-13T19:11:11Z", "2026-12-13T19:11:11Z"},
      {"2026-12-13t19:11:11z", "2026-12-13T19:11:11Z"},
      {"2026-12-13 19:11:11+00:00", "2026-12-13T19:11:11Z"},
      {"2026-12-13T19:11:11.250000+05:30", "2026-12-13T19:11:11.25+05:30"},
      {"2026-12-13T19:11:11.000-08:00", "2026-12-13T19:11:11-08:00"},
      {"2024-02-29T00:00:00Z", "2024-02-29T00:00:00Z"},
  };
  for (const auto& [in, out] : valid) {
    SCOPED_TRACE(in);
    EXPECT_EQ(normalize_rfc3339(in), std::optional<std::string>(out));
  }
  // A refusal is an empty optional. 2025 is no leap year, so its 29 February fails where that of
  // 2024 passes above.
  for (const char* bad :
       {"", "yesterday", "2026-12-13", "2026-12-13T19:11:11", "2026-12-13T19:11Z",
        "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z", "2026-12-32T00:00:00Z",
        "2026-12-13T24:00:00Z", "2026-12-13T19:60:00Z", "2026-12-13T19:11:61Z",
        "2026-12-13T19:11:11.Z", "2026-12-13T19:11:11+0100", "2026-12-13T19:11:11+24:00",
        "2026-12-13T19:11:11Zjunk", "2026/12/13T19:11:11Z"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(normalize_rfc3339(bad));
  }
}

TEST(UpdaterManifest, PlaceholdersAreReplacedInPlainAndPercentEncodedForm) {
  const TargetInfo target;
  EXPECT_EQ(substitute_placeholders(
                "https://h/{{target}}/{{arch}}/{{bundle_type}}/{{current_version}}/latest.json",
                "6.0.75", target),
            "https://h/linux/x86_64/appimage/6.0.75/latest.json");
  // Encoded braces count in upper-case and lower-case hex alike.
  EXPECT_EQ(substitute_placeholders(
                "https://h/%7B%7Btarget%7D%7D-%7b%7barch%7d%7d?v=%7B%7Bcurrent_version%7D%7D",
                "6.0.75", target),
            "https://h/linux-x86_64?v=6.0.75");
  EXPECT_EQ(substitute_placeholders("https://h/updates/latest.json", "6.0.75", target),
            "https://h/updates/latest.json");
}

TEST(UpdaterManifest, TargetKeysAreTriedWithTheBuildKindFirst) {
  EXPECT_EQ(target_keys(TargetInfo{}),
            (std::vector<std::string>{"linux-x86_64-appimage", "linux-x86_64"}));
  const auto manifest = parse_manifest(nlohmann::json::parse(R"({"version": "6.0.76", "platforms": {
      "linux-x86_64": {"url": "https://h/plain", "signature": "s1"},
      "linux-x86_64-appimage": {"url": "https://h/appimage", "signature": "s2"}}})"));
  // The plain key comes first in the manifest, so this result shows that the order of the keys
  // decides.
  const auto [key, package] = select_package(manifest, target_keys(TargetInfo{}));
  EXPECT_EQ(key, "linux-x86_64-appimage");
  EXPECT_EQ(package.url, "https://h/appimage");
  EXPECT_EQ(package.signature, "s2");
}

}  // namespace
}  // namespace quarvel::updater
