// Toolkit-free pieces of the start-up sequence: the native-service registry with its
// fixed order, the host a service sees when the application is built, and the thread with a large
// stack that builds AppContext.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app_context.h"

namespace quarvel::shell {

class CommandRouter;
class LoopbackAssetServer;

// What a native service may ask of the running application.
class AppControl {
 public:
  virtual ~AppControl() = default;
  // Asks the event loop to end the way closing window "main" does (the window goes with its
  // storage grace; without a window the loop ends at once). From any thread; false when the loop
  // cannot be reached.
  virtual bool request_exit() = 0;
  // Starts the loopback server's thread and keeps the server for the life of the process.
  virtual void serve(std::unique_ptr<LoopbackAssetServer> server) = 0;
  // Closes the loopback listener (before a relaunch, so that the new process can bind the port).
  virtual void close_loopback_server() = 0;
  // Decides the process's exit status once the event loop has ended.
  virtual void set_exit_hook(std::function<int()> hook) = 0;
};

// What a native service sees when the application is built: the compiled-in context, the
// bridge's command router (to register its commands) and the application's controls.
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  virtual const AppContext& context() const = 0;
  virtual CommandRouter& commands() = 0;
  virtual AppControl& app() = 0;
};

class NativeService {
 public:
  virtual ~NativeService() = default;
  virtual std::string_view name() const = 0;
  // Called once, in registration order, while the application is built (before any window).
  virtual void initialize(ServiceHost& host) = 0;
};

class ServiceRegistry {
 public:
  void add(std::unique_ptr<NativeService> service);
  void initialize_all(ServiceHost& host);
  std::vector<std::string_view> names() const;
  NativeService* find(std::string_view name) const;

 private:
  std::vector<std::unique_ptr<NativeService>> services_;
};

struct StackThreadResult {
  enum class Outcome { kOk, kCannotStart, kFailed } outcome = Outcome::kOk;
  std::string error;  // the system's error (kCannotStart) or the exception's text (kFailed)
};

// Starts one thread with exactly `stack_bytes` of stack, named `name` (at most 15 characters),
// runs `body` on it and joins it. The caller's thread does nothing meanwhile.
StackThreadResult run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                           const std::function<void()>& body);

// The process's command-line arguments without the program name (read from /proc/self/cmdline,
// so the entry need not pass them along: it calls run() with no arguments).
std::vector<std::string> command_line_arguments();

// The message of the context thread's fatal report (one line, without a newline).
std::string fatal_context_thread_message(const StackThreadResult& result);

}  // namespace quarvel::shell
