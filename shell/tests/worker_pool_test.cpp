#include "worker_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
  std::atomic<bool> release{false};
  std::atomic<int> done{0};
  {
    WorkerPool pool(2);
    pool.post([&] {
      while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    for (int i = 0; i < 20; ++i) pool.post([&] { ++done; });
    for (int i = 0; i < 5000 && done.load() < 20; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(done.load(), 20);  // served by the second worker while the first is busy
    release = true;
  }
}

}  // namespace
}  // namespace quarvel::shell
