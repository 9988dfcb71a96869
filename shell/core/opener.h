// The external address opener ("plugin:shell|open") and the detached process start it shares with
// the relaunch. Programs are always started from an argument vector (never through a shell), in a
// session of their own, and inherit no descriptor other than standard input, output and error.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::shell {

struct SpawnOptions {
  // Standard input, output and error go to /dev/null (the opener discards the output).
  bool null_stdio = true;
  // A background thread collects the child's exit status so that no zombie is left behind.
  // The relaunch leaves this off: the old process exits right after the start.
  bool reap = true;
};

// Starts `program` (an absolute path) with `argv` (argv[0] included) and the current environment,
// without waiting for it. The child gets a new session, default signal dispositions, an empty
// signal mask and only descriptors 0, 1 and 2. Returns 0 once the program has been executed, or the
// errno of the failure (for example ENOENT or EACCES from exec).
int spawn_detached(const std::string& program, const std::vector<std::string>& argv,
                   const SpawnOptions& options = {});

// Looks `name` up in a PATH-style list. Only absolute directories are searched (empty and relative
// entries, which would mean the working directory, are skipped); the hit must be a regular,
// executable file.
std::optional<std::string> find_in_path(std::string_view name, std::string_view path_list);

// The address pattern. The whole address must match; it is evaluated by `address_allowed` without
// a regex engine (so long addresses cannot exhaust the stack).
inline constexpr std::string_view kOpenerAddressPattern =
    R"(^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+)";

// True when the whole address matches kOpenerAddressPattern. Addresses holding a control character
// (line breaks, NUL, tab...) are refused as well.
bool address_allowed(std::string_view address);

// True for a mailto address whose query asks the mail program to attach a file ("attach" or
// "attachment", in any case or percent-encoding): a link could otherwise send local files away.
bool mailto_requests_attachment(std::string_view address);

inline constexpr std::string_view kNoLauncherWorked = "no launcher worked, at least one error";

// One program to try: its name (looked up on PATH) and the arguments after the program name.
struct OpenerCommand {
  std::string program;
  std::vector<std::string> args;
  bool operator==(const OpenerCommand&) const = default;
};

// The opener programs in the order they are tried.
std::vector<OpenerCommand> default_openers(std::string_view address, bool wsl);

// The programs `with` may name; nullopt for any other name.
std::optional<OpenerCommand> named_opener(std::string_view with, std::string_view address);

// What the opener reads from the running system; a test passes its own.
struct OpenerEnvironment {
  std::string path_list;  // PATH ("/usr/bin:/bin" when unset)
  bool wsl = false;       // running under Windows Subsystem for Linux
};
OpenerEnvironment current_opener_environment();

// A command's failure; what() is the text the page receives.
class OpenerError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class OpenerService {
 public:
  using EnvironmentSource = std::function<OpenerEnvironment()>;
  explicit OpenerService(EnvironmentSource environment = current_opener_environment);

  // "plugin:shell|open" {path, with?}: null once an opener has been started. Throws OpenerError for
  // bad arguments, an address outside the pattern or a mailto address asking for an attachment
  // (nothing is started), an unknown `with`, or when
  // no program could be started (kNoLauncherWorked).
  nlohmann::json open(const nlohmann::json& args) const;

 private:
  EnvironmentSource environment_;
};

}  // namespace quarvel::shell
