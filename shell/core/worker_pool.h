// A fixed set of worker threads for the bridge's input/output commands (update checks and
// downloads, starting programs), so that the GUI thread never waits for them.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarvel::shell {

class WorkerPool {
 public:
  // Starts `threads` workers (at least one). Throws std::system_error when none can be started.
  explicit WorkerPool(std::size_t threads, const char* name = "bridge-worker");
  // Finishes the jobs already queued, then joins the workers.
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // Queues `job`; jobs start in the order queued. A job's exception is caught and dropped (a job
  // reports its own failures).
  void post(std::function<void()> job);

 private:
  void run();
  std::mutex mutex_;
  std::condition_variable cv_;
  std::deque<std::function<void()>> jobs_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace quarvel::shell
