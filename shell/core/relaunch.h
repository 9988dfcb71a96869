// Process control: "plugin:process|restart" and the relaunch that follows the end of the event
// loop. The new process is the application image named by $APPIMAGE when that is set, otherwise the
// running executable, started detached with the same arguments. A restart is never reported as a
// success when it fails: the old process then exits with kRelaunchFailedStatus and one line on
// standard error.
#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::shell {

inline constexpr int kRelaunchFailedStatus = 101;

struct RelaunchTarget {
  std::string program;            // absolute path that is executed
  std::vector<std::string> argv;  // argv[0] (the program path) and the original arguments
  bool operator==(const RelaunchTarget&) const = default;
};

// `process_args` includes the program name (it is dropped). `appimage` is $APPIMAGE (null or empty
// when unset); `executable` the running executable's path. nullopt when neither is known.
std::optional<RelaunchTarget> choose_relaunch_target(const std::vector<std::string>& process_args,
                                                     const char* appimage,
                                                     const std::optional<std::string>& executable);

// The running executable's path from /proc/self/exe. When the file was replaced while running (the
// link then ends in " (deleted)") and a file exists at the original path, that path is returned.
std::optional<std::string> current_executable_path();

// Starts `target` detached (own session, only descriptors 0 to 2 inherited) and returns the exit
// status for this process: 0 when it started, otherwise kRelaunchFailedStatus after writing one
// line to standard error. nullopt target: the failure line and kRelaunchFailedStatus as well.
int relaunch(const std::optional<RelaunchTarget>& target);

class ProcessControl {
 public:
  struct Hooks {
    // Asks the GUI event loop to exit (windows destroyed, exit path run); false when the loop
    // cannot be reached. Called on the command's thread, which may not be the GUI thread.
    std::function<bool()> request_loop_exit;
    // Closes the loopback listener so that the new process can bind its port.
    std::function<void()> close_listener;
    // The running executable's path, taken at start-up. An update installed meanwhile moves the
    // old image away (to a backup that is then removed), so /proc/self/exe read at relaunch time
    // names the backup, not the image path that now holds the new version.
    std::optional<std::string> executable;
  };

  ProcessControl(std::vector<std::string> process_args, Hooks hooks);

  // "plugin:process|restart": marks the restart and asks the loop to exit. The command never
  // answers. When the loop cannot be reached the relaunch runs at once and the process exits here.
  void restart(const nlohmann::json& args = nullptr);

  bool restart_requested() const { return restart_requested_.load(); }

  // Called on the main thread after the event loop has ended: returns the process's exit status,
  // 0 without a restart; with one, closes the listener, relaunches and returns relaunch()'s status.
  // Only the first call relaunches.
  int finish();

 private:
  std::vector<std::string> process_args_;
  Hooks hooks_;
  std::atomic<bool> restart_requested_{false};
  std::atomic<bool> relaunched_{false};
};

}  // namespace quarvel::shell
