// kestrin-report: the Calculate command of a fresh window, from a form file.
#pragma once

#include <ostream>

namespace kestrin {

// Exit statuses of kestrin-report.
inline constexpr int ExitComplete = 0;
inline constexpr int ExitFailure = 2;
inline constexpr int ExitStoppedAtCapacity = 3;

// Runs kestrin-report with its command line: loads the group-mass table,
// reads the form file into the initial form (applying the table after each
// name, as the window does), and calculates. Returns the exit status.
// `stderrIsTerminal` chooses the progress display.
int RunReportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal);

}  // namespace kestrin
