#include "download_target.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace quarvel::shell {
namespace {

TEST(DownloadTarget, NamesCannotLeaveTheFolderOrHide) {
  struct Case {
    const char* suggested;
    const char* expected;
  };
  const Case cases[] = {
      {"quarvel-trade-export-2026-12-15T04:40:00.123Z-UTC.csv",
       "quarvel-trade-export-2026-12-15T04:40:00.123Z-UTC.csv"},
      {"../../.bashrc", "bashrc"},
      {"/etc/passwd", "passwd"},
      {"..\\..\\evil.csv", "evil.csv"},
      {"..", "download"},
      {".", "download"},
      {"", "download"},
      {"dir/", "download"},
      {"  . .hidden", "hidden"},
      {"a\nb\tc\x7f.csv", "abc.csv"},
      {"name.csv   ", "name.csv"},
  };
  for (const auto& c : cases) EXPECT_EQ(safe_download_name(c.suggested), c.expected) << c.suggested;
}

TEST(DownloadTarget, LongNamesKeepTheirExtensionAndWholeCharacters) {
  const std::string stem(300, 'a');
  const std::string cut = safe_download_name(stem + ".csv");
  EXPECT_EQ(cut.size(), 255u);
  EXPECT_EQ(cut.substr(cut.size() - 4), ".csv");
  // an extension too long to keep is cut with the name, and no space is left at the cut
  EXPECT_EQ(safe_download_name(std::string(254, 'x') + " z." + std::string(40, 'e')),
            std::string(254, 'x'));
  EXPECT_EQ(safe_download_name(std::string(254, 'y') + " tail"), std::string(254, 'y'));

  // "é" is two bytes: 126 of them are 252 bytes, a 127th would split at byte 255
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  const std::string cut2 = safe_download_name(accents);
  EXPECT_EQ(cut2.size(), 254u);
  EXPECT_EQ(cut2.substr(cut2.size() - 2), "\xC3\xA9");
}

// Bytes that are not UTF-8 become U+FFFD before the name is cut, so a stem of nothing but such
// bytes cannot vanish and leave a hidden ".csv".
TEST(DownloadTarget, InvalidUtf8IsReplacedBeforeTheNameIsCut) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const auto repeat = [](const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
  };
  struct Case {
    std::string suggested;
    std::string expected;
  };
  const Case cases[] = {
      // 251 bytes of room before ".csv": 83 whole replacement characters
      {std::string(300, '\x80') + ".csv", repeat(r, 83) + ".csv"},
      {std::string(3, '\x80') + ".csv", repeat(r, 3) + ".csv"},
      {"r\xFFport.csv", "r" + r + "port.csv"},
      {"\xC0\xAF.csv", repeat(r, 2) + ".csv"},             // an overlong "/"
      {"a\xED\xA0\x80.csv", "a" + repeat(r, 3) + ".csv"},  // a surrogate
      {"a\xF4\x90\x80\x80", "a" + repeat(r, 4)},           // past U+10FFFF
      {"end\xE2\x82", "end" + repeat(r, 2)},               // cut short
      {"..\x80", r},
      {"caf\xC3\xA9 \xF0\x9F\x93\x88.csv", "caf\xC3\xA9 \xF0\x9F\x93\x88.csv"},  // valid, kept
      {"report.\x80\x80", "report." + repeat(r, 2)},
  };
  for (const auto& c : cases) {
    const std::string name = safe_download_name(c.suggested);
    EXPECT_EQ(name, c.expected) << c.suggested;
    EXPECT_LE(name.size(), 255u);
    EXPECT_NE(name.front(), '.') << c.suggested;
  }
  // a long stem of invalid bytes behind a long name: never cut down to the extension alone
  for (int n : {250, 251, 252, 253, 254, 255, 256, 400}) {
    const std::string name = safe_download_name(std::string(n, '\xFE') + ".json");
    EXPECT_NE(name.front(), '.') << n;
    EXPECT_LE(name.size(), 255u) << n;
    EXPECT_EQ(name.substr(name.size() - 5), ".json") << n;
  }
}

TEST(DownloadTarget, AnExistingFileIsNeverTheDestination) {
  std::set<std::string> taken = {"/d/report.csv", "/d/report (1).csv", "/d/archive"};
  const auto exists = [&](const std::string& p) { return taken.count(p) > 0; };
  EXPECT_EQ(free_download_path("/d", "new.csv", exists), "/d/new.csv");
  EXPECT_EQ(free_download_path("/d/", "report.csv", exists), "/d/report (2).csv");
  EXPECT_EQ(free_download_path("/d", "archive", exists), "/d/archive (1)");
  // every name taken: no destination rather than an overwrite
  EXPECT_EQ(free_download_path(
                "/d", "x.csv", [](const std::string&) { return true; }, 5),
            std::nullopt);
  // a suffix never pushes the name over the limit
  const std::string longest = safe_download_name(std::string(300, 'b') + ".csv");
  const auto path =
      free_download_path("/d", longest, [&](const std::string& p) { return p == "/d/" + longest; });
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(path->size() - 3, 255u);
  EXPECT_EQ(path->substr(path->size() - 8), " (1).csv");
  // an extension that leaves no room for the suffix is cut like the rest of the name, never
  // pushing the name past the limit or leaving it without a stem
  for (std::size_t ext : {248u, 250u, 252u}) {
    const std::string name = safe_download_name("x." + std::string(ext, 'e'));
    const auto next =
        free_download_path("/d", name, [&](const std::string& p) { return p == "/d/" + name; });
    ASSERT_TRUE(next.has_value());
    EXPECT_LE(next->size() - 3, 255u) << ext;
    EXPECT_EQ(next->substr(0, 5), "/d/x.") << ext;
    EXPECT_EQ(next->substr(next->size() - 4), " (1)") << ext;
  }
}

TEST(DownloadTarget, FolderIsTheDesktopsOrDownloadsInHome) {
  EXPECT_EQ(download_folder("/home/u/Téléchargements", "/home/u"), "/home/u/Téléchargements");
  EXPECT_EQ(download_folder(nullptr, "/home/u"), "/home/u/Downloads");
  EXPECT_EQ(download_folder("relative", "/home/u/"), "/home/u/Downloads");
  EXPECT_EQ(download_folder(nullptr, nullptr), std::nullopt);
  EXPECT_EQ(download_folder("", "relative"), std::nullopt);
}

}  // namespace
}  // namespace quarvel::shell
