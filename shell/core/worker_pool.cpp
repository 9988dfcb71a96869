/*
 * Runs posted jobs on a few threads that share one queue. The mutex guards `jobs_` and
 * `stopping_`, and workers sleep on the condition variable until either changes.
 */
#include "worker_pool.h"

#include <pthread.h>

#include <algorithm>
#include <string>
#include <system_error>

namespace quarvel::shell {

WorkerPool::WorkerPool(std::size_t threads, const char* name) {
  threads = std::max<std::size_t>(threads, 1);
  for (std::size_t i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { run(); });
    } catch (const std::system_error&) {
      if (threads_.empty()) throw;
      break;  // fewer workers than asked is still a pool
    }
    // Linux limits thread names to 15 characters, so the prefix is shortened to keep the index
    // visible, as in "bridge-worke-0".
    std::string thread_name = std::string(name).substr(0, 12) + "-" + std::to_string(i);
    pthread_setname_np(threads_.back().native_handle(), thread_name.substr(0, 15).c_str());
  }
}

WorkerPool::~WorkerPool() {
  {
    // Setting the flag under the lock keeps a worker from missing the wake-up between its test and
    // its wait.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  for (auto& t : threads_) t.join();
}

void WorkerPool::post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  cv_.notify_one();
}

void WorkerPool::run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and nothing left
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    // The lock is released by now, so other workers can take jobs meanwhile. An exception leaving
    // the thread function would end the process.
    try {
      job();
    } catch (...) {
    }
  }
}

}  // namespace quarvel::shell
