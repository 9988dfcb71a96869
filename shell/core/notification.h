// The request of "plugin:notification|notify" read from its JSON arguments, without any bus code:
// what goes into the desktop notification service's Notify call. The platform layer sends it over
// the session bus (shell/platform/notification_service).
#pragma once

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace quarvel::shell {

inline constexpr const char* kNotificationAppName = "Quarvel";

struct NotificationRequest {
  std::string summary;  // options.title
  std::string body;     // options.body, empty when absent
  std::string icon;     // options.icon, empty when absent (the service's default)
  bool operator==(const NotificationRequest&) const = default;
};

class NotificationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads {options: {title, body?, icon?, ...}}; other option fields are ignored. Throws
// NotificationError with a clear text when `options` or its `title` is missing or of a wrong type.
NotificationRequest parse_notification_request(const nlohmann::json& args);

}  // namespace quarvel::shell
