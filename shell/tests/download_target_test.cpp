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

  // "é" is two bytes: 126 of them are 252 bytes, a 127th would split at byte 255
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += "\xC3\xA9";
  const std::string cut2 = safe_download_name(accents);
  EXPECT_EQ(cut2.size(), 254u);
  EXPECT_EQ(cut2.substr(cut2.size() - 2), "\xC3\xA9");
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
