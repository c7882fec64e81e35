/*
 * Builds the transition list text from rank-1 features and writes it through a replacing file.
 * FeatureSkylineText filters the features, names each composition once and tries one row for each
 * of its ions. Refused ions are added to the caller's counter. The class holds the run's names,
 * ion types and minimum from construction on, and Commit passes them to that function before
 * completing the file.
 */
#include "features/FeatureSkyline.h"

#include <utility>

#include "annotation/CompositionName.h"
#include "annotation/CsvTable.h"
#include "annotation/SkylineTransitions.h"
#include "features/FeatureTable.h"
#include "files/ReplacingFile.h"

namespace kestrin {

std::string FeatureSkylineText(std::span<const Feature> features, const std::string& listName,
                               const std::vector<std::string>& groupNames,
                               const std::vector<IonType>& ions, double minScore,
                               std::size_t& leftOut) {
  std::string text(SkylineColumns);
  text += ",Explicit Retention Time Window\r\n";
  const std::string listField = CsvField(listName);
  std::string name;
  for (const Feature& feature : features) {
    if (feature.Rank != 1 || !KeptByMinScore(feature, minScore)) continue;
    name.clear();
    AppendCompositionName(name, feature.Counts, groupNames);
    for (const FeatureIon& ion : feature.Ions) {
      // The position is checked first, so the list is never indexed past its end. The loop goes on
      // without a line end, so a refused call must have appended nothing.
      if (ion.IonPosition >= ions.size() ||
          AppendSkylinePrecursor(text, listField, name, feature.Formula, ions[ion.IonPosition]) ==
              SkylinePrecursor::NoMolecule) {
        ++leftOut;
        continue;
      }
      // Without times both fields stay empty but the comma remains, keeping the columns aligned. A
      // feature from 12.5 to 13.25 minutes gets a window of 0.7500.
      if (feature.RtApex) AppendFixed(text, *feature.RtApex, 4);
      text += ',';
      if (feature.RtStart && feature.RtEnd) AppendFixed(text, *feature.RtEnd - *feature.RtStart, 4);
      text += "\r\n";
    }
  }
  return text;
}

FeatureSkyline::FeatureSkyline(const std::string& path, std::string listName,
                               std::vector<std::string> groupNames, std::vector<IonType> ions,
                               double minScore)
    : m_file(std::make_unique<ReplacingFile>(path)),
      m_listName(std::move(listName)),
      m_groupNames(std::move(groupNames)),
      m_ions(std::move(ions)),
      m_minScore(minScore) {}

// Defined here because the unique_ptr needs the complete ReplacingFile, which the header only
// declares.
FeatureSkyline::~FeatureSkyline() = default;

void FeatureSkyline::Commit(std::span<const Feature> features) {
  // FeatureSkylineText only adds to the counter, so it has to start from zero on each Commit.
  m_leftOut = 0;
  m_file->Write(
      FeatureSkylineText(features, m_listName, m_groupNames, m_ions, m_minScore, m_leftOut));
  m_file->Commit();
}

}  // namespace kestrin
