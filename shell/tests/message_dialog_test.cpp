/*
 * Checks how a JSON argument object becomes a message dialog request, and which error text comes
 * back when it can't. Each test feeds literal JSON to parse_message_dialog_request and inspects
 * the returned title, kind, buttons and dismiss answer; no dialog is opened. The tests share no
 * state, so they can run in any order.
 */
#include "message_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel::shell {
namespace {

using nlohmann::json;

// One row of the button table. A null `buttons` stands for a request that leaves the key out, and
// `dismiss` equals the first answer in every row.
struct ButtonCase {
  json buttons;
  std::vector<std::string> answers;  // left to right
  std::vector<std::string> labels;
  std::string dismiss;
};

// Buttons come out in the reverse of the order they are named or listed: YesNoCancelCustom with
// Save, Discard, Back yields Back, Discard, Save, and Back is also the dismiss answer. Custom sets
// answer with the label itself, while the plain Ok set answers "Ok" under the label "OK".
TEST(MessageDialog, ButtonSetsAndTheirAnswers) {
  const std::vector<ButtonCase> cases = {
      {nullptr, {"Ok"}, {"OK"}, "Ok"},
      {"Ok", {"Ok"}, {"OK"}, "Ok"},
      {"OkCancel", {"Cancel", "Ok"}, {"Cancel", "OK"}, "Cancel"},
      {"YesNo", {"No", "Yes"}, {"No", "Yes"}, "No"},
      {"YesNoCancel", {"Cancel", "No", "Yes"}, {"Cancel", "No", "Yes"}, "Cancel"},
      {{{"OkCustom", "Got_it"}}, {"Got_it"}, {"Got_it"}, "Got_it"},
      {{{"OkCancelCustom", {"Quit anyway", "Keep running"}}},
       {"Keep running", "Quit anyway"},
       {"Keep running", "Quit anyway"},
       "Keep running"},
      {{{"YesNoCancelCustom", {"Save", "Discard", "Back"}}},
       {"Back", "Discard", "Save"},
       {"Back", "Discard", "Save"},
       "Back"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.buttons.dump());
    json args = {{"message", "m"}};
    // Skipping null makes the first row test a missing key, not an explicit null.
    if (!c.buttons.is_null()) args["buttons"] = c.buttons;
    auto r = parse_message_dialog_request(args);
    std::vector<std::string> answers, labels;
    for (const auto& b : r.buttons) {
      answers.push_back(b.answer);
      labels.push_back(b.label);
    }
    EXPECT_EQ(answers, c.answers);
    EXPECT_EQ(labels, c.labels);
    EXPECT_EQ(r.dismiss_answer, c.dismiss);
  }
}

TEST(MessageDialog, CloseGuardRequest) {
  auto r = parse_message_dialog_request(
      {{"message",
        "A strategy is still running. Quitting now stops it; any unfilled slices will not be placed."},
       {"title", "Strategy running"},
       {"kind", "warning"},
       {"buttons", {{"OkCancelCustom", {"Quit anyway", "Keep running"}}}}});
  EXPECT_EQ(r.title, "Strategy running");
  EXPECT_EQ(r.kind, MessageKind::Warning);
  EXPECT_EQ(r.dismiss_answer, "Keep running");
  EXPECT_EQ(r.buttons.front().answer, "Keep running");  // focused first: Return keeps it running
}

TEST(MessageDialog, Kinds) {
  EXPECT_EQ(parse_message_dialog_request({{"message", "m"}}).kind, MessageKind::Info);
  EXPECT_EQ(parse_message_dialog_request({{"message", "m"}, {"kind", "info"}}).kind,
            MessageKind::Info);
  EXPECT_EQ(parse_message_dialog_request({{"message", "m"}, {"kind", "error"}}).kind,
            MessageKind::Error);
  // An explicit null title is accepted and reads as empty, whereas the number 2 is refused in the
  // test below.
  EXPECT_EQ(parse_message_dialog_request({{"message", "m"}, {"title", nullptr}}).title, "");
}

// The full text is compared, so rewording a message means updating its row. Three entries are not
// enough for YesNoCancelCustom if one is the number 3, and an object with two keys is refused even
// though its OkCustom entry would pass alone.
TEST(MessageDialog, BadRequestsAreRefusedClearly) {
  const std::vector<std::pair<json, std::string>> cases = {
      {json::object(), "invalid arguments: `message` must be a text"},
      {{{"message", 1}}, "invalid arguments: `message` must be a text"},
      {json::array(), "invalid arguments: expected an object"},
      {{{"message", "m"}, {"title", 2}}, "invalid arguments: `title` must be a text"},
      {{{"message", "m"}, {"kind", "question"}},
       "invalid arguments: unknown dialog kind \"question\""},
      {{{"message", "m"}, {"buttons", "Maybe"}}, "invalid arguments: unknown button set \"Maybe\""},
      {{{"message", "m"}, {"buttons", {{"OkCancelCustom", {"a"}}}}},
       "invalid arguments: `OkCancelCustom` needs 2 labels"},
      {{{"message", "m"}, {"buttons", {{"YesNoCancelCustom", {"a", "b", 3}}}}},
       "invalid arguments: `YesNoCancelCustom` needs 3 labels"},
      {{{"message", "m"}, {"buttons", {{"OkCustom", {"a", "b"}}}}},
       "invalid arguments: `OkCustom` needs a label"},
      {{{"message", "m"}, {"buttons", {{"OkCustom", "a"}, {"YesNo", 1}}}},
       R"(invalid arguments: unknown button set {"OkCustom":"a","YesNo":1})"},
  };
  for (const auto& [args, text] : cases) {
    SCOPED_TRACE(args.dump());
    try {
      parse_message_dialog_request(args);
      // Reached only if parsing didn't throw; the failure is non-fatal, so the remaining rows
      // still run.
      ADD_FAILURE() << "accepted";
    } catch (const MessageDialogError& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
}

}  // namespace
}  // namespace quarvel::shell
