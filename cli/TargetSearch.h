// Searching a form around given m/z targets, and the CSV table of the hits.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <cstddef>
#include <functional>

#include "core/CombinationSearch.h"
#include "core/FormState.h"
#include "core/HitList.h"
#include "core/IonType.h"
#include "core/SearchSettings.h"
#include "files/PeakList.h"

namespace kestrin {

class ConsoleHost;

// The window around a target: at least one of the two amounts is given,
// each finite and not negative; with both, the wider window applies.
struct Tolerance {
  std::optional<double> Ppm = std::nullopt;
  std::optional<double> Da = std::nullopt;
};

// Sets the form's range to mz - tol .. mz + tol, as NumberText texts, where
// tol is the Da amount, |mz| * ppm / 10^6, or the larger of the two when
// both are given.
void SetTargetRange(FormState& state, double mz, const Tolerance& tolerance);

// The CSV table of a run: a header row, then one row per listed hit (as the
// report lists them: sorted, ratio not 0, minimum counts met) of each target
// in turn, or one row for a target whose search stopped at 500 hits.
//   <source>, target_mz, <detail>, mz, error_da, error_ppm, <counted group names>, status
// where <source> and <detail> are `line` and `label` for peak lists, and
// `spectrum` and `intensity` for spectra. A table of ion types has `ion`
// and `charge` (the ion as typed and its signed charge, "2", "-1") right
// after target_mz.
class CsvResults {
 public:
  // The group columns come from the form's counted groups.
  explicit CsvResults(const FormState& state, const std::string& sourceColumn = "line",
                      const std::string& detailColumn = "label", bool ionColumns = false);

  // `source` is empty for a target that is not from a peak list or spectrum;
  // `ion` is the ion type searched, given exactly when the table has ion
  // columns.
  void AddTarget(const std::string& source, double targetMz, const std::string& detail,
                 const FormState& state, SearchOutcome outcome, const HitList& sortedHits,
                 const IonType* ion = nullptr);

  // The rows, the header first, each without its line end.
  const std::vector<std::string>& Rows() const { return m_rows; }

 private:
  int m_groupCount;
  std::vector<std::string> m_rows;
};

// Writes the table with CR LF line ends to `path` whole (replacing it only
// when complete), or to `standardOutput` for "-". Throws FileError.
void WriteCsvFile(const std::string& path, const CsvResults& csv, std::ostream& standardOutput);

// Fails early, with a FileError naming the path, when the CSV cannot be
// created there, so that nothing is written before the search.
void CheckCsvWritable(const std::string& path);

// The form as searched for one ion type: its charge text replaced by the
// ion's z, so that its settings and limits are those of the ion.
FormState ChargedAs(const FormState& form, const IonType& ion);

// CheckSearchLimits of the form as searched: ChargedAs the first ion type
// when there are any (the ion types differ only in their charges, none 0).
// When the form is beyond them, says so on `err`, naming the form's file
// `formPath`, and returns true.
bool RefusedBeyondLimits(const FormState& form, const std::vector<IonType>& ions,
                         const std::string& formPath, std::ostream& err);

// One target's search, exactly as a single --target run of the form makes it.
struct TargetResult {
  FormState State;          // the form, with its range set around the target
  SearchSettings Settings;  // DeriveSearchSettings(State), with the ion's adduct mass
  SearchOutcome Outcome = SearchOutcome::Completed;
  HitList Hits;                  // sorted as the report lists them when Outcome is Completed
  const IonType* Ion = nullptr;  // the ion type searched, when ion types are given
  std::size_t IonPosition = 0;   // its index in the list of ion types
};

// Searches the form around every m/z of `targets` with the tolerance and
// hands each target's result to `onResult`, with the target's index, in the
// order of `targets`. With ion types, each target is searched once for each
// of them (ChargedAs the ion, with its adduct mass), and its results come in
// the order of `ions`; each search stops at 500 hits on its own. Peak lists
// and spectra both go through here, so every target is searched the same
// way. The form (ChargedAs each ion) must be within the calculation's
// limits.
void SearchAroundTargets(const FormState& form, const std::vector<double>& targets,
                         const Tolerance& tolerance, const std::vector<IonType>& ions,
                         const std::function<void(std::size_t, TargetResult&)>& onResult);

struct TargetListOutcome {
  bool AnyStopped = false;
};

// Searches every peak with the form's groups, maxima, minima and charge, in
// the list's order; `progress` shows "target K of N". Adds each target to
// `csv` when given, and writes each target's report as DIR/NNNN.txt (the
// line number, zero-padded) when `reportDir` is given; with ion types, one
// report per target and ion, DIR/NNNN-K.txt (K the ion's 1-based position
// in the list). The form must be within the calculation's limits. Throws
// FileError when a report cannot be written.
TargetListOutcome SearchTargets(const FormState& form, const std::vector<Peak>& peaks,
                                const Tolerance& tolerance, const std::vector<IonType>& ions,
                                CsvResults* csv, const std::optional<std::string>& reportDir,
                                ConsoleHost& progress);

}  // namespace kestrin
