/*
 * Holds the fixed table of bridge commands granted to the page and hands it out as a read-only
 * view. Each row is built at compile time by one of four small helpers, which differ in the
 * provision they set and in whether they fill the text or the scope. Callers walk the span, read a
 * row's provision to learn how the command is to be met, and use wire_name() to get the form in
 * which the page names it. There is no mutable state, so reading needs no lock and no set-up call.
 */
#include "command_catalog.h"

#include <array>

namespace quarvel::shell {
namespace {

// Builds a row for a command that is carried out, with text and scope left empty. The helpers fill
// the struct by position (service, name, provision, text, scope), so reordering the fields of
// GrantedCommand would silently swap the string views, which all share one type.
constexpr GrantedCommand handler(std::string_view service, std::string_view name) {
  return {service, name, Provision::kHandler, {}, {}};
}
// Same provision as handler(), but the last field names a scope. A row with a non-empty scope
// therefore still counts as kHandler, and code that switches on the provision alone will not
// notice the scope. In this table only shell's "open" is built this way.
constexpr GrantedCommand scoped(std::string_view service, std::string_view name,
                                std::string_view scope) {
  return {service, name, Provision::kHandler, {}, scope};
}
// Builds a row for a command that is granted but cannot be carried out here; `text` says why. The
// row keeps only a view of the text, so it must outlive the table: string literals and the
// constants below do, a temporary std::string would not.
constexpr GrantedCommand unavailable(std::string_view service, std::string_view name,
                                     std::string_view text) {
  return {service, name, Provision::kUnavailable, text, {}};
}
// For commands whose whole service is absent, as with tray. It carries no text, unlike
// unavailable(), so whoever reports the failure cannot take the wording from the row.
constexpr GrantedCommand no_service(std::string_view service, std::string_view name) {
  return {service, name, Provision::kNoService, {}, {}};
}

// These shared texts keep the rows of one group worded alike: changing one here changes the text
// of each row that uses it. The notification rows spell out their own texts instead, because each
// includes its command's name.
constexpr std::string_view kNoImages = "images are not available in this application";
constexpr std::string_view kNoMenus = "menus are not available in this application";
constexpr std::string_view kNoDevtools = "the developer tools are not available in this build";
// Used for "activity_name" and "scene_identifier", which sit apart from the window rows that have
// handlers.
constexpr std::string_view kNoWindowProperty =
    "this window property does not exist on this platform";

// Window "main" is granted the default sets of the core services (app, event, image, menu, path,
// resources, tray, web view, window) and of the deep-link, dialog, notification and updater
// services, plus "restart" of process and "open" of shell. There is no tray service.
constexpr auto kGranted = std::to_array<GrantedCommand>({
    handler("app", "bundle_type"),
    handler("app", "identifier"),
    handler("app", "name"),
    handler("app", "register_listener"),
    handler("app", "remove_listener"),
    handler("app", "supports_multiple_windows"),
    handler("app", "desktop_version"),
    handler("app", "version"),
    handler("deep-link", "get_current"),
    handler("dialog", "message"),
    handler("dialog", "open"),
    handler("dialog", "save"),
    handler("event", "emit"),
    handler("event", "emit_to"),
    handler("event", "listen"),
    handler("event", "unlisten"),
    unavailable("image", "from_bytes", kNoImages),
    unavailable("image", "from_path", kNoImages),
    unavailable("image", "new", kNoImages),
    unavailable("image", "rgba", kNoImages),
    unavailable("image", "size", kNoImages),
    unavailable("menu", "append", kNoMenus),
    unavailable("menu", "create_default", kNoMenus),
    unavailable("menu", "get", kNoMenus),
    unavailable("menu", "insert", kNoMenus),
    unavailable("menu", "is_checked", kNoMenus),
    unavailable("menu", "is_enabled", kNoMenus),
    unavailable("menu", "items", kNoMenus),
    unavailable("menu", "new", kNoMenus),
    unavailable("menu", "popup", kNoMenus),
    unavailable("menu", "prepend", kNoMenus),
    unavailable("menu", "remove", kNoMenus),
    unavailable("menu", "remove_at", kNoMenus),
    unavailable("menu", "set_accelerator", kNoMenus),
    unavailable("menu", "set_as_app_menu", kNoMenus),
    unavailable("menu", "set_as_help_menu_for_nsapp", kNoMenus),
    unavailable("menu", "set_as_window_menu", kNoMenus),
    unavailable("menu", "set_as_windows_menu_for_nsapp", kNoMenus),
    unavailable("menu", "set_checked", kNoMenus),
    unavailable("menu", "set_enabled", kNoMenus),
    unavailable("menu", "set_icon", kNoMenus),
    unavailable("menu", "set_text", kNoMenus),
    unavailable("menu", "text", kNoMenus),
    handler("notification", "check_permissions"),
    handler("notification", "is_permission_granted"),
    handler("notification", "notify"),
    handler("notification", "permission_state"),
    handler("notification", "request_permission"),
    unavailable("notification", "batch", "notification batch is not available on this platform"),
    unavailable("notification", "cancel", "notification cancel is not available on this platform"),
    unavailable("notification", "create_channel",
                "notification create_channel is not available on this platform"),
    unavailable("notification", "delete_channel",
                "notification delete_channel is not available on this platform"),
    unavailable("notification", "get_active",
                "notification get_active is not available on this platform"),
    unavailable("notification", "get_pending",
                "notification get_pending is not available on this platform"),
    unavailable("notification", "list_channels",
                "notification list_channels is not available on this platform"),
    unavailable("notification", "register_action_types",
                "notification register_action_types is not available on this platform"),
    unavailable("notification", "register_listener",
                "notification register_listener is not available on this platform"),
    unavailable("notification", "remove_active",
                "notification remove_active is not available on this platform"),
    unavailable("notification", "remove_listener",
                "notification remove_listener is not available on this platform"),
    unavailable("notification", "show", "notification show is not available on this platform"),
    handler("path", "basename"),
    handler("path", "dirname"),
    handler("path", "extname"),
    handler("path", "is_absolute"),
    handler("path", "join"),
    handler("path", "normalize"),
    handler("path", "resolve"),
    handler("path", "resolve_directory"),
    handler("process", "restart"),
    handler("resources", "close"),
    scoped("shell", "open", "OpenUrlScope"),
    no_service("tray", "get_by_id"),
    no_service("tray", "new"),
    no_service("tray", "remove_by_id"),
    no_service("tray", "set_icon"),
    no_service("tray", "set_icon_as_template"),
    no_service("tray", "set_icon_with_as_template"),
    no_service("tray", "set_menu"),
    no_service("tray", "set_show_menu_on_left_click"),
    no_service("tray", "set_temp_dir_path"),
    no_service("tray", "set_title"),
    no_service("tray", "set_tooltip"),
    no_service("tray", "set_visible"),
    handler("updater", "check"),
    handler("updater", "download"),
    handler("updater", "download_and_install"),
    handler("updater", "install"),
    handler("webview", "get_all_webviews"),
    handler("webview", "webview_position"),
    handler("webview", "webview_size"),
    unavailable("webview", "internal_toggle_devtools", kNoDevtools),
    handler("window", "available_monitors"),
    handler("window", "current_monitor"),
    handler("window", "cursor_position"),
    handler("window", "destroy"),
    handler("window", "get_all_windows"),
    handler("window", "inner_position"),
    handler("window", "inner_size"),
    handler("window", "internal_toggle_maximize"),
    handler("window", "is_always_on_top"),
    handler("window", "is_closable"),
    handler("window", "is_decorated"),
    handler("window", "is_enabled"),
    handler("window", "is_focused"),
    handler("window", "is_fullscreen"),
    handler("window", "is_maximizable"),
    handler("window", "is_maximized"),
    handler("window", "is_minimizable"),
    handler("window", "is_minimized"),
    handler("window", "is_resizable"),
    handler("window", "is_visible"),
    handler("window", "monitor_from_point"),
    handler("window", "outer_position"),
    handler("window", "outer_size"),
    handler("window", "primary_monitor"),
    handler("window", "scale_factor"),
    handler("window", "theme"),
    handler("window", "title"),
    unavailable("window", "activity_name", kNoWindowProperty),
    unavailable("window", "scene_identifier", kNoWindowProperty),
});

}  // namespace

// Joins the two halves into the form IpcCall::command carries: service "updater" and name "check"
// give "plugin:updater|check". The explicit std::string conversions are needed because operator+
// does not join a string and a string_view before C++26. Each call builds a new string, so a
// caller comparing many commands may prefer to keep the results.
std::string GrantedCommand::wire_name() const {
  return "plugin:" + std::string(service) + "|" + std::string(name);
}

// The span covers the whole table, including the unavailable and no-service rows, so finding a
// command here does not mean it can run; check its provision. Rows are grouped by service but not
// sorted by name ("desktop_version" follows "supports_multiple_windows"), so a binary search would
// miss entries. Nothing here rejects duplicates either, so a new row must be checked against the
// existing ones by hand. The array has static storage, and the span may be kept for the life of
// the program.
std::span<const GrantedCommand> granted_commands() {
  return kGranted;
}

}  // namespace quarvel::shell
