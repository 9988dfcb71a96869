/*
 * Reads the notification arguments into a request, throwing NotificationError at the first field
 * that is missing or of the wrong type.
 */
#include "notification.h"

namespace quarvel::shell {

namespace {

std::string optional_text(const nlohmann::json& options, const char* key) {
  // A null option counts as absent.
  if (!options.contains(key) || options[key].is_null()) return {};
  if (!options[key].is_string())
    throw NotificationError(std::string("invalid arguments: `options.") + key + "` must be a text");
  return options[key].get<std::string>();
}

}  // namespace

NotificationRequest parse_notification_request(const nlohmann::json& args) {
  // The tests run left to right, so `options` is looked up only in an object that has it.
  if (!args.is_object() || !args.contains("options") || !args["options"].is_object())
    throw NotificationError("invalid arguments: `options` must be an object");
  const nlohmann::json& options = args["options"];
  if (!options.contains("title") || !options["title"].is_string())
    throw NotificationError("invalid arguments: `options.title` must be a text");
  NotificationRequest r;
  r.summary = options["title"].get<std::string>();
  r.body = optional_text(options, "body");
  r.icon = optional_text(options, "icon");
  return r;
}

}  // namespace quarvel::shell
