// Desktop notifications ("plugin:notification|...") over the session message bus with GIO: the
// request goes to org.freedesktop.Notifications.Notify. Permission is always granted.
#pragma once

#include "notification.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace quarvel::shell {

class NotificationService {
 public:
  using Resolve = std::function<void(const nlohmann::json& result)>;
  using Reject = std::function<void(const std::string& error)>;

  explicit NotificationService(std::string app_name = kNotificationAppName, int timeout_ms = 5000);

  // "plugin:notification|notify" {options: {title, body?, icon?}}. May be called from any thread
  // and returns at once. `resolve` gets null once the notification service has accepted the
  // notification; `reject` the error text for bad arguments (on the calling thread) or when no
  // notification service answers within the timeout (on the default main context, which the GUI
  // loop runs). Exactly one of them is called, once.
  void notify(const nlohmann::json& args, Resolve resolve, Reject reject) const;

  // "plugin:notification|request_permission": "granted".
  nlohmann::json request_permission(const nlohmann::json& args = nullptr) const;
  // "plugin:notification|is_permission_granted": true.
  nlohmann::json is_permission_granted(const nlohmann::json& args = nullptr) const;

 private:
  std::string app_name_;
  int timeout_ms_;
};

}  // namespace quarvel::shell
