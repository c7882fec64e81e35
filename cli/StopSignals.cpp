#include "cli/StopSignals.h"

#include <csignal>

namespace kestrin {
namespace {

// Lock-free, so a signal handler may store to it.
std::atomic<int> caught{0};
static_assert(std::atomic<int>::is_always_lock_free);

void (*previousInterrupt)(int) = SIG_DFL;
void (*previousTerminate)(int) = SIG_DFL;

extern "C" void CatchStopSignal(int signal) {
  int none = 0;
  if (!caught.compare_exchange_strong(none, signal)) {
    // Asked twice: the user wants out now.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }
}

}  // namespace

StopSignals::StopSignals() {
  caught.store(0);
  previousInterrupt = std::signal(SIGINT, CatchStopSignal);
  previousTerminate = std::signal(SIGTERM, CatchStopSignal);
  // A signal the process was started to ignore (a shell's background job
  // ignores SIGINT) stays ignored.
  if (previousInterrupt == SIG_IGN) std::signal(SIGINT, SIG_IGN);
  if (previousTerminate == SIG_IGN) std::signal(SIGTERM, SIG_IGN);
}

StopSignals::~StopSignals() {
  std::signal(SIGINT, previousInterrupt);
  std::signal(SIGTERM, previousTerminate);
}

const std::atomic<int>& StopSignals::Caught() { return caught; }

}  // namespace kestrin
