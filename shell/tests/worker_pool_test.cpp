#include "worker_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace quarvel::shell {
namespace {

TEST(WorkerPool, OneWorkerRunsJobsInOrderAndSurvivesAThrowingJob) {
  std::vector<int> seen;
  {
    WorkerPool pool(1);
    for (int i = 0; i < 50; ++i) {
      pool.post([&seen, i] {
        if (i == 10) throw std::runtime_error("a job's own failure");
        seen.push_back(i);
      });
    }
  }  // the destructor finishes every queued job
  ASSERT_EQ(seen.size(), 49u);
  for (std::size_t k = 1; k < seen.size(); ++k) EXPECT_LT(seen[k - 1], seen[k]);
}

TEST(WorkerPool, ASlowJobDoesNotHoldBackTheOthers) {
  std::mutex m;
  std::condition_variable cv;
  bool release = false;
  int done = 0;
  {
    WorkerPool pool(2);
    pool.post([&] {
      std::unique_lock lock(m);
      cv.wait(lock, [&] { return release; });
    });
    for (int i = 0; i < 20; ++i) {
      pool.post([&] {
        std::lock_guard lock(m);
        ++done;
        cv.notify_all();
      });
    }
    std::unique_lock lock(m);
    // Served by the second worker while the first is busy. The limit only guards against a hang:
    // with one worker stuck, the count would stay at 0.
    EXPECT_TRUE(cv.wait_for(lock, std::chrono::seconds(120), [&] { return done == 20; }))
        << done << " of 20 done";
    release = true;
    cv.notify_all();
  }
}

}  // namespace
}  // namespace quarvel::shell
