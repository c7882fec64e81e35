// Threads that run jobs handed to them, for searching on every core.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace kestrin {

// A fixed number of threads taking jobs in the order they are submitted.
// Destroying the pool waits for the jobs submitted to it.
class WorkerPool {
 public:
  // The threads a run uses when none are asked for: one for each core
  // std::thread::hardware_concurrency() reports, at least one.
  static unsigned HardwareThreads();

  // `threads` threads; with 1 or fewer there is no thread, and Submit runs
  // each job at once on the calling thread.
  explicit WorkerPool(unsigned threads);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  // How many jobs run at once: the pool's threads, or 1 without threads.
  unsigned Concurrency() const;
  // Runs `job` on one of the threads; the future holds its answer, or the
  // exception it threw.
  std::future<bool> Submit(std::function<bool()> job);
  // The position of the pool's thread that calls it, from 0 to
  // Concurrency() - 1; nothing on a thread of no pool.
  static std::optional<unsigned> CurrentThread();

 private:
  void Work(unsigned position);

  std::mutex m_guard;
  std::condition_variable m_wake;
  std::deque<std::packaged_task<bool()>> m_jobs;
  bool m_closing = false;
  std::vector<std::thread> m_threads;
};

}  // namespace kestrin
