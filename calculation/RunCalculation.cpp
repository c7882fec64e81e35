#include "calculation/RunCalculation.h"

#include <optional>

#include "calculation/CalculationHost.h"
#include "calculation/ReportWriter.h"
#include "core/CombinationSearch.h"
#include "core/FormState.h"
#include "core/HitList.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"

namespace kestrin {
namespace {

const char* const CapacityMessage = "More than 500 combinations, please narrow range";

// The way out of a calculation that cannot go on: the same steps as after
// the 500-hit message, so that the window is left the same way.
CalculationResult NotRun(CalculationHost& host, const std::string& message) {
  host.ShowMessage(message);
  host.ShowStatus("");
  host.SetBusy(false);
  host.Repaint();
  return {CalculationOutcome::NotRun, message, {}};
}

// The steps from the output drive on, with the busy pointer on.
CalculationResult CalculateWhileBusy(const FormState& state, const SearchSettings& settings,
                                     CalculationHost& host, const RunTuning& runTuning) {
  host.SelectOutputDrive();
  std::optional<ReportFile> report;
  try {
    report.emplace(state.OutputFile);
  } catch (const FileError& error) {
    return NotRun(host, error.what());
  }

  HitList hits;
  CombinationSearch::SearchTuning tuning;
  tuning.Threads = runTuning.Threads;
  const SearchOutcome outcome = CombinationSearch::Run(settings, hits, host, tuning);
  if (outcome == SearchOutcome::Stopped) {
    report->Discard();
    host.ShowStatus("");
    host.SetBusy(false);
    host.Repaint();
    return {CalculationOutcome::Stopped, {}, {}};
  }
  try {
    if (outcome == SearchOutcome::StoppedAtCapacity) {
      report->Write(state, settings, outcome, hits);
      host.ShowMessage(CapacityMessage);
      host.ShowStatus("");
      host.SetBusy(false);
      host.Repaint();
      return {CalculationOutcome::StoppedAtCapacity, {}, {}};
    }
    host.ShowStatus("Sorting and saving results...");
    host.Repaint();
    SortHits(hits);
    report->Write(state, settings, outcome, hits);
  } catch (const FileError& error) {
    return NotRun(host, error.what());
  }

  host.Beep();
  host.ShowStatus("");
  host.SetBusy(false);
  host.ShowStatus("displaying results...");
  host.Repaint();
  host.OpenReport(state.OutputFile);
  host.ShowStatus("");
  return {CalculationOutcome::CompleteReport, {}, std::move(hits)};
}

}  // namespace

CalculationResult RunCalculation(const FormState& state, CalculationHost& host,
                                 const RunTuning& tuning) {
  host.SetBusy(true);
  const SearchSettings settings = DeriveSearchSettings(state);
  if (const auto problem = CheckSearchLimits(state, settings)) return NotRun(host, *problem);
  return CalculateWhileBusy(state, settings, host, tuning);
}

CalculationResult RunCheckedCalculation(const FormState& state, const SearchSettings& settings,
                                        CalculationHost& host, const RunTuning& tuning) {
  host.SetBusy(true);
  return CalculateWhileBusy(state, settings, host, tuning);
}

}  // namespace kestrin
