// What a test needs of the machine it runs on, and what CI promises.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace kestrin::testing {

// CI is set: the machine has everything the tests need (a decimal-comma
// locale, an unprivileged user), so a test must never skip for want of it.
inline bool RunningInCi() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0';
}

}  // namespace kestrin::testing

// Skips the test for want of something this machine lacks, `reason` saying
// what; where CI is set, fails it instead.
#define KESTRIN_SKIP_UNLESS_CI(reason)                                              \
  do {                                                                              \
    if (::kestrin::testing::RunningInCi()) {                                        \
      GTEST_FAIL() << (reason) << "; CI runs the tests where this must not happen"; \
    }                                                                               \
    GTEST_SKIP() << (reason);                                                       \
  } while (false)
