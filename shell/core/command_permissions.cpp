#include "command_permissions.h"

#include <curl/curl.h>
#include <fnmatch.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace quarvel::shell {
namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

struct UrlParts {
  std::string scheme, host, port, path, query, fragment;
};

std::optional<std::string> part(CURLU* u, CURLUPart which, unsigned flags = 0) {
  char* out = nullptr;
  CURLUcode rc = curl_url_get(u, which, &out, flags);
  if (rc != CURLUE_OK) return std::nullopt;
  std::string value(out);
  curl_free(out);
  return value;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::optional<UrlParts> split_url(std::string_view text) {
  CurlUrl u(curl_url());
  if (!u) return std::nullopt;
  std::string copy(text);
  // Any scheme is accepted (an application scheme is not one curl knows); nothing is guessed.
  if (curl_url_set(u.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  UrlParts p;
  auto scheme = part(u.get(), CURLUPART_SCHEME);
  auto host = part(u.get(), CURLUPART_HOST);
  if (!scheme || !host) return std::nullopt;
  p.scheme = lower(*scheme);
  p.host = lower(*host);
  // The explicit port, or the scheme's default (so "http://h" and "http://h:80" are one origin).
  p.port = part(u.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("");
  p.path = part(u.get(), CURLUPART_PATH).value_or("/");
  p.query = part(u.get(), CURLUPART_QUERY).value_or("");
  p.fragment = part(u.get(), CURLUPART_FRAGMENT).value_or("");
  return p;
}

bool glob_match(const std::vector<std::string>& patterns, std::string_view label) {
  std::string l(label);
  return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
    return fnmatch(p.c_str(), l.c_str(), 0) == 0;
  });
}

bool context_matches(const CommandGrant& g, const CallOrigin& origin) {
  if (origin.local) return g.local;
  return !g.local && g.remote && g.remote->matches(origin.url);
}

// The granted commands, by service.
struct ServiceCommands {
  std::string_view service;
  std::vector<std::string_view> commands;
};

const std::vector<ServiceCommands>& granted_commands() {
  static const std::vector<ServiceCommands> table = {
      {"app", {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
               "supports_multiple_windows", "desktop_version", "version"}},
      {"deep-link", {"get_current"}},
      {"dialog", {"message", "open", "save"}},
      {"event", {"emit", "emit_to", "listen", "unlisten"}},
      {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
      {"menu", {"append", "create_default", "get", "insert", "is_checked", "is_enabled", "items",
                "new", "popup", "prepend", "remove", "remove_at", "set_accelerator",
                "set_as_app_menu", "set_as_help_menu_for_nsapp", "set_as_window_menu",
                "set_as_windows_menu_for_nsapp", "set_checked", "set_enabled", "set_icon",
                "set_text", "text"}},
      {"notification", {"batch", "cancel", "check_permissions", "create_channel", "delete_channel",
                        "get_active", "get_pending", "is_permission_granted", "list_channels",
                        "notify", "permission_state", "register_action_types",
                        "register_listener", "remove_active", "remove_listener",
                        "request_permission", "show"}},
      {"path", {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
                "resolve_directory"}},
      {"process", {"restart"}},
      {"resources", {"close"}},
      {"shell", {"open"}},
      {"tray", {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"}},
      {"updater", {"check", "download", "download_and_install", "install"}},
      {"webview", {"get_all_webviews", "internal_toggle_devtools", "webview_position",
                   "webview_size"}},
      {"window", {"activity_name", "available_monitors", "current_monitor", "cursor_position",
                  "destroy", "get_all_windows", "inner_position", "inner_size",
                  "internal_toggle_maximize", "is_always_on_top", "is_closable", "is_decorated",
                  "is_enabled", "is_focused", "is_fullscreen", "is_maximizable", "is_maximized",
                  "is_minimizable", "is_minimized", "is_resizable", "is_visible",
                  "monitor_from_point", "outer_position", "outer_size", "primary_monitor",
                  "scale_factor", "scene_identifier", "theme", "title"}},
  };
  return table;
}

}  // namespace

std::optional<UrlPattern> UrlPattern::parse(std::string_view text) {
  auto p = split_url(text);
  if (!p) return std::nullopt;
  UrlPattern pattern;
  pattern.text_ = std::string(text);
  pattern.scheme_ = p->scheme;
  pattern.host_ = p->host;
  pattern.port_ = p->port;
  if (!p->path.empty() && p->path != "/") pattern.path_ = p->path;
  if (!p->query.empty()) pattern.query_ = p->query;
  if (!p->fragment.empty()) pattern.fragment_ = p->fragment;
  return pattern;
}

bool UrlPattern::matches(std::string_view url) const {
  auto p = split_url(url);
  if (!p) return false;
  if (p->scheme != scheme_ || p->host != host_ || p->port != port_) return false;
  if (path_ && p->path != *path_) return false;
  if (query_ && p->query != *query_) return false;
  if (fragment_ && p->fragment != *fragment_) return false;
  return true;
}

CommandPermissionTable CommandPermissionTable::build(bool development_build) {
  CommandPermissionTable table;
  auto make_grants = [&](std::optional<std::string> scope) {
    std::vector<CommandGrant> grants;
    CommandGrant local;
    local.local = true;
    local.window_labels = {"main"};
    local.scope = scope;
    grants.push_back(local);
    std::vector<std::string_view> origins = {kAppOrigin};
    if (development_build) origins.push_back(kDevelopmentOrigin);
    for (auto origin : origins) {
      CommandGrant remote;
      remote.remote = UrlPattern::parse(origin);
      remote.window_labels = {"main"};
      remote.scope = scope;
      grants.push_back(std::move(remote));
    }
    return grants;
  };
  for (const auto& [service, commands] : granted_commands()) {
    for (auto command : commands) {
      std::string wire = "plugin:" + std::string(service) + "|" + std::string(command);
      std::optional<std::string> scope;
      if (wire == "plugin:shell|open") scope = "OpenUrlScope";
      table.allowed_.emplace(std::move(wire), make_grants(scope));
    }
  }
  return table;
}

PermissionCheck CommandPermissionTable::check(std::string_view command,
                                              std::string_view window_label,
                                              std::string_view webview_label,
                                              const CallOrigin& origin) const {
  PermissionCheck result;
  if (auto denied = denied_.find(command); denied != denied_.end()) {
    for (const auto& g : denied->second)
      if (context_matches(g, origin)) return result;
  }
  auto it = allowed_.find(command);
  if (it == allowed_.end()) return result;
  for (const auto& g : it->second) {
    if (!context_matches(g, origin)) continue;
    if (glob_match(g.window_labels, window_label) || glob_match(g.webview_labels, webview_label))
      result.grants.push_back(&g);
  }
  result.allowed = !result.grants.empty();
  return result;
}

std::vector<std::string> CommandPermissionTable::commands() const {
  std::vector<std::string> names;
  names.reserve(allowed_.size());
  for (const auto& [name, grants] : allowed_) names.push_back(name);
  return names;
}

const std::vector<CommandGrant>* CommandPermissionTable::grants(std::string_view command) const {
  auto it = allowed_.find(command);
  return it == allowed_.end() ? nullptr : &it->second;
}

std::string acl_refusal_text(std::string_view command) {
  return "Command " + std::string(command) + " not allowed by ACL";
}

std::string service_not_found_text(std::string_view service) {
  return "plugin " + std::string(service) + " not found";
}

std::string_view service_of(std::string_view command) {
  constexpr std::string_view prefix = "plugin:";
  if (command.substr(0, prefix.size()) != prefix) return {};
  auto rest = command.substr(prefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0) return {};
  return rest.substr(0, bar);
}

}  // namespace quarvel::shell
