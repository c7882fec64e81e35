/*
 * Queues jobs under one mutex and has each thread take the oldest, run it unlocked and come back
 * for more. A job's answer or exception reaches the submitter through the future of its
 * packaged_task.
 */
#include "annotation/WorkerPool.h"

#include <utility>

namespace kestrin {
namespace {

thread_local std::optional<unsigned> t_position;

}  // namespace

unsigned WorkerPool::HardwareThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return cores == 0 ? 1 : cores;
}

WorkerPool::WorkerPool(unsigned threads) {
  if (threads <= 1) return;
  m_threads.reserve(threads);
  for (unsigned i = 0; i < threads; ++i) m_threads.emplace_back([this, i] { Work(i); });
}

WorkerPool::~WorkerPool() {
  {
    const std::lock_guard<std::mutex> lock(m_guard);
    // Set under the lock so that a worker cannot miss it between testing the wait condition and
    // going to sleep.
    m_closing = true;
  }
  m_wake.notify_all();
  // Work returns only on an empty queue, so these joins last until the queued jobs have run.
  for (std::thread& thread : m_threads) thread.join();
}

unsigned WorkerPool::Concurrency() const {
  return m_threads.empty() ? 1 : static_cast<unsigned>(m_threads.size());
}

std::future<bool> WorkerPool::Submit(std::function<bool()> job) {
  std::packaged_task<bool()> task(std::move(job));
  std::future<bool> answer = task.get_future();
  // Without threads the job has finished before Submit returns, and its future is already ready.
  if (m_threads.empty()) {
    task();
    return answer;
  }
  {
    const std::lock_guard<std::mutex> lock(m_guard);
    m_jobs.push_back(std::move(task));
  }
  m_wake.notify_one();
  return answer;
}

std::optional<unsigned> WorkerPool::CurrentThread() { return t_position; }

void WorkerPool::Work(unsigned position) {
  t_position = position;
  while (true) {
    std::packaged_task<bool()> task;
    {
      std::unique_lock<std::mutex> lock(m_guard);
      m_wake.wait(lock, [this] { return m_closing || !m_jobs.empty(); });
      // Jobs already submitted are run even when closing: their futures
      // are waited for.
      if (m_jobs.empty()) return;
      task = std::move(m_jobs.front());
      m_jobs.pop_front();
    }
    task();
  }
}

}  // namespace kestrin
