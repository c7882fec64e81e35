// A run's features as a Skyline transition list of small molecules.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "core/IonType.h"
#include "features/Feature.h"

namespace kestrin {

class ReplacingFile;

// The precursors of a run's features, one row per feature of rank 1 that
// KeptByMinScore keeps and per ion type of it, in the features' order and
// each feature's ion types' order: the columns and fields of the
// per-spectrum list (SkylineColumns, AppendSkylinePrecursor), the
// Explicit Retention Time being the feature's apex, then one column more,
// Explicit Retention Time Window: rt_end - rt_start, the width Skyline
// looks for the molecule in around that time. Both in minutes with four
// decimals, empty for a run without times. A feature whose formula Skyline
// cannot take gives no row for an ion type that AppendSkylinePrecursor
// refuses, and is counted each time (LeftOut). RFC 4180 fields, CR LF line
// ends.
std::string FeatureSkylineText(std::span<const Feature> features, const std::string& listName,
                               const std::vector<std::string>& groupNames,
                               const std::vector<IonType>& ions, double minScore,
                               std::size_t& leftOut);

// The list of a run's features, written whole once the run is over, into a
// temporary file beside `path` that replaces it on Commit (see
// ReplacingFile); destroyed without Commit it leaves no file and an
// existing one as it was.
class FeatureSkyline {
 public:
  // `listName`: every row's Molecule List Name, the name of the file
  // searched; `groupNames`, `ions` and `minScore` as FeatureSkylineText
  // takes them. Creates the temporary file at once, so that a list that
  // cannot be written is refused before any search. Throws FileError
  // naming `path`.
  FeatureSkyline(const std::string& path, std::string listName, std::vector<std::string> groupNames,
                 std::vector<IonType> ions, double minScore);
  ~FeatureSkyline();

  // Writes the list of the features and makes it whole. Throws FileError
  // naming the path.
  void Commit(std::span<const Feature> features);
  // The precursors left out by Commit for want of a formula Skyline takes.
  std::size_t LeftOut() const { return m_leftOut; }

 private:
  std::unique_ptr<ReplacingFile> m_file;
  std::string m_listName;
  std::vector<std::string> m_groupNames;
  std::vector<IonType> m_ions;
  double m_minScore;
  std::size_t m_leftOut = 0;
};

}  // namespace kestrin
