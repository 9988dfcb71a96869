/*
 * Pins down which commands a page may call, from which origin and in which window. The tests build
 * the table with or without the development origin, pass it a command, labels and a CallOrigin,
 * and look at the verdict and at the grants that matched. The expected counts and texts are
 * written out here, so a change to the granted commands has to be repeated in this file.
 */
#include "command_permissions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quarvel::shell {
namespace {

// Origin of a page that is not local, so the URL decides which grants apply.
CallOrigin remote(std::string url) {
  return CallOrigin{false, std::move(url)};
}

TEST(CommandPermissionTable, HoldsExactlyTheGrantedCommands) {
  auto table = CommandPermissionTable::build(false);
  ASSERT_EQ(table.size(), 120u);
  std::map<std::string, int> per_service;
  // Counting per service shows where a difference lies, which the total alone would not. The
  // expected counts add up to the 120 above, so adding or removing a grant means changing both.
  for (const auto& name : table.commands()) per_service[std::string(service_of(name))]++;
  const std::map<std::string, int> expected = {
      {"app", 8},   {"deep-link", 1},     {"dialog", 3},  {"event", 4},   {"image", 5},
      {"menu", 22}, {"notification", 17}, {"path", 8},    {"process", 1}, {"resources", 1},
      {"shell", 1}, {"tray", 12},         {"updater", 4}, {"webview", 4}, {"window", 29}};
  EXPECT_EQ(per_service, expected);
  for (const auto& name : {"plugin:app|desktop_version", "plugin:updater|download_and_install",
                           "plugin:menu|set_as_windows_menu_for_nsapp", "plugin:window|destroy",
                           "plugin:path|resolve_directory", "plugin:resources|close"})
    EXPECT_NE(table.grants(name), nullptr) << name;
}

TEST(CommandPermissionTable, ChecksOriginWindowAndCommand) {
  auto table = CommandPermissionTable::build(false);
  struct Case {
    const char* command;
    const char* window;
    const char* origin;
    bool allowed;
  } cases[] = {
      {"plugin:updater|check", "main", "http://localhost:1430", true},
      {"plugin:updater|check", "main", "http://localhost:1430/trade?x#y", true},
      {"plugin:updater|check", "main", "http://LOCALHOST:1430/portfolio/", true},
      {"plugin:updater|check", "main", "http://127.0.0.1:1430/", false},
      {"plugin:updater|check", "main", "https://localhost:1430/", false},
      {"plugin:updater|check", "main", "http://localhost:1431/", false},
      {"plugin:updater|check", "main", "http://localhost/", false},
      {"plugin:updater|check", "other", "http://localhost:1430/", false},
      {"plugin:updater|check", "main", "not a url", false},
      {"plugin:process|restart", "main", "http://localhost:1430/", true},
      {"plugin:process|exit", "main", "http://localhost:1430/", false},
      {"plugin:window|destroy", "main", "http://localhost:1430/", true},
      {"plugin:window|close", "main", "http://localhost:1430/", false},
      {"plugin:window|set_title", "main", "http://localhost:1430/", false},
      {"plugin:foo|bar", "main", "http://localhost:1430/", false},
      {"plugin:tray|new", "main", "http://localhost:1430/", true},  // passes; no such service
      {"plugin:__DESKTOP_CHANNEL__|fetch", "main", "http://localhost:1430/",
       false},  // not in the table
  };
  for (const auto& c : cases) {
    auto result = table.check(c.command, c.window, c.window, remote(c.origin));
    EXPECT_EQ(result.allowed, c.allowed) << c.command << " " << c.window << " " << c.origin;
  }
}

TEST(CommandPermissionTable, DevelopmentOriginOnlyInDevelopmentBuilds) {
  auto release = CommandPermissionTable::build(false);
  auto development = CommandPermissionTable::build(true);
  auto dev_page = remote("http://localhost:3000/trade");
  EXPECT_FALSE(release.check("plugin:updater|check", "main", "main", dev_page).allowed);
  EXPECT_TRUE(development.check("plugin:updater|check", "main", "main", dev_page).allowed);
  // The development origin is one more grant beside the existing ones, 3 instead of 2, and does
  // not replace the origin used in release.
  EXPECT_EQ(release.grants("plugin:updater|check")->size(), 2u);
  EXPECT_EQ(development.grants("plugin:updater|check")->size(), 3u);
}

TEST(CommandPermissionTable, LocalPagesUseTheLocalGrantAndOpenCarriesItsScope) {
  auto table = CommandPermissionTable::build(false);
  // For a local page the flag decides, so the empty URL does no harm.
  auto local = table.check("plugin:shell|open", "main", "main", CallOrigin{true, ""});
  ASSERT_TRUE(local.allowed);
  // The result lists just the grants that matched this origin, not all those held for the command.
  ASSERT_EQ(local.grants.size(), 1u);
  EXPECT_TRUE(local.grants[0]->local);
  auto page = table.check("plugin:shell|open", "main", "main", remote("http://localhost:1430/"));
  ASSERT_TRUE(page.allowed);
  // value_or turns a missing scope into an empty text, so the comparison fails with a readable
  // message instead of an exception.
  EXPECT_EQ(page.grants[0]->scope.value_or(""), "OpenUrlScope");
  auto other = table.check("plugin:updater|check", "main", "main", remote("http://localhost:1430"));
  EXPECT_FALSE(other.grants[0]->scope.has_value());
}

TEST(CommandPermissionTable, Texts) {
  EXPECT_EQ(acl_refusal_text("plugin:window|close"),
            "Command plugin:window|close not allowed by ACL");
  EXPECT_EQ(service_not_found_text("tray"), "plugin tray not found");
  EXPECT_EQ(service_of("plugin:deep-link|get_current"), "deep-link");
  EXPECT_EQ(service_of("plugin:__DESKTOP_CHANNEL__|fetch"), "__DESKTOP_CHANNEL__");
  // An empty service and a missing prefix both give an empty text, so callers must treat that as
  // no service.
  EXPECT_EQ(service_of("plugin:|x"), "");
  EXPECT_EQ(service_of("updater|check"), "");
}

}  // namespace
}  // namespace quarvel::shell
