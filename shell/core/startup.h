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

// What a native service sees when the application is built. The platform layer derives from it
// (main-thread scheduling, the window, the command bridge).
class ServiceHost {
 public:
  virtual ~ServiceHost() = default;
  virtual const AppContext& context() const = 0;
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
  // True when the registered names are exactly kServiceRegistrationOrder.
  bool has_registration_order() const;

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
