/*
 * Checks both ends of a file dialog call: the page's JSON arguments are parsed into a request, and
 * the chosen paths are turned back into the JSON answer. The second argument of the parser is true
 * for a save dialog and false for an open one.
 */
#include "file_dialog.h"

#include <gtest/gtest.h>

namespace quarvel::shell {
namespace {

using nlohmann::json;

TEST(FileDialog, ReadsOptionsAndAnswers) {
  auto open =
      parse_file_dialog_request(json::parse(R"({"options": {"title": "Pick", "defaultPath": "/tmp",
      "filters": [{"name": "CSV", "extensions": ["csv", "txt"]}], "multiple": true}})"),
                                false);
  EXPECT_EQ(open.title, "Pick");
  EXPECT_EQ(open.default_path, "/tmp");
  EXPECT_EQ(open.filters, (std::vector<FileFilter>{{"CSV", {"csv", "txt"}}}));
  EXPECT_TRUE(open.multiple);
  // Choosing nothing answers JSON null, even when several files were allowed.
  EXPECT_EQ(file_dialog_answer(open, {}), nullptr);
  EXPECT_EQ(file_dialog_answer(open, {"/a", "/b"}), json::parse(R"(["/a", "/b"])"));

  // Save ignores the open-only flags and answers one path; no options at all means defaults.
  auto save = parse_file_dialog_request(
      json::parse(R"({"options": {"multiple": true, "directory": true}})"), true);
  EXPECT_FALSE(save.multiple);
  EXPECT_FALSE(save.directory);
  EXPECT_EQ(file_dialog_answer(save, {"/x.csv"}), "/x.csv");
  EXPECT_FALSE(parse_file_dialog_request(json::object(), false).default_path);
}

TEST(FileDialog, WrongTypesAreClearErrors) {
  for (const char* args :
       {R"({"options": 1})", R"({"options": {"title": 2}})", R"({"options": {"multiple": "yes"}})",
        R"({"options": {"filters": [{"name": "x"}]}})",
        R"({"options": {"filters": [{"name": "x", "extensions": [""]}]}})", "[1]"}) {
    // Each text is valid JSON, so the error must come from checking the request; an exception of
    // an unrelated type would fail the case.
    EXPECT_THROW(parse_file_dialog_request(json::parse(args), false), FileDialogError) << args;
  }
}

}  // namespace
}  // namespace quarvel::shell
