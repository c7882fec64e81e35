/*
 * Writes a study's long and wide tables as text. One run index reads the sheet's samples, the
 * runs, the fills and each aligned feature's Found list, so all of them must be in the same order.
 * Both tables get a cell's value through Values, which looks for a found feature before a filled
 * one, and their shared columns through AppendIdentity, whose fields must stay in the order
 * IdentityHeader names them. The long table goes through runs and then features, the wide one
 * through features and then runs.
 */
#include "study/StudyTables.h"

#include <algorithm>
#include <charconv>

#include "annotation/CompositionName.h"
#include "annotation/CsvTable.h"
#include "annotation/ScoredTarget.h"
#include "core/HitList.h"
#include "files/SampleSheet.h"

namespace kestrin {
namespace {

// The value of aligned feature `number` in run `run`, found or filled, or
// nothing.
struct RunValue {
  // Points into the input's runs or fills and is valid only as long as they are. Null means the
  // run has no value, and Source is then null too.
  const StudyFeature* Feature = nullptr;
  const char* Source = nullptr;
};

class Values {
 public:
  explicit Values(const StudyTableInput& input) : m_input(input) {}

  RunValue Of(const AlignedFeature& aligned, std::size_t run) const {
    if (aligned.Found[run]) {
      return {&(*m_input.Runs)[run].Features[*aligned.Found[run]], "found"};
    }
    // Fills are in increasing number.
    const std::vector<StudyFill>& fills = (*m_input.Fills)[run];
    // With fills numbered 2, 5 and 9, a search for 5 stops at 5, while one for 6 stops at 9, whose
    // number differs, so there is no value.
    const auto at = std::lower_bound(
        fills.begin(), fills.end(), aligned.Number,
        [](const StudyFill& fill, std::size_t number) { return fill.Number < number; });
    if (at != fills.end() && at->Number == aligned.Number) return {&at->Measured, "filled"};
    return {};
  }

 private:
  const StudyTableInput& m_input;
};

void AppendWhole(std::string& row, long long value) {
  // The longest 64-bit value takes 20 characters with its sign, so the conversion has room and its
  // error code is not looked at.
  char digits[24];
  row.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// feature,<groups>,composition,formula
void AppendIdentity(std::string& row, const StudyTableInput& input, const AlignedFeature& aligned) {
  AppendWhole(row, static_cast<long long>(aligned.Number));
  row += ',';
  // The names set how many counts are written, so they must be in the order of Counts and no more
  // than it holds.
  for (std::size_t k = 0; k < input.GroupNames.size(); ++k) {
    AppendWhole(row, aligned.Counts[k]);
    row += ',';
  }
  Hit hit;
  hit.Counts = aligned.Counts;
  std::string name;
  AppendCompositionName(name, hit, input.GroupNames);
  AppendCsvField(row, name);
  row += ',';
  AppendCsvField(row, HillFormulaText(aligned.Formula));
}

// Appends nothing for a missing value. The caller writes the commas, so the column stays in place,
// empty.
void AppendOptional(std::string& row, const std::optional<double>& value, int decimals) {
  if (value) AppendFixed(row, *value, decimals);
}

std::vector<std::string> IdentityHeader(const StudyTableInput& input) {
  std::vector<std::string> header = {"feature"};
  header.insert(header.end(), input.GroupNames.begin(), input.GroupNames.end());
  header.insert(header.end(), {"composition", "formula"});
  return header;
}

}  // namespace

std::string StudyTableText(const StudyTableInput& input) {
  std::vector<std::string> header = {"sample", "group"};
  const std::vector<std::string> identity = IdentityHeader(input);
  header.insert(header.end(), identity.begin(), identity.end());
  header.insert(header.end(), {"ions", "rt_apex", "area", "relative_abundance", "isotope_score",
                               "error_ppm", "source"});
  std::string text = CsvRow(header) + "\r\n";
  const Values values(input);
  const std::vector<AlignedFeature>& features = input.Alignment->Features;
  for (std::size_t run = 0; run < input.Sheet->Samples.size(); ++run) {
    const SheetSample& sample = input.Sheet->Samples[run];
    // Summed in row order, the order the rows are written in, so that the
    // abundances are the same wherever the table is made.
    double total = 0;
    // This pass must take the same rows as the one below, found and filled alike, for the sample's
    // abundances to add up to 100 but for rounding.
    for (const AlignedFeature& aligned : features) {
      if (const RunValue value = values.Of(aligned, run); value.Feature) {
        total += value.Feature->Area;
      }
    }
    for (const AlignedFeature& aligned : features) {
      const RunValue value = values.Of(aligned, run);
      if (!value.Feature) continue;
      const StudyFeature& feature = *value.Feature;
      std::string row;
      AppendCsvField(row, sample.Name);
      row += ',';
      AppendCsvField(row, sample.Group);
      row += ',';
      AppendIdentity(row, input, aligned);
      row += ',';
      std::string ions;
      for (const StudyIon& ion : feature.Ions) {
        if (!ions.empty()) ions += ';';
        ions += input.IonTexts[ion.IonPosition];
      }
      AppendCsvField(row, ions);
      row += ',';
      AppendOptional(row, feature.RtApex, 4);
      row += ',';
      AppendNumber(row, feature.Area);
      row += ',';
      // Areas of 30 and 10 give 75.000 and 25.000. With a total of 0 the field stays empty, which
      // avoids a division by zero.
      if (total > 0) AppendFixed(row, feature.Area / total * 100, 3);
      row += ',';
      if (feature.IsotopeScore) row += ScoreText(*feature.IsotopeScore);
      row += ',';
      AppendOptional(row, feature.ErrorPpm, 3);
      row += ',';
      row += value.Source;
      text += row + "\r\n";
    }
  }
  return text;
}

std::string StudyMatrixText(const StudyTableInput& input) {
  std::vector<std::string> header = IdentityHeader(input);
  header.emplace_back("rt_apex");
  for (const SheetSample& sample : input.Sheet->Samples) header.push_back(sample.Name);
  std::string text = CsvRow(header) + "\r\n";
  const Values values(input);
  for (const AlignedFeature& aligned : input.Alignment->Features) {
    std::string row;
    AppendIdentity(row, input, aligned);
    row += ',';
    AppendOptional(row, aligned.RtApex, 4);
    for (std::size_t run = 0; run < input.Sheet->Samples.size(); ++run) {
      // The comma comes before the test for a value, so a run without one still takes up its
      // column.
      row += ',';
      if (const RunValue value = values.Of(aligned, run); value.Feature) {
        AppendNumber(row, value.Feature->Area);
      }
    }
    text += row + "\r\n";
  }
  return text;
}

}  // namespace kestrin
