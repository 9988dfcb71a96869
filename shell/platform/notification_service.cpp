/*
 * Validates a notification request on the calling thread, then carries it through GLib callbacks
 * on the default main context: start_notify asks for the session bus, on_bus sends the Notify call
 * and on_reply settles the outcome. One heap-allocated PendingNotification travels along as the
 * callbacks' user data, and the callback that ends the chain frees it after calling resolve or
 * reject. The permission queries touch none of this and answer with constants.
 */
#include "notification_service.h"

#include <gio/gio.h>

#include <memory>

namespace quarvel::shell {

namespace {

// Holds its own copy of the application name and timeout, so the callbacks never reach back into
// the NotificationService.
struct PendingNotification {
  NotificationRequest request;
  std::string app_name;
  int timeout_ms;
  NotificationService::Resolve resolve;
  NotificationService::Reject reject;
};

// Consumes the error: its message is copied before g_error_free, so the caller must not use the
// pointer again.
std::string unreachable(GError* error) {
  std::string text = "notification service unreachable: ";
  text += error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  return text;
}

void on_reply(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotification> p(static_cast<PendingNotification*>(data));
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
  if (reply == nullptr) {
    p->reject(unreachable(error));
    return;
  }
  g_variant_unref(reply);
  p->resolve(nullptr);
}

void on_bus(GObject*, GAsyncResult* result, gpointer data) {
  std::unique_ptr<PendingNotification> p(static_cast<PendingNotification*>(data));
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (bus == nullptr) {
    p->reject(unreachable(error));
    return;
  }
  GVariantBuilder actions;
  GVariantBuilder hints;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const NotificationRequest& r = p->request;
  GVariant* params =
      g_variant_new("(susssasa{sv}i)", p->app_name.c_str(), guint32{0}, r.icon.c_str(),
                    r.summary.c_str(), r.body.c_str(), &actions, &hints, gint32{-1});
  // G_DBUS_CALL_FLAGS_NO_AUTO_START is not set: a notification daemon may be started on demand.
  PendingNotification* owned = p.release();
  // p gave up ownership just above; otherwise it would free the request on return while the call
  // is still out. The timeout covers this call, not the earlier bus lookup.
  g_dbus_connection_call(bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify", params, G_VARIANT_TYPE("(u)"),
                         G_DBUS_CALL_FLAGS_NONE, owned->timeout_ms, nullptr, on_reply, owned);
  // Drops only the reference from g_bus_get_finish; the pending call keeps its own.
  g_object_unref(bus);
}

gboolean start_notify(gpointer data) {
  g_bus_get(G_BUS_TYPE_SESSION, nullptr, on_bus, data);
  // One run only: a second would pass on data that on_bus or on_reply may already have freed.
  return G_SOURCE_REMOVE;
}

bool valid_utf8(const std::string& s) {
  return g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr);
}

}  // namespace

NotificationService::NotificationService(std::string app_name, int timeout_ms)
    : app_name_(std::move(app_name)), timeout_ms_(timeout_ms) {}

void NotificationService::notify(const nlohmann::json& args, Resolve resolve, Reject reject) const {
  NotificationRequest request;
  try {
    request = parse_notification_request(args);
  } catch (const NotificationError& e) {
    reject(e.what());
    return;
  }
  for (const std::string* s : {&request.summary, &request.body, &request.icon}) {
    // D-Bus strings are UTF-8 without NUL.
    if (!valid_utf8(*s) || s->find('\0') != std::string::npos) {
      reject("invalid arguments: a notification text is not valid UTF-8");
      return;
    }
  }
  auto* pending = new PendingNotification{std::move(request), app_name_, timeout_ms_,
                                          std::move(resolve), std::move(reject)};
  // The replies arrive on the context the call was started from: start it on the default one.
  g_main_context_invoke(nullptr, start_notify, pending);
}

nlohmann::json NotificationService::request_permission(const nlohmann::json&) const {
  return "granted";
}

nlohmann::json NotificationService::is_permission_granted(const nlohmann::json&) const {
  return true;
}

}  // namespace quarvel::shell
