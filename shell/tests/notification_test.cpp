/*
 * Checks how the JSON arguments of a notification request become a NotificationRequest, and which
 * exact error text a malformed request produces. Both tests call parse_notification_request
 * directly: the first compares returned values, the second the text of the thrown
 * NotificationError.
 */
#include "notification.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel::shell {
namespace {

using nlohmann::json;

TEST(Notification, OptionsBecomeTheNotifyFields) {
  EXPECT_EQ(parse_notification_request({{"options", {{"title", "Filled"}}}}),
            (NotificationRequest{"Filled", "", ""}));
  // Keys beyond title, body and icon, here `silent` and `tag`, are ignored rather than refused.
  EXPECT_EQ(parse_notification_request({{"options",
                                         {{"title", "Filled"},
                                          {"body", "0.5 ETH"},
                                          {"icon", "dialog-information"},
                                          {"silent", true},
                                          {"tag", "x"}}}}),
            (NotificationRequest{"Filled", "0.5 ETH", "dialog-information"}));
  // A null body counts as absent and gives an empty string, whereas a number in the same place is
  // refused in the next test.
  EXPECT_EQ(parse_notification_request({{"options", {{"title", "T"}, {"body", nullptr}}}}),
            (NotificationRequest{"T", "", ""}));
}

TEST(Notification, BadRequestsAreRefusedClearly) {
  const std::vector<std::pair<json, std::string>> cases = {
      {nullptr, "invalid arguments: `options` must be an object"},
      {{{"options", "T"}}, "invalid arguments: `options` must be an object"},
      {{{"options", json::object()}}, "invalid arguments: `options.title` must be a text"},
      {{{"options", {{"title", 1}}}}, "invalid arguments: `options.title` must be a text"},
      {{{"options", {{"title", "T"}, {"body", 2}}}},
       "invalid arguments: `options.body` must be a text"},
      {{{"options", {{"title", "T"}, {"icon", {1}}}}},
       "invalid arguments: `options.icon` must be a text"},
  };
  for (const auto& [args, text] : cases) {
    SCOPED_TRACE(args.dump());
    try {
      parse_notification_request(args);
      // Reached only when parsing did not throw; without it a wrongly accepted request would pass
      // through the loop unnoticed.
      ADD_FAILURE() << "accepted";
    } catch (const NotificationError& e) {
      EXPECT_EQ(e.what(), text);
    }
  }
}

}  // namespace
}  // namespace quarvel::shell
