// Ctrl-C and a polite kill, turned into a request to stop at the next block.
#pragma once

#include <atomic>

namespace kestrin {

// While it lives, SIGINT and SIGTERM no longer end the process: the first
// one caught is kept in Caught(), which a ConsoleHost reads to stop the
// work. A second signal, when the first has not yet stopped the work, ends
// the process as the signal would have. A signal the process was started
// to ignore stays ignored. Restores the previous handling when destroyed.
// One at a time per process.
class StopSignals {
 public:
  StopSignals();
  ~StopSignals();
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

  // The signal's number once one was caught, 0 until then.
  static const std::atomic<int>& Caught();
};

}  // namespace kestrin
