// A run's features as a comma-separated table, one row a feature.
#pragma once

#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "core/IonType.h"
#include "features/Feature.h"

namespace kestrin {

class ReplacingFile;

// Whether --min-score `minScore` (0 to 1) keeps the feature: its
// isotope_score as the table shows it (ScoreText, three decimals) is at
// least `minScore`, so that no row showing a score of the minimum or more
// is left out. The features table and the Skyline list keep the same ones.
bool KeptByMinScore(const Feature& feature, double minScore);

// The features table: a header row, then one row per feature that
// KeptByMinScore keeps, in the order given (RunFeatures': by apex, ties by
// composition):
//   feature, <counted group names>, composition, formula, ions, charges,
//   rt_apex, rt_start, rt_end, scans, area, height, relative_abundance,
//   isotope_score, error_ppm, isotope_error, rank, same_formula
// feature numbers the rows written from 1; each group's column its count;
// composition as every output names it (AppendCompositionName); formula
// the neutral molecule's in Hill order (empty for none); ions the texts of
// the feature's ion types (`ions`, the run's list, by FeatureIon::
// IonPosition; empty for a run of the form's own charge) and charges their
// signed charges ("-2"), each list in the feature's order and joined by
// ';'; the times in minutes with four decimals, empty without them; scans
// the spectra holding its signal; area and height as NumberText writes
// them, without a blank; relative_abundance the area over the sum of the
// areas of the rank-1 rows written, times 100, with three decimals, empty
// for rank > 1 (and for a table whose rank-1 rows have no area);
// isotope_score as ScoreText writes it; error_ppm with three decimals;
// isotope_error, rank and same_formula as whole numbers. Ranks and
// same_formula are the features' own, whichever rows are left out. RFC 4180
// fields, CR LF line ends.
std::string FeatureTableText(std::span<const Feature> features,
                             const std::vector<std::string>& groupNames,
                             const std::vector<IonType>& ions, double minScore);

// The features table of a run, written whole once the run is over: into a
// temporary file beside `path` that replaces it on Commit (see
// ReplacingFile), or, for "-", to standard output on Commit. A table
// destroyed without Commit (a run that failed or was stopped) leaves no
// file, an existing one as it was, and nothing on standard output.
class FeatureTable {
 public:
  // `groupNames`: the form's counted groups (CountedGroupNames); `ions`:
  // the run's ion types; `minScore`: KeptByMinScore's. Creates the
  // temporary file at once, so that a table that cannot be written is
  // refused before any search. Throws FileError naming `path`.
  FeatureTable(const std::string& path, std::ostream& standardOutput,
               std::vector<std::string> groupNames, std::vector<IonType> ions, double minScore);
  ~FeatureTable();

  // Writes FeatureTableText of the features and makes the table whole.
  // Throws FileError naming the path.
  void Commit(std::span<const Feature> features);

 private:
  std::unique_ptr<ReplacingFile> m_file;  // empty for standard output
  std::ostream& m_standardOutput;
  std::vector<std::string> m_groupNames;
  std::vector<IonType> m_ions;
  double m_minScore;
};

}  // namespace kestrin
