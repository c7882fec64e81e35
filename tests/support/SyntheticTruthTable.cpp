/*
 * Writes the truth of runs and studies as tab-separated rows. AppendTruth makes the columns that
 * both tables share, and the public functions put their own leading columns before them. For a
 * study the header is written once, then the rows of each sample with the run made from that
 * sample's design. Each function builds its rows as one string and then hands it to the stream.
 */
#include "support/SyntheticTruthTable.h"

#include <charconv>
#include <string>

namespace kestrin::testing {
namespace {

// std::to_chars ignores the locale, so the decimal sign is a point even under a decimal-comma
// locale.
void AppendFixed(std::string& text, double value, int decimals) {
  char digits[64];
  text.append(
      digits,
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals).ptr);
}

// Appends nothing for a missing time; the caller's tabs still keep the column in place.
void AppendOptionalMinutes(std::string& text, const std::optional<double>& minutes) {
  if (minutes) AppendFixed(text, *minutes, 4);
}

// Must keep the order in which AppendTruth appends its values. The line end is included, so a
// header is complete once its leading columns are put before it.
constexpr const char* TruthColumns =
    "composition\tformula\tions\tcharges\tapex\tstart\tend\tscans\tarea\theight\trelative_"
    "abundance\tsame_formula\n";

// The columns from composition on, and the line's end.
void AppendTruth(std::string& line, const std::vector<SyntheticGroup>& groups,
                 const SyntheticSpecies& species, const SpeciesTruth& truth) {
  line += truth.Composition;
  line += '\t';
  line += HillFormulaText(truth.Formula);
  line += '\t';
  for (std::size_t k = 0; k < species.Ions.size(); ++k) {
    if (k > 0) line += ';';
    line += species.Ions[k].Ion.Text;
  }
  line += '\t';
  // Runs over the ions in the same order as the loop above, so the nth charge belongs to the nth
  // ion type.
  for (std::size_t k = 0; k < species.Ions.size(); ++k) {
    if (k > 0) line += ';';
    line += std::to_string(species.Ions[k].Ion.Charge);
  }
  line += '\t';
  AppendFixed(line, truth.ApexMinutes, 4);
  line += '\t';
  AppendOptionalMinutes(line, truth.StartMinutes);
  line += '\t';
  AppendOptionalMinutes(line, truth.EndMinutes);
  line += '\t';
  line += std::to_string(truth.Scans);
  line += '\t';
  AppendFixed(line, truth.Area, 1);
  line += '\t';
  AppendFixed(line, truth.Height, 1);
  line += '\t';
  AppendFixed(line, truth.RelativeAbundance, 4);
  line += '\t';
  for (std::size_t k = 0; k < truth.SameFormula.size(); ++k) {
    if (k > 0) line += ';';
    line += CompositionText(groups, truth.SameFormula[k]);
  }
  line += '\n';
}

}  // namespace

void WriteRunTruth(std::ostream& out, const SyntheticRunDesign& design, const SyntheticRun& run) {
  std::string text = std::string("species\t") + TruthColumns;
  for (const SpeciesTruth& truth : run.Truth) {
    text += std::to_string(truth.Species + 1);
    // The truth's index points into the design's species, so the design must be the one the run
    // was made from.
    text += '\t';
    AppendTruth(text, design.Groups, design.Species[truth.Species], truth);
  }
  out << text;
}

void WriteStudyTruthHeader(std::ostream& out) { out << "sample\tgroup\tglycan\t" << TruthColumns; }

void WriteStudyTruthRows(std::ostream& out, const SyntheticSample& sample,
                         const SyntheticRun& run) {
  std::string text;
  for (const SpeciesTruth& truth : run.Truth) {
    text += sample.Name;
    text += '\t';
    text += sample.Group;
    text += '\t';
    // Two steps: the truth's index is a position in the sample's design, and sample.Species turns
    // it into one in the study. If the second of three glycans is absent, Species is {0, 2}, and
    // the truth with index 1 is written as glycan 3.
    text += std::to_string(sample.Species[truth.Species] + 1);
    text += '\t';
    AppendTruth(text, sample.Design.Groups, sample.Design.Species[truth.Species], truth);
  }
  out << text;
}

}  // namespace kestrin::testing
