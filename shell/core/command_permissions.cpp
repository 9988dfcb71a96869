/*
 * Builds the table of granted bridge commands and judges calls against it. build turns the command
 * list into grants, one set per wire name, and check gathers the grants whose context and label
 * fit a call; one fitting grant is enough. Address patterns and calling addresses go through the
 * same curl-based split, so they are compared in one normal form.
 */
#include "command_permissions.h"

#include "command_catalog.h"

#include <curl/curl.h>
#include <fnmatch.h>

#include <algorithm>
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

// Any curl error, including a component the address lacks, becomes nullopt, and the caller picks
// the default. curl allocates the text, so it is copied and then released with curl_free.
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

// Yields nothing unless the text has both a scheme and a host, so an Origin of "null" matches no
// pattern. Path, query and fragment keep their case.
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
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return fnmatch(p.c_str(), l.c_str(), 0) == 0; });
}

// A local call can use only local grants and a remote call only remote ones. A remote grant whose
// pattern failed to parse holds no pattern and so matches nothing.
bool context_matches(const CommandGrant& g, const CallOrigin& origin) {
  if (origin.local) return g.local;
  return !g.local && g.remote && g.remote->matches(origin.url);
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
  // curl reports "/" for an address without a path, so that path counts as none given.
  if (!p->path.empty() && p->path != "/") pattern.path_ = p->path;
  if (!p->query.empty()) pattern.query_ = p->query;
  if (!p->fragment.empty()) pattern.fragment_ = p->fragment;
  return pattern;
}

bool UrlPattern::matches(std::string_view url) const {
  auto p = split_url(url);
  if (!p) return false;
  if (p->scheme != scheme_ || p->host != host_ || p->port != port_) return false;
  // A path that is set must be equal as a whole, not as a prefix: "/app" does not match "/app/x".
  if (path_ && p->path != *path_) return false;
  if (query_ && p->query != *query_) return false;
  if (fragment_ && p->fragment != *fragment_) return false;
  return true;
}

CommandPermissionTable CommandPermissionTable::build(bool development_build) {
  CommandPermissionTable table;
  // Gives each command one local grant and one per origin: two in a release build, three in a
  // development build, all for label "main" and with the same scope.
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
  // Commands marked unavailable or without a service are granted too, so they pass the check and
  // can be answered with their own error instead of the ACL text.
  for (const GrantedCommand& command : granted_commands()) {
    std::optional<std::string> scope;
    if (!command.scope.empty()) scope = std::string(command.scope);
    table.allowed_.emplace(command.wire_name(), make_grants(scope));
  }
  return table;
}

// The grants in the result point into this table, so the table must outlive the result.
PermissionCheck CommandPermissionTable::check(std::string_view command,
                                              std::string_view window_label,
                                              std::string_view webview_label,
                                              const CallOrigin& origin) const {
  PermissionCheck result;
  // A denial is looked up first and wins over any grant; it goes by context alone, without regard
  // to the labels.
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

// For "plugin:event|listen" the bar is at 5 in "event|listen", giving "event". A missing prefix,
// missing bar or empty service gives an empty view. The result points into `command`, whose text
// must outlive it.
std::string_view service_of(std::string_view command) {
  constexpr std::string_view prefix = "plugin:";
  if (command.substr(0, prefix.size()) != prefix) return {};
  auto rest = command.substr(prefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos || bar == 0) return {};
  return rest.substr(0, bar);
}

}  // namespace quarvel::shell
