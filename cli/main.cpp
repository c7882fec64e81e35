/*
 * Runs the report command on the process's standard streams and returns its result as the exit
 * code.
 */
#include <iostream>

#include "cli/ReportCommand.h"
#include "cli/StopSignals.h"

#ifdef _WIN32
#include <io.h>
#define KESTRIN_ISATTY _isatty
#else
#include <unistd.h>
#define KESTRIN_ISATTY isatty
#endif

// Descriptor 2 is standard error, so redirecting standard output alone leaves `terminal`
// unchanged.
int main(int argc, char** argv) {
  const bool terminal = KESTRIN_ISATTY(2) != 0;
  const kestrin::StopSignals stopSignals;
  return kestrin::RunReportCommand(argc, argv, std::cout, std::cerr, terminal,
                                   &kestrin::StopSignals::Caught());
}
