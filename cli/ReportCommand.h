// kestrin-report: the Calculate command of a fresh window, from a form file.
#pragma once

#include <atomic>
#include <ostream>

namespace kestrin {

// Exit statuses of kestrin-report.
inline constexpr int ExitComplete = 0;
inline constexpr int ExitFailure = 2;
inline constexpr int ExitStoppedAtCapacity = 3;
// A run stopped by a signal exits with 128 + the signal's number, as a
// shell reports a process that the signal ended: 130 for SIGINT, 143 for
// SIGTERM.
inline constexpr int ExitStoppedBySignalBase = 128;

// Runs kestrin-report with its command line: loads the group-mass table,
// reads the form file into the initial form (applying the table after each
// name, as the window does), and calculates. Returns the exit status.
// `stderrIsTerminal` chooses the progress display. While `stopSignal`
// holds 0 the run goes on; a signal's number there stops it at the next
// block of its search, leaving nothing written, and makes the exit status
// ExitStoppedBySignalBase + that number.
int RunReportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal, const std::atomic<int>* stopSignal = nullptr);

}  // namespace kestrin
