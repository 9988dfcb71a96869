/*
 * Holds the native services in the order they were added and runs a function on a thread with a
 * chosen stack size. The registry owns its services; initialization, listing and lookup all walk
 * the same vector. The thread helper hands the body over in a struct on the caller's stack, joins
 * the thread, and returns failures as a result value that can then be turned into a message.
 */
#include "startup.h"

#include <pthread.h>

#include <cstring>
#include <exception>

#include "deep_link.h"

namespace quarvel::shell {

void ServiceRegistry::add(std::unique_ptr<NativeService> service) {
  services_.push_back(std::move(service));
}

void ServiceRegistry::initialize_all(ServiceHost& host) {
  for (auto& s : services_) s->initialize(host);
}

std::vector<std::string_view> ServiceRegistry::names() const {
  std::vector<std::string_view> out;
  for (const auto& s : services_) out.push_back(s->name());
  return out;
}

// The pointer stays owned by the registry. With duplicate names the one added first is returned;
// an unknown name gives null.
NativeService* ServiceRegistry::find(std::string_view name) const {
  for (const auto& s : services_)
    if (s->name() == name) return s.get();
  return nullptr;
}

namespace {

struct ThreadData {
  const std::function<void()>* body;
  const char* name;
  StackThreadResult result;
};

void* thread_main(void* arg) {
  auto* data = static_cast<ThreadData*>(arg);
  // named by the thread itself, before the body runs (named from outside, the body could start
  // under the creator's name); a name the system refuses leaves the thread unnamed, nothing more
  if (data->name) (void)pthread_setname_np(pthread_self(), data->name);
  // An exception that left a thread's start function would end the process, so each one is turned
  // into a result here.
  try {
    (*data->body)();
  } catch (const std::exception& e) {
    data->result.outcome = StackThreadResult::Outcome::kFailed;
    data->result.error = e.what();
  } catch (...) {
    data->result.outcome = StackThreadResult::Outcome::kFailed;
    data->result.error = "unknown failure";
  }
  return nullptr;
}

}  // namespace

StackThreadResult run_on_thread_with_stack(std::size_t stack_bytes, const char* name,
                                           const std::function<void()>& body) {
  ThreadData data{&body, name, {}};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  if (rc == 0) rc = pthread_create(&thread, &attr, thread_main, &data);
  pthread_attr_destroy(&attr);
  // The pthread calls return their error code instead of setting errno, so rc covers both a
  // refused stack size and a failed creation.
  if (rc != 0) {
    StackThreadResult r;
    r.outcome = StackThreadResult::Outcome::kCannotStart;
    r.error = std::strerror(rc);
    return r;
  }
  // `data` and `body` live in the caller's frames, so the join must come before this function
  // returns and before the result is read.
  pthread_join(thread, nullptr);
  return data.result;
}

std::vector<std::string> command_line_arguments() {
  std::vector<std::string> args = current_process_args();
  if (!args.empty()) args.erase(args.begin());
  return args;
}

std::string fatal_context_thread_message(const StackThreadResult& result) {
  switch (result.outcome) {
    case StackThreadResult::Outcome::kOk:
      return {};
    case StackThreadResult::Outcome::kCannotStart:
      return "unable to create thread with 8MiB stack: " + result.error;
    case StackThreadResult::Outcome::kFailed:
      return "the generated context failed during its creation: " + result.error;
  }
  return {};
}

}  // namespace quarvel::shell
