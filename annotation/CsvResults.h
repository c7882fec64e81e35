// The results of a run as a comma-separated table, written as they come.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/ResultSink.h"
#include "annotation/TargetSource.h"

namespace kestrin {

struct Hit;
class ReplacingFile;

// A hit's errors as the table's error_da and error_ppm columns give them
// and as every view of the same results must: observed less theoretical,
// the observed m/z being `searchedMz` (the target's, or for an isotope
// error k where the target's monoisotopic peak would lie) and the
// theoretical one the composition's ion's, hit.Ratio; in ppm of the
// theoretical m/z (nothing for a theoretical m/z of 0, which no listed hit
// has).
double HitErrorDa(const Hit& hit, double searchedMz);
std::optional<double> HitErrorPpm(const Hit& hit, double searchedMz);

// Whether a table has the ion types' columns.
enum class IonColumns {
  None,          // the form's own charge
  IonAndCharge,  // the run's searches are of ion types
};

// Whether a table has the isotope scores' columns.
enum class IsotopeColumns {
  None,
  Scores,  // the run ranks candidates by isotope fit (parts of scored targets)
};

// What a table shows besides its hits and counted groups.
struct CsvLayout {
  std::string OriginColumn;  // the source's: "line", "spectrum"
  std::string DetailColumn;  // the source's: "label", "intensity"
  RetentionTimes Times = RetentionTimes::None;
  IonColumns Ions = IonColumns::None;
  IsotopeColumns Isotopes = IsotopeColumns::None;
};

// The layout of a table of `source`'s targets.
CsvLayout LayoutOf(const TargetSource& source, IonColumns ions, IsotopeColumns isotopes);

// The CSV table of a run: a header row, then one row per listed hit
// (IsListedHit, in the sorted order) of each target's search in turn, or
// one row for a search that stopped at 500 hits:
//   <origin>, target_mz, <detail>, mz, error_da, error_ppm, <counted group names>, status
// where <origin> and <detail> are the source's columns (`line` and `label`
// for peak lists, `spectrum` and `intensity` for spectra). A table of
// spectra with retention times (RetentionTimes::Given) has `rt` right
// after the spectrum: the spectrum's time in minutes with four decimals
// (AppendRetentionMinutes), empty for a spectrum without one. A table of
// ion types has `ion` and `charge` (the ion as typed and its signed charge,
// "2", "-1") right after target_mz. The errors are HitErrorDa and
// HitErrorPpm, with six and three decimals. RFC 4180 fields, CR LF line
// ends.
//
// A table of isotopes (parts of scored targets) has six more columns after status:
//   rank, formula, isotope_score, isotope_error, composition, same_formula
// and lists a target's candidates in rank order, then a row for each of
// its searches that stopped at 500 hits. The rank is the candidate's; the
// formula the neutral composition's in Hill order; the score has three
// decimals; formula, score and same_formula (Candidate::SameFormula) are
// empty for a composition with a group that has no formula. A candidate of isotope error k is the
// composition whose k-th isotope peak is the target: its mz is the composition's own (monoisotopic)
// m/z and its errors are measured from where the target's monoisotopic peak would lie,
// target - k * IsotopeSpacing / |z|. An isotope peak has one row, with the status "isotope K of MZ"
// (MZ the lower target's target_mz) and empty ion, charge, mz, error, count and isotope fields.
//
// The rows of a part are made by Prepare, on the thread that searched it.
// They are written as they come, so memory does not grow with the table:
// into a temporary file beside `path` that replaces it on Commit (see
// ReplacingFile), or, for "-", to standard output, whose first byte waits
// for the first target (or for Commit, for a table without rows) so that a
// run that fails before it writes nothing. A table destroyed without
// Commit leaves no file and an existing one as it was.
class CsvResults : public ResultSink {
 public:
  // `groupNames`: the form's counted groups (CountedGroupNames), whose
  // columns the table has. Creates the temporary file at once, so that a
  // table that cannot be written is refused before any search. Throws
  // FileError naming `path`.
  CsvResults(const std::string& path, std::ostream& standardOutput,
             std::vector<std::string> groupNames, const CsvLayout& layout);
  ~CsvResults() override;

  // The part's rows, each with its line end.
  std::unique_ptr<PreparedPart> Prepare(const ResultPart& part) const override;
  void Add(const ResultPart& part, const PreparedPart* prepared) override;
  void Commit() override;
  void Discard() override;

  // Whether any byte has gone to standard output, where nothing can be
  // taken back.
  bool WroteToStandardOutput() const { return m_toStandardOutput && m_headerWritten; }

 private:
  // The file takes its bytes in blocks of this size, or in prepared pieces
  // of a quarter of it or more: its stream would pass each search's rows of
  // a kilobyte or more straight to the system.
  static constexpr std::size_t BlockBytes = 1 << 18;

  void WriteText(std::string_view text);
  void WritePending();
  void WriteHeaderOnce();
  // The rows of one search, or of one scored target, appended to `rows`.
  void AppendSearchRows(std::string& rows, const Target& target, const TargetResult& result) const;
  void AppendScoredRows(std::string& rows, const Target& target, const ScoredTarget& scored) const;
  // Appends the fields that begin every row of one search of the target
  // (nullptr for an isotope peak, which has no search).
  void AppendRowPrefix(std::string& row, const Target& target, const TargetResult* result) const;
  // mz, errors, counts and status of a listed hit, measured from `searchedMz`.
  void AppendHit(std::string& row, const Hit& hit, double searchedMz) const;

  std::unique_ptr<ReplacingFile> m_file;  // empty for standard output
  std::string m_pending;                  // bytes not yet given to m_file
  std::ostream& m_standardOutput;
  bool m_toStandardOutput;
  CsvLayout m_layout;
  int m_groupCount;
  std::vector<std::string> m_groupNames;
  bool m_namesNeedQuotes = false;  // whether a composition can need quotes
  std::string m_header;            // with its line end
  bool m_headerWritten = false;
};

}  // namespace kestrin
