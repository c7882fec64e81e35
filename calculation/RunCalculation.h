// The Calculate command, from the busy pointer to the opened report.
#pragma once

#include <string>

#include "core/HitList.h"
#include "core/RunTuning.h"

namespace kestrin {

struct FormState;
struct SearchSettings;
class CalculationHost;

enum class CalculationOutcome {
  CompleteReport,     // the report was written and handed to OpenReport
  StoppedAtCapacity,  // the 500th hit stopped the search; the report holds its header
  NotRun,             // a limit was broken or the report could not be made
  Stopped,            // the host asked the search to stop; no report is left
};

struct CalculationResult {
  CalculationOutcome Outcome;
  std::string Reason;  // for NotRun: the message the host was shown
  HitList Hits;        // for CompleteReport: every stored hit, sorted as the report lists them
};

// Runs one calculation on a snapshot of the form, acting on the world only
// through the host: busy pointer on; settings derived and checked; the
// output drive selected; the report (state.OutputFile) created and its
// header written; the search run with its progress; then either the 500-hit
// message and a header-only report, or the sorted results written, a beep
// and the report opened.
//
// When the charge is 0, a used row's maximum lies outside 0 to 32766 or the
// report cannot be created, the host is shown one message naming the field
// or the file and the cause, and no report file is made. A report whose
// writing fails part-way is removed, and the host is told so. Every way out
// ends with the busy pointer off and the status line empty.
//
// A search the host asks to stop (SearchProgress::StopRequested) ends the
// calculation with no message and no report: the file it had begun is
// removed. `tuning` changes how fast, never what is written.
CalculationResult RunCalculation(const FormState& state, CalculationHost& host,
                                 const RunTuning& tuning = {});

// RunCalculation for settings derived from the state and already within
// CheckSearchLimits: the steps from the output drive on.
CalculationResult RunCheckedCalculation(const FormState& state, const SearchSettings& settings,
                                        CalculationHost& host, const RunTuning& tuning = {});

}  // namespace kestrin
