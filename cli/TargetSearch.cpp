/*
 * Searches a form around a list of m/z targets and turns the hits into CSV rows and report files.
 * SearchTargets passes the peaks' m/z to SearchAroundTargets, which works through them in batches
 * and hands back one result per target and ion type; the callback writes the report and adds the
 * rows. CsvResults only gathers rows in memory, and WriteCsvFile puts them out afterwards in one
 * go. The form's range and charge are text fields, so each search works on a changed copy of the
 * form from which its settings are derived.
 */
#include "cli/TargetSearch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "annotation/CsvTable.h"
#include "calculation/ReportWriter.h"
#include "cli/ConsoleHost.h"
#include "core/NumberConversions.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/ReplacingFile.h"

namespace kestrin {
namespace {

// Drops the one leading space NumberText may put before a number, which has no place in a CSV
// cell.
std::string Unpadded(double number) {
  std::string text = NumberText(number);
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

// A fixed number of decimals, locale-free, without a minus sign on zero.
std::string Fixed(double number, int decimals) {
  // The largest double has 309 digits before the point, so with a sign, the point and the 6
  // decimals used at most here the text fits well within the buffer.
  char buffer[400];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals).ptr;
  std::string text(buffer, end);
  // A minus sign goes only when nothing but zeros follows: -0.0000004 at 6 decimals becomes
  // 0.000000, while -0.000001 keeps its sign.
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

// NNNN.txt, or NNNN-K.txt for the ion type at 1-based position K.
std::string ReportName(int lineNumber, const TargetResult& result) {
  char name[48];
  if (result.Ion != nullptr) {
    std::snprintf(name, sizeof name, "%04d-%zu.txt", lineNumber, result.IonPosition + 1);
  } else {
    std::snprintf(name, sizeof name, "%04d.txt", lineNumber);
  }
  return name;
}

}  // namespace

// For m/z 500 with 10 ppm and 0.01 Da, the ppm amount is 0.005, the larger 0.01 applies, and the
// range is 499.99 to 500.01. The absolute value keeps the width positive for a negative target, so
// the low end stays below the high end.
void SetTargetRange(FormState& state, double mz, const Tolerance& tolerance) {
  const double ppmTol = tolerance.Ppm ? std::fabs(mz) * *tolerance.Ppm / 1e6 : 0;
  const double tol = tolerance.Da ? std::max(*tolerance.Da, ppmTol) : ppmTol;
  state.LowMass = NumberText(mz - tol);
  state.HighMass = NumberText(mz + tol);
}

// The number of groups is fixed here and used for each later row, so the forms given to AddTarget
// must have the same counted groups. The order of the cells in AddTarget has to follow this
// header.
CsvResults::CsvResults(const FormState& state, const std::string& sourceColumn,
                       const std::string& detailColumn, bool ionColumns)
    : m_groupCount(DeriveSearchSettings(state).GroupCount) {
  std::vector<std::string> header = {sourceColumn, "target_mz"};
  if (ionColumns) header.insert(header.end(), {"ion", "charge"});
  header.insert(header.end(), {detailColumn, "mz", "error_da", "error_ppm"});
  for (int k = 0; k < m_groupCount; ++k) header.push_back(state.Rows[k].Name);
  header.push_back("status");
  m_rows.push_back(CsvRow(header));
}

// A completed search without a listed hit adds no row at all, so a target may be absent from the
// table.
void CsvResults::AddTarget(const std::string& source, double targetMz, const std::string& detail,
                           const FormState& state, SearchOutcome outcome, const HitList& sortedHits,
                           const IonType* ion) {
  std::vector<std::string> target = {source, Unpadded(targetMz)};
  // These two cells line up only when the table was made with ion columns; otherwise the rest of
  // the row would shift.
  if (ion != nullptr) target.insert(target.end(), {ion->Text, std::to_string(ion->Charge)});
  target.push_back(detail);
  if (outcome == SearchOutcome::StoppedAtCapacity) {
    std::vector<std::string> row = target;
    // Adds empty cells for mz, error_da, error_ppm and the groups, so that the status falls in its
    // own column: with 4 groups, 7 empty cells.
    row.resize(row.size() + 3 + static_cast<size_t>(m_groupCount));
    row.push_back("stopped at 500");
    m_rows.push_back(CsvRow(row));
  } else {
    const SearchSettings settings = DeriveSearchSettings(state);
    // Slots are numbered from 1, so the last one is StoredCount itself.
    for (int i = 1; i <= sortedHits.StoredCount(); ++i) {
      const Hit& hit = sortedHits.Slot(i);
      if (!IsListedHit(hit, settings)) continue;
      // Positive when the hit lies above the target. For target 500 and a hit at 500.001 the row
      // gets 0.001000 and, in ppm, 2.000.
      const double error = hit.Ratio - targetMz;
      std::vector<std::string> row = target;
      row.push_back(Unpadded(hit.Ratio));
      row.push_back(Fixed(error, 6));
      // A target of 0 has no relative error, so its cell stays empty instead of dividing by zero.
      // The absolute value gives the ppm error the sign of the Da error for negative targets too.
      row.push_back(targetMz == 0 ? "" : Fixed(error / std::fabs(targetMz) * 1e6, 3));
      for (int k = 0; k < m_groupCount; ++k) row.push_back(std::to_string(hit.Counts[k]));
      row.push_back("complete");
      m_rows.push_back(CsvRow(row));
    }
  }
}

// Creating the ReplacingFile is the whole test: it throws when the path cannot be used, and the
// probe is dropped without a Commit. Standard output needs no test.
void CheckCsvWritable(const std::string& path) {
  if (path != "-") ReplacingFile probe(path);
}

// Only the branch for standard output adds the line ends itself; in the other, WriteLine ends each
// row. Commit comes last, so a failed write leaves before the old file is replaced.
void WriteCsvFile(const std::string& path, const CsvResults& csv, std::ostream& standardOutput) {
  if (path == "-") {
    for (const std::string& row : csv.Rows()) standardOutput << row << "\r\n";
    standardOutput << std::flush;
    return;
  }
  ReplacingFile file(path);
  for (const std::string& row : csv.Rows()) file.WriteLine({row});
  file.Commit();
}

FormState ChargedAs(const FormState& form, const IonType& ion) {
  FormState state = form;
  state.Charge = std::to_string(ion.Charge);
  return state;
}

bool RefusedBeyondLimits(const FormState& form, const std::vector<IonType>& ions,
                         const std::string& formPath, std::ostream& err) {
  const FormState searched = ions.empty() ? form : ChargedAs(form, ions.front());
  const auto problem = CheckSearchLimits(searched, DeriveSearchSettings(searched));
  if (problem) err << CommandName << ": " << formPath << ": " << *problem << '\n';
  return problem.has_value();
}

// Works batch by batch, with one pass over the combinations per ion type, and calls `onResult` on
// the way. The result passed to it is a temporary or an entry of the current batch, so a caller
// that wants to keep it must copy or move it.
void SearchAroundTargets(const FormState& form, const std::vector<double>& targets,
                         const Tolerance& tolerance, const std::vector<IonType>& ions,
                         const std::function<void(std::size_t, TargetResult&)>& onResult) {
  // One pass over the combinations for many targets at a time, one pass per
  // ion type (whose charge and adduct make the settings). A pass keeps up
  // to 500 hits of each of its targets until it ends, so at most this many
  // searches at a time bound that memory (about 12 MB). With several ion
  // types, a target's results wait for its last ion's pass, as hit lists
  // with their texts (up to ten times as much, when every search holds
  // 500 hits).
  constexpr std::size_t SearchesAtOnce = 1024;
  // Without ion types there is still one pass, with the form's own charge.
  const std::size_t ionCount = std::max<std::size_t>(ions.size(), 1);
  // With 3 ion types a batch has 1024 / 3 = 341 targets. The lower bound of 1 matters beyond 1024
  // ion types, where a batch size of 0 would keep the loop from moving on.
  const std::size_t targetsAtOnce = std::max<std::size_t>(SearchesAtOnce / ionCount, 1);
  const auto stateOf = [&](std::size_t i, std::size_t ion) {
    FormState state = ions.empty() ? form : ChargedAs(form, ions[ion]);
    SetTargetRange(state, targets[i], tolerance);
    return state;
  };
  const auto settingsOf = [&](const FormState& state, std::size_t ion) {
    SearchSettings settings = DeriveSearchSettings(state);
    if (!ions.empty()) settings.AdductMass = ions[ion].AdductMass;
    return settings;
  };
  const auto resultOf = [&](std::size_t i, std::size_t ion, SearchOutcome outcome, HitList& hits) {
    FormState state = stateOf(i, ion);
    const SearchSettings settings = settingsOf(state, ion);
    const IonType* searched = ions.empty() ? nullptr : &ions[ion];
    // The settings are derived before this line because it moves the state away. The hits are
    // moved out of the search's own list.
    TargetResult result{std::move(state), settings, outcome, std::move(hits), searched, ion};
    if (result.Outcome == SearchOutcome::Completed) SortHits(result.Hits);
    return result;
  };
  SilentProgress silent;
  for (std::size_t from = 0; from < targets.size(); from += targetsAtOnce) {
    const std::size_t to = std::min(targets.size(), from + targetsAtOnce);
    // results[ion][i - from]: the search of target i for that ion type.
    std::vector<std::vector<TargetResult>> results(ionCount);
    for (std::size_t ion = 0; ion < ionCount; ++ion) {
      std::vector<CombinationSearch::SearchWindow> windows;
      windows.reserve(to - from);
      // Overwritten for each target; the last one's settings serve the whole pass, since the
      // ranges travel in `windows`.
      SearchSettings shared;
      for (std::size_t i = from; i < to; ++i) {
        // The targets' settings differ only in their ranges.
        shared = settingsOf(stateOf(i, ion), ion);
        windows.push_back({shared.LowValue, shared.HighValue});
      }
      CombinationSearch::RunWindows(
          shared, windows,
          [&](std::size_t w, SearchOutcome outcome, HitList& hits) {
            // `w` counts within the batch, so the target's index is from + w.
            TargetResult result = resultOf(from + w, ion, outcome, hits);
            if (ionCount == 1) {
              onResult(from + w, result);
            } else {
              // Storing by push_back relies on the windows being reported in order, once each;
              // otherwise results[ion][i - from] would be another target's.
              results[ion].push_back(std::move(result));
            }
          },
          silent);
    }
    if (ionCount == 1) continue;
    // The passes finished ion by ion; this hands the results out target by target, each with its
    // ion types in order.
    for (std::size_t i = from; i < to; ++i) {
      for (std::size_t ion = 0; ion < ionCount; ++ion) onResult(i, results[ion][i - from]);
    }
  }
}

TargetListOutcome SearchTargets(const FormState& form, const std::vector<Peak>& peaks,
                                const Tolerance& tolerance, const std::vector<IonType>& ions,
                                CsvResults* csv, const std::optional<std::string>& reportDir,
                                ConsoleHost& progress) {
  // Made before the search, so a folder that cannot be created fails at once. One that already
  // exists is no error.
  if (reportDir) {
    std::error_code error;
    std::filesystem::create_directories(*reportDir, error);
    if (error) {
      throw FileError(FileError::Kind::Open, *reportDir,
                      "cannot create the folder: " + error.message());
    }
  }
  std::vector<double> targets;
  targets.reserve(peaks.size());
  // Keeps the peaks' order, so the index handed to the callback also finds the peak.
  for (const Peak& peak : peaks) targets.push_back(peak.Mz);

  TargetListOutcome outcome;
  SearchAroundTargets(form, targets, tolerance, ions, [&](std::size_t i, TargetResult& result) {
    const Peak& peak = peaks[i];
    // One progress line per target, however many ion types it is searched as.
    if (result.IonPosition == 0) {
      // K is the place in the list, whereas the report's name and the CSV row use the peak's line
      // number.
      progress.ShowStatus("target " + std::to_string(i + 1) + " of " +
                          std::to_string(peaks.size()));
      progress.Repaint();
    }
    if (result.Outcome == SearchOutcome::StoppedAtCapacity) outcome.AnyStopped = true;
    if (reportDir) {
      const auto path = std::filesystem::path(*reportDir) / ReportName(peak.LineNumber, result);
      ReportFile(path.string())
          .Write(result.State, result.Settings, result.Outcome, result.Hits, result.Ion);
    }
    if (csv != nullptr) {
      csv->AddTarget(std::to_string(peak.LineNumber), peak.Mz, peak.Label, result.State,
                     result.Outcome, result.Hits, result.Ion);
    }
  });
  progress.ShowStatus("");
  progress.Finish();
  return outcome;
}

}  // namespace kestrin
