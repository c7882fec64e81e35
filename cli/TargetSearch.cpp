#include "cli/TargetSearch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "calculation/ReportWriter.h"
#include "cli/ConsoleHost.h"
#include "cli/CsvTable.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/ReplacingFile.h"

namespace kestrin {
namespace {

std::string Unpadded(double number) {
  std::string text = NumberText(number);
  if (text.front() == ' ') text.erase(0, 1);
  return text;
}

// A fixed number of decimals, locale-free, without a minus sign on zero.
std::string Fixed(double number, int decimals) {
  char buffer[400];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals).ptr;
  std::string text(buffer, end);
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
  return text;
}

std::string ReportName(int lineNumber) {
  char name[32];
  std::snprintf(name, sizeof name, "%04d.txt", lineNumber);
  return name;
}

}  // namespace

void SetTargetRange(FormState& state, double mz, const Tolerance& tolerance) {
  const double ppmTol = tolerance.Ppm ? std::fabs(mz) * *tolerance.Ppm / 1e6 : 0;
  const double tol = tolerance.Da ? std::max(*tolerance.Da, ppmTol) : ppmTol;
  state.LowMass = NumberText(mz - tol);
  state.HighMass = NumberText(mz + tol);
}

CsvResults::CsvResults(const FormState& state, const std::string& sourceColumn,
                       const std::string& detailColumn)
    : m_groupCount(DeriveSearchSettings(state).GroupCount) {
  std::vector<std::string> header = {sourceColumn, "target_mz", detailColumn,
                                     "mz",         "error_da",  "error_ppm"};
  for (int k = 0; k < m_groupCount; ++k) header.push_back(state.Rows[k].Name);
  header.push_back("status");
  m_rows.push_back(CsvRow(header));
}

void CsvResults::AddTarget(const std::string& source, double targetMz, const std::string& detail,
                           const FormState& state, SearchOutcome outcome,
                           const HitList& sortedHits) {
  const std::vector<std::string> target = {source, Unpadded(targetMz), detail};
  if (outcome == SearchOutcome::StoppedAtCapacity) {
    std::vector<std::string> row = target;
    row.resize(row.size() + 3 + static_cast<size_t>(m_groupCount));
    row.push_back("stopped at 500");
    m_rows.push_back(CsvRow(row));
  } else {
    for (int i = 1; i <= sortedHits.StoredCount(); ++i) {
      const Hit& hit = sortedHits.Slot(i);
      if (!IsListedHit(hit, state, m_groupCount)) continue;
      const double error = hit.Ratio - targetMz;
      std::vector<std::string> row = target;
      row.push_back(Unpadded(hit.Ratio));
      row.push_back(Fixed(error, 6));
      row.push_back(targetMz == 0 ? "" : Fixed(error / std::fabs(targetMz) * 1e6, 3));
      for (int k = 0; k < m_groupCount; ++k) row.push_back(hit.CountTexts[k].substr(1));
      row.push_back("complete");
      m_rows.push_back(CsvRow(row));
    }
  }
}

void CheckCsvWritable(const std::string& path) {
  if (path != "-") ReplacingFile probe(path);
}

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

void SearchAroundTargets(const FormState& form, const std::vector<double>& targets,
                         const Tolerance& tolerance,
                         const std::function<void(std::size_t, TargetResult&)>& onResult) {
  // One pass over the combinations for many targets at a time; a pass keeps
  // up to 500 hits of each of its targets until it ends, so passes of at
  // most this many targets bound that memory (about 12 MB).
  constexpr std::size_t TargetsPerPass = 1024;
  const auto stateOf = [&](std::size_t i) {
    FormState state = form;
    SetTargetRange(state, targets[i], tolerance);
    return state;
  };
  for (std::size_t from = 0; from < targets.size(); from += TargetsPerPass) {
    const std::size_t to = std::min(targets.size(), from + TargetsPerPass);
    std::vector<CombinationSearch::SearchWindow> windows;
    windows.reserve(to - from);
    SearchSettings shared;
    for (std::size_t i = from; i < to; ++i) {
      // The targets' settings differ only in their ranges.
      shared = DeriveSearchSettings(stateOf(i));
      windows.push_back({shared.LowValue, shared.HighValue});
    }
    CombinationSearch::RunWindows(
        shared, windows, [&](std::size_t w, SearchOutcome outcome, HitList& hits) {
          FormState state = stateOf(from + w);
          const SearchSettings settings = DeriveSearchSettings(state);
          TargetResult result{std::move(state), settings, outcome, std::move(hits)};
          if (result.Outcome == SearchOutcome::Completed) SortHits(result.Hits);
          onResult(from + w, result);
        });
  }
}

TargetListOutcome SearchTargets(const FormState& form, const std::vector<Peak>& peaks,
                                const Tolerance& tolerance, CsvResults* csv,
                                const std::optional<std::string>& reportDir,
                                ConsoleHost& progress) {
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
  for (const Peak& peak : peaks) targets.push_back(peak.Mz);

  TargetListOutcome outcome;
  SearchAroundTargets(form, targets, tolerance, [&](std::size_t i, TargetResult& result) {
    const Peak& peak = peaks[i];
    progress.ShowStatus("target " + std::to_string(i + 1) + " of " + std::to_string(peaks.size()));
    progress.Repaint();
    if (result.Outcome == SearchOutcome::StoppedAtCapacity) outcome.AnyStopped = true;
    if (reportDir) {
      const auto path = std::filesystem::path(*reportDir) / ReportName(peak.LineNumber);
      ReportFile(path.string()).Write(result.State, result.Settings, result.Outcome, result.Hits);
    }
    if (csv != nullptr) {
      csv->AddTarget(std::to_string(peak.LineNumber), peak.Mz, peak.Label, result.State,
                     result.Outcome, result.Hits);
    }
  });
  progress.ShowStatus("");
  progress.Finish();
  return outcome;
}

}  // namespace kestrin
