/*
 * Turns a restart request into a new process. restart() records the request and asks the event
 * loop to end; finish(), called after the loop, closes the listener, chooses the program and
 * spawns it, and its result becomes the exit status. With no loop to end, restart() calls finish()
 * itself and exits. Two atomic flags link the calls: one says that a restart was asked for, the
 * other that a relaunch was already attempted.
 */
#include "relaunch.h"

#include "opener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace quarvel::shell {

std::optional<RelaunchTarget> choose_relaunch_target(const std::vector<std::string>& process_args,
                                                     const char* appimage,
                                                     const std::optional<std::string>& executable) {
  std::string program;
  if (appimage != nullptr && *appimage != '\0') {
    program = appimage;
  } else if (executable && !executable->empty()) {
    program = *executable;
  } else {
    return std::nullopt;
  }
  // argv[0] becomes the chosen program: {"old", "--x"} with program "/a/b" gives {"/a/b", "--x"}.
  RelaunchTarget target{program, {program}};
  if (process_args.size() > 1)
    target.argv.insert(target.argv.end(), process_args.begin() + 1, process_args.end());
  return target;
}

std::optional<std::string> current_executable_path() {
  std::string buffer(4096, '\0');
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
  // readlink() cuts a long path without an error, so a result that fills the buffer may be
  // incomplete and is refused.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return std::nullopt;
  buffer.resize(static_cast<std::size_t>(n));
  constexpr std::string_view deleted = " (deleted)";
  struct stat st {};
  // The full name is tested first, because a file's real name may end in this suffix.
  if (buffer.ends_with(deleted) && stat(buffer.c_str(), &st) != 0) {
    std::string original = buffer.substr(0, buffer.size() - deleted.size());
    if (stat(original.c_str(), &st) == 0) return original;
  }
  return buffer;
}

int relaunch(const std::optional<RelaunchTarget>& target) {
  if (!target) {
    std::fprintf(stderr, "quarvel: restart failed: the executable's path cannot be found\n");
    return kRelaunchFailedStatus;
  }
  std::string program = target->program;
  // front() needs a non-empty program, which choose_relaunch_target() ensures.
  if (program.front() != '/') {
    // $APPIMAGE is normally absolute; a relative one is taken from the working directory.
    std::string cwd(4096, '\0');
    if (getcwd(cwd.data(), cwd.size()) != nullptr)
      program = std::string(cwd.c_str()) + "/" + program;
  }
  SpawnOptions options;
  options.null_stdio = false;
  options.reap = false;
  if (int rc = spawn_detached(program, target->argv, options); rc != 0) {
    std::fprintf(stderr, "quarvel: restart failed: cannot start %s: %s\n", program.c_str(),
                 std::system_category().message(rc).c_str());
    return kRelaunchFailedStatus;
  }
  return 0;
}

ProcessControl::ProcessControl(std::vector<std::string> process_args, Hooks hooks)
    : process_args_(std::move(process_args)), hooks_(std::move(hooks)) {}

void ProcessControl::restart(const nlohmann::json&) {
  restart_requested_.store(true);
  if (hooks_.request_loop_exit && hooks_.request_loop_exit()) return;
  // No loop to leave: relaunch now.
  int status = finish();
  // _Exit() need not flush stdio buffers, so they are flushed first.
  std::fflush(nullptr);
  std::_Exit(status);
}

int ProcessControl::finish() {
  // The exchange runs only after a restart was requested, so an earlier finish() does not use up
  // the one relaunch.
  if (!restart_requested_.load() || relaunched_.exchange(true)) return 0;
  if (hooks_.close_listener) hooks_.close_listener();
  return relaunch(
      choose_relaunch_target(process_args_, std::getenv("APPIMAGE"),
                             hooks_.executable ? hooks_.executable : current_executable_path()));
}

}  // namespace quarvel::shell
