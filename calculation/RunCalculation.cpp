#include "calculation/RunCalculation.h"

#include "calculation/ReportWriter.h"
#include "core/CalculationHost.h"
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

}  // namespace

CalculationResult RunCalculation(const FormState& state, CalculationHost& host) {
  host.SetBusy(true);
  const SearchSettings settings = DeriveSearchSettings(state);
  if (const auto problem = CheckSearchLimits(state, settings)) return NotRun(host, *problem);

  host.SelectOutputDrive();
  ReportWriter report;
  try {
    report.Create(state.OutputFile);
  } catch (const FileError& error) {
    return NotRun(host, error.what());
  }

  HitList hits;
  try {
    report.WriteHeader(state, settings);
    if (CombinationSearch::Run(settings, hits, host) == SearchOutcome::StoppedAtCapacity) {
      host.ShowMessage(CapacityMessage);
      host.ShowStatus("");
      host.SetBusy(false);
      host.Repaint();
      report.Close();
      return {CalculationOutcome::StoppedAtCapacity, {}, {}};
    }
    host.ShowStatus("Sorting and saving results...");
    host.Repaint();
    SortHits(hits);
    report.WriteResults(state, settings, hits);
    report.Close();
  } catch (const FileError& error) {
    report.Discard();
    return NotRun(host, std::string(error.what()) + "; the incomplete report was removed.");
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

}  // namespace kestrin
