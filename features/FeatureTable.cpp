/*
 * Turns a run's features into CSV text and delivers it to a file or a stream. FeatureTableText
 * makes two passes: the first sums the area of the rank-1 rows that will be written, the second
 * writes the rows, which need that sum for their share. Both passes apply KeptByMinScore, so rows
 * and sum agree. FeatureTable keeps the settings until Commit, which builds the whole text before
 * it outputs anything.
 */
#include "features/FeatureTable.h"

#include <charconv>
#include <string_view>
#include <utility>

#include "annotation/CompositionName.h"
#include "annotation/CsvTable.h"
#include "annotation/ScoredTarget.h"
#include "files/ReplacingFile.h"

namespace kestrin {
namespace {

template <typename Integer>
void AppendInteger(std::string& row, Integer number) {
  // A 64-bit integer takes at most 20 characters with its sign, so the conversion cannot run out
  // of room and its error code is not looked at.
  char digits[24];
  row.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void AppendMinutes(std::string& row, const std::optional<double>& minutes) {
  if (minutes) AppendFixed(row, *minutes, 4);
  row += ',';
}

// The ion types' texts, or their charges, joined by ';'.
void AppendIonList(std::string& row, const Feature& feature, const std::vector<IonType>& ions) {
  // The texts are gathered first because they must be quoted as one field. The charges hold only
  // digits, signs and semicolons, so they go straight into the row.
  std::string texts;
  for (const FeatureIon& ion : feature.Ions) {
    if (&ion != &feature.Ions.front()) texts += ';';
    // An ion without a text still gets its separator, so both lists keep the same number of
    // entries: two such ions give ";" beside charges like "-1;-2".
    if (ion.IonPosition < ions.size()) texts += ions[ion.IonPosition].Text;
  }
  AppendCsvField(row, texts);
  row += ',';
  for (const FeatureIon& ion : feature.Ions) {
    if (&ion != &feature.Ions.front()) row += ';';
    AppendInteger(row, ion.Charge);
  }
  row += ',';
}

// The order of these names must match the order in which FeatureTableText appends its fields; a
// column added in one place has to be added in the other.
std::string Header(const std::vector<std::string>& groupNames) {
  std::vector<std::string> header = {"feature"};
  header.insert(header.end(), groupNames.begin(), groupNames.end());
  header.insert(header.end(),
                {"composition", "formula", "ions", "charges", "rt_apex", "rt_start", "rt_end",
                 "scans", "area", "height", "relative_abundance", "isotope_score", "error_ppm",
                 "isotope_error", "rank", "same_formula"});
  return CsvRow(header) + "\r\n";
}

}  // namespace

bool KeptByMinScore(const Feature& feature, double minScore) {
  const std::string shown = ScoreText(feature.IsotopeScore);
  double value = 0;
  std::from_chars(shown.data(), shown.data() + shown.size(), value);
  return value >= minScore;
}

std::string FeatureTableText(std::span<const Feature> features,
                             const std::vector<std::string>& groupNames,
                             const std::vector<IonType>& ions, double minScore) {
  // Summed in row order, so that the abundances are the same on every run
  // of the same features.
  double rankOneArea = 0;
  for (const Feature& feature : features) {
    if (feature.Rank == 1 && KeptByMinScore(feature, minScore)) rankOneArea += feature.Area;
  }
  std::string text = Header(groupNames);
  std::string name;
  std::size_t number = 0;
  for (const Feature& feature : features) {
    if (!KeptByMinScore(feature, minScore)) continue;
    AppendInteger(text, ++number);
    text += ',';
    // Counts must hold an entry for each group name, in the same order, as the index is shared.
    for (std::size_t k = 0; k < groupNames.size(); ++k) {
      AppendInteger(text, feature.Counts[k]);
      text += ',';
    }
    name.clear();
    AppendCompositionName(name, feature.Counts, groupNames);
    AppendCsvField(text, name);
    text += ',';
    // A formula with a negative count cannot be written, so its field is left empty while the
    // comma still follows.
    if (!feature.Formula.HasNegativeCount()) AppendHillFormula(text, feature.Formula);
    text += ',';
    AppendIonList(text, feature, ions);
    AppendMinutes(text, feature.RtApex);
    AppendMinutes(text, feature.RtStart);
    AppendMinutes(text, feature.RtEnd);
    AppendInteger(text, feature.Scans);
    text += ',';
    AppendNumber(text, feature.Area);
    text += ',';
    AppendNumber(text, feature.Height);
    text += ',';
    // The test on the sum avoids dividing by zero. Two rank-1 rows with areas 300 and 100 get
    // 75.000 and 25.000.
    if (feature.Rank == 1 && rankOneArea > 0) {
      // The share first, then the percentage, as the column defines it.
      AppendFixed(text, feature.Area / rankOneArea * 100, 3);
    }
    text += ',';
    text += ScoreText(feature.IsotopeScore);
    text += ',';
    AppendFixed(text, feature.ErrorPpm, 3);
    text += ',';
    AppendInteger(text, feature.IsotopeError);
    text += ',';
    AppendInteger(text, feature.Rank);
    text += ',';
    AppendInteger(text, feature.SameFormula);
    text += "\r\n";
  }
  return text;
}

FeatureTable::FeatureTable(const std::string& path, std::ostream& standardOutput,
                           std::vector<std::string> groupNames, std::vector<IonType> ions,
                           double minScore)
    : m_standardOutput(standardOutput),
      m_groupNames(std::move(groupNames)),
      m_ions(std::move(ions)),
      m_minScore(minScore) {
  // For "-" the pointer stays empty, and Commit takes that as the sign to write to the stream.
  if (path != "-") m_file = std::make_unique<ReplacingFile>(path);
}

FeatureTable::~FeatureTable() = default;

void FeatureTable::Commit(std::span<const Feature> features) {
  const std::string text = FeatureTableText(features, m_groupNames, m_ions, m_minScore);
  if (!m_file) {
    m_standardOutput << text << std::flush;
    return;
  }
  m_file->Write(text);
  m_file->Commit();
}

}  // namespace kestrin
