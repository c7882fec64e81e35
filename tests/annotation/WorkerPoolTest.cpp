#include "annotation/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kestrin {
namespace {

// A pool's jobs know which of its threads runs them, so that what one
// thread allocated can be handed back to it to free; the thread that
// submits is none of them.
TEST(WorkerPool, EachJobRunsOnOneOfThePoolsThreadsAndKnowsWhichOne) {
  constexpr unsigned Threads = 3;
  WorkerPool pool(Threads);
  ASSERT_EQ(pool.Concurrency(), Threads);
  EXPECT_EQ(WorkerPool::CurrentThread(), std::nullopt);

  // Every thread is held in its first job until all have started one, so
  // that each of the three positions is seen.
  std::atomic<unsigned> started = 0;
  std::vector<std::atomic<bool>> seen(Threads);
  std::vector<std::future<bool>> answers;
  for (unsigned job = 0; job < Threads; ++job) {
    answers.push_back(pool.Submit([&] {
      const std::optional<unsigned> position = WorkerPool::CurrentThread();
      if (!position || *position >= Threads) return false;
      seen[*position] = true;
      ++started;
      while (started < Threads) std::this_thread::yield();
      return true;
    }));
  }
  for (std::future<bool>& answer : answers) EXPECT_TRUE(answer.get());
  for (unsigned position = 0; position < Threads; ++position) EXPECT_TRUE(seen[position]);
}

TEST(WorkerPool, WithOneThreadAJobRunsAtOnceOnTheCallersThread) {
  WorkerPool pool(1);
  EXPECT_EQ(pool.Concurrency(), 1u);
  bool ran = false;
  std::future<bool> answer = pool.Submit([&] {
    ran = true;
    return WorkerPool::CurrentThread() == std::nullopt;
  });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(answer.get());
}

TEST(WorkerPool, AJobsExceptionReachesItsFuture) {
  WorkerPool pool(2);
  std::future<bool> answer = pool.Submit([]() -> bool { throw std::runtime_error("no disk"); });
  EXPECT_THROW(answer.get(), std::runtime_error);
  EXPECT_TRUE(pool.Submit([] { return true; }).get());
}

}  // namespace
}  // namespace kestrin
