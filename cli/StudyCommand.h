// kestrin-report --study: many runs into one table of features by sample,
// in one process or step by step as separate jobs.
#pragma once

#include <atomic>
#include <ostream>

namespace kestrin {

// Whether the command line asks for a study (it holds --study).
bool AsksForStudy(int argc, const char* const* argv);

// Runs kestrin-report --study SHEET ... FORM, as RunReportCommand takes its
// arguments and returns its exit statuses.
int RunStudyCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    bool stderrIsTerminal, const std::atomic<int>* stopSignal);

}  // namespace kestrin
