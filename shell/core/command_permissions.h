// The compiled-in table of bridge commands the page may call, and the check every call passes
// before it reaches a service.
#pragma once

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::shell {

// A page address pattern: scheme, host and port must match; an empty or "/" path, an empty search
// and an empty fragment are wildcards (so "http://localhost:1430" matches every address of that
// origin and nothing on another scheme, host or port).
class UrlPattern {
 public:
  // Returns nothing when the text is not an absolute URL.
  static std::optional<UrlPattern> parse(std::string_view text);
  bool matches(std::string_view url) const;
  const std::string& text() const { return text_; }

 private:
  std::string text_, scheme_, host_, port_;
  std::optional<std::string> path_, query_, fragment_;  // nullopt: any
};

// Where a call comes from: a page of the shell's own application scheme ("local"), or a page at
// an address ("remote").
struct CallOrigin {
  bool local = false;
  std::string url;  // the calling page's address or Origin, for remote calls
};

struct CommandGrant {
  bool local = false;  // context: local, or remote with `remote`
  std::optional<UrlPattern> remote;
  std::vector<std::string> window_labels;   // shell-style globs
  std::vector<std::string> webview_labels;  // shell-style globs
  std::optional<std::string> scope;         // name of the scope entry passed to the command
};

struct PermissionCheck {
  bool allowed = false;
  std::vector<const CommandGrant*> grants;  // the matching grants (their scopes go to the command)
};

class CommandPermissionTable {
 public:
  // The table of window "main". The development origin "http://localhost:3000" is granted only
  // when `development_build` is set: a release must never hand the bridge to whatever local
  // server a navigation reaches.
  static CommandPermissionTable build(bool development_build);

  PermissionCheck check(std::string_view command, std::string_view window_label,
                        std::string_view webview_label, const CallOrigin& origin) const;

  std::size_t size() const { return allowed_.size(); }
  std::vector<std::string> commands() const;
  const std::vector<CommandGrant>* grants(std::string_view command) const;

 private:
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed_;
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied_;  // empty in this table
};

// The bridge's own channel-data fetch; exempt from the check and absent from the table.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__DESKTOP_CHANNEL__|fetch";

// The page origin of the window, and the development server's origin.
inline constexpr std::string_view kAppOrigin = "http://localhost:1430";
inline constexpr std::string_view kDevelopmentOrigin = "http://localhost:3000";

// "Command <wire name> not allowed by ACL"
std::string acl_refusal_text(std::string_view command);
// "plugin <service> not found"
std::string service_not_found_text(std::string_view service);
// The service part of a wire name "plugin:<service>|<command>" (empty when malformed).
std::string_view service_of(std::string_view command);

}  // namespace quarvel::shell
