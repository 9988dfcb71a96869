/*
 * Opens an address in an external program without waiting for it. OpenerService::open() validates
 * the arguments and the address first, then takes the environment and tries either the program
 * named by `with` or the default list in order. Each candidate is looked up with find_in_path()
 * and started by spawn_detached(), whose zero or errno result decides between success, the next
 * candidate and an error. The checks must stay ahead of the first start, because a started program
 * cannot be taken back.
 */
#include "opener.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <thread>

extern char** environ;

namespace quarvel::shell {

namespace {

// posix_spawn attribute and file-action objects, destroyed on every path.
class SpawnSetup {
 public:
  // The flags record how far initialisation got, so the destructor destroys just what exists when
  // the second call fails.
  int init() {
    if (int rc = posix_spawnattr_init(&attr_); rc != 0) return rc;
    attr_ok_ = true;
    if (int rc = posix_spawn_file_actions_init(&actions_); rc != 0) return rc;
    actions_ok_ = true;
    return 0;
  }
  ~SpawnSetup() {
    if (actions_ok_) posix_spawn_file_actions_destroy(&actions_);
    if (attr_ok_) posix_spawnattr_destroy(&attr_);
  }
  posix_spawnattr_t attr_{};
  posix_spawn_file_actions_t actions_{};

 private:
  bool attr_ok_ = false;
  bool actions_ok_ = false;
};

void reap_in_background(pid_t pid) {
  try {
    // pid is captured by value because the function returns while the detached thread is still
    // waiting. waitpid is repeated after EINTR, since a signal would otherwise leave the child
    // uncollected.
    std::thread([pid] {
      int status = 0;
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error&) {
    // No thread: the child is collected when this process ends.
  }
}

bool is_word_char(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool has_control_char(std::string_view s) {
  for (unsigned char c : s) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

bool read_is_wsl() {
  if (const char* d = std::getenv("WSL_DISTRO_NAME"); d != nullptr && *d != '\0') return true;
  std::ifstream in("/proc/sys/kernel/osrelease");
  std::string release;
  if (!in || !std::getline(in, release)) return false;
  for (auto& c : release) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return release.find("microsoft") != std::string::npos || release.find("wsl") != std::string::npos;
}

}  // namespace

int spawn_detached(const std::string& program, const std::vector<std::string>& argv,
                   const SpawnOptions& options) {
  // posix_spawn does not search PATH, so a bare name would be taken relative to the working
  // directory; an empty argv would leave the child without an argv[0].
  if (program.empty() || program.front() != '/' || argv.empty()) return EINVAL;

  SpawnSetup setup;
  if (int rc = setup.init(); rc != 0) return rc;

  sigset_t none;
  sigset_t all;
  sigemptyset(&none);
  sigfillset(&all);
  // An ignored signal stays ignored across exec and the mask is inherited too, so both are reset
  // explicitly. SETSID gives the child its own session, without this process's controlling
  // terminal.
  short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (int rc = posix_spawnattr_setflags(&setup.attr_, flags); rc != 0) return rc;
  if (int rc = posix_spawnattr_setsigmask(&setup.attr_, &none); rc != 0) return rc;
  if (int rc = posix_spawnattr_setsigdefault(&setup.attr_, &all); rc != 0) return rc;

  if (options.null_stdio) {
    // File actions run in the child in the order they are added: 0 and 1 are opened first, 2 then
    // becomes a copy of 1, and closing from 3 upwards comes last.
    if (int rc = posix_spawn_file_actions_addopen(&setup.actions_, 0, "/dev/null", O_RDONLY, 0);
        rc != 0)
      return rc;
    if (int rc = posix_spawn_file_actions_addopen(&setup.actions_, 1, "/dev/null", O_WRONLY, 0);
        rc != 0)
      return rc;
    if (int rc = posix_spawn_file_actions_adddup2(&setup.actions_, 1, 2); rc != 0) return rc;
  }
  // Whatever the rest of the process opened without close-on-exec (the loopback listener among
  // them) stays behind.
  if (int rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions_, 3); rc != 0) return rc;

  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  // The pointers refer to argv's own strings, which outlive the posix_spawn call; the list must
  // end with a null pointer.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  pid_t pid = -1;
  // glibc reports a failed exec as posix_spawn's result, so 0 means the program is running.
  int rc = posix_spawn(&pid, program.c_str(), &setup.actions_, &setup.attr_, args.data(), environ);
  if (rc != 0) return rc;
  if (options.reap) reap_in_background(pid);
  return 0;
}

std::optional<std::string> find_in_path(std::string_view name, std::string_view path_list) {
  if (name.empty() || name.find('/') != std::string_view::npos) return std::nullopt;
  std::size_t start = 0;
  while (start <= path_list.size()) {
    std::size_t end = path_list.find(':', start);
    if (end == std::string_view::npos) end = path_list.size();
    std::string_view dir = path_list.substr(start, end - start);
    if (!dir.empty() && dir.front() == '/') {
      std::string candidate(dir);
      if (candidate.back() != '/') candidate.push_back('/');
      candidate.append(name);
      struct stat st {};
      // stat follows symbolic links, so a link to an executable file is a hit. Directories need
      // the S_ISREG test because X_OK succeeds on a searchable directory too.
      if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
          access(candidate.c_str(), X_OK) == 0)
        return candidate;
    }
    start = end + 1;
  }
  return std::nullopt;
}

bool address_allowed(std::string_view address) {
  if (has_control_char(address)) return false;
  // ^((mailto:\w+)|(tel:\w+)|(https?://\w+)).+ over the whole text: after the prefix there must be
  // one word character (\w+ can always give back all but one) and at least one more character.
  for (std::string_view prefix : {"mailto:", "tel:", "http://", "https://"}) {
    if (address.substr(0, prefix.size()) != prefix) continue;
    std::string_view rest = address.substr(prefix.size());
    // "tel:12" passes with the rest "12", while "tel:1" fails for want of a second character and
    // "tel:+1" because '+' is not a word character.
    if (rest.size() >= 2 && is_word_char(static_cast<unsigned char>(rest.front()))) return true;
  }
  return false;
}

bool mailto_requests_attachment(std::string_view address) {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
  auto hex = [lower](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    c = lower(c);
    return (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
  };
  constexpr std::string_view kMailto = "mailto:";
  if (address.size() < kMailto.size()) return false;
  for (std::size_t i = 0; i < kMailto.size(); ++i)
    if (lower(address[i]) != kMailto[i]) return false;
  const auto q = address.find('?');
  if (q == std::string_view::npos) return false;

  std::string_view query = address.substr(q + 1);
  while (!query.empty()) {
    const auto amp = query.find('&');
    std::string_view param = query.substr(0, amp);
    // Without '=' find gives npos and the whole parameter is taken as the name.
    std::string_view raw = param.substr(0, param.find('='));
    std::string name;  // percent-decoded, lower case, without surrounding blanks
    for (std::size_t i = 0; i < raw.size(); ++i) {
      // A '%' without two hex digits after it is kept as it stands. For "%41ttach" the digits 4
      // and 1 give 4 * 16 + 1 = 65, 'A', which lower() turns into 'a', so the name is "attach".
      if (raw[i] == '%' && i + 2 < raw.size() && hex(raw[i + 1]) >= 0 && hex(raw[i + 2]) >= 0) {
        name.push_back(lower(static_cast<char>(hex(raw[i + 1]) * 16 + hex(raw[i + 2]))));
        i += 2;
      } else {
        name.push_back(lower(raw[i]));
      }
    }
    const auto first = name.find_first_not_of(' ');
    const auto last = name.find_last_not_of(' ');
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name == "attach" || name == "attachment") return true;
    if (amp == std::string_view::npos) break;
    query.remove_prefix(amp + 1);
  }
  return false;
}

std::vector<OpenerCommand> default_openers(std::string_view address, bool wsl) {
  std::string a(address);
  std::vector<OpenerCommand> list;
  if (wsl) list.push_back({"wslview", {a}});
  list.push_back({"xdg-open", {a}});
  list.push_back({"gio", {"open", a}});
  list.push_back({"gnome-open", {a}});
  // "--" ends option parsing, so the address cannot be read as an option.
  list.push_back({"kde-open6", {"--", a}});
  list.push_back({"kde-open5", {"--", a}});
  list.push_back({"kde-open", {"--", a}});
  return list;
}

std::optional<OpenerCommand> named_opener(std::string_view with, std::string_view address) {
  std::string a(address);
  // gio and kde-open need extra arguments, so they are matched apart from the list of programs
  // that take the address alone.
  if (with == "gio") return OpenerCommand{"gio", {"open", a}};
  if (with == "kde-open") return OpenerCommand{"kde-open", {"--", a}};
  for (std::string_view name : {"open", "start", "xdg-open", "gnome-open", "wslview", "firefox",
                                "google-chrome", "chromium", "safari"}) {
    if (with == name) return OpenerCommand{std::string(name), {a}};
  }
  return std::nullopt;
}

OpenerEnvironment current_opener_environment() {
  OpenerEnvironment env;
  const char* path = std::getenv("PATH");
  env.path_list = path != nullptr ? path : "/usr/bin:/bin";
  env.wsl = read_is_wsl();
  return env;
}

OpenerService::OpenerService(EnvironmentSource environment)
    : environment_(std::move(environment)) {}

nlohmann::json OpenerService::open(const nlohmann::json& args) const {
  if (!args.is_object() || !args.contains("path") || !args["path"].is_string())
    throw OpenerError("invalid arguments: `path` must be a text");
  const std::string address = args["path"].get<std::string>();

  std::optional<OpenerCommand> chosen;
  if (args.contains("with") && !args["with"].is_null()) {
    if (!args["with"].is_string()) throw OpenerError("invalid arguments: `with` must be a text");
    const std::string with = args["with"].get<std::string>();
    // A program outside the known list is ignored: the default openers are tried instead.
    chosen = named_opener(with, address);
  }

  if (!address_allowed(address))
    throw OpenerError("validation error: the address does not match the pattern " +
                      std::string(kOpenerAddressPattern));

  if (mailto_requests_attachment(address))
    throw OpenerError("refused: the mail address asks for a file attachment");

  // Read anew on each call, and only after the address has passed both checks.
  const OpenerEnvironment env = environment_();
  auto start = [&](const OpenerCommand& command) -> int {
    // A program not on PATH gives ENOENT, the same kind of result as a failed start. argv[0] is
    // the bare command name, while the absolute path is what gets executed.
    auto program = find_in_path(command.program, env.path_list);
    if (!program) return ENOENT;
    std::vector<std::string> argv{command.program};
    argv.insert(argv.end(), command.args.begin(), command.args.end());
    return spawn_detached(*program, argv);
  };

  // A recognised `with` is the single candidate: its failure is reported with the system's text
  // and the default list is not tried.
  if (chosen) {
    if (int rc = start(*chosen); rc != 0)
      throw OpenerError("failed to start " + chosen->program + ": " +
                        std::system_category().message(rc));
    return nullptr;
  }
  for (const auto& command : default_openers(address, env.wsl)) {
    // Zero means the program was executed, not that it opened the address; its exit status does
    // not lead to the next candidate.
    if (start(command) == 0) return nullptr;
  }
  throw OpenerError(std::string(kNoLauncherWorked));
}

}  // namespace quarvel::shell
