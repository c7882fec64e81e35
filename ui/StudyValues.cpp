#include "ui/StudyValues.h"

#include <algorithm>

#include "annotation/CompositionName.h"
#include "core/HitList.h"
#include "files/SampleSheet.h"
#include "study/StudyTables.h"

namespace kestrin {
namespace {

// The area of aligned feature `aligned` in run `run`: found there, or
// filled (a run's fills are in increasing number), or nothing.
std::optional<double> AreaIn(const StudyTableInput& input, const AlignedFeature& aligned,
                             std::size_t run) {
  if (aligned.Found[run]) return (*input.Runs)[run].Features[*aligned.Found[run]].Area;
  const std::vector<StudyFill>& fills = (*input.Fills)[run];
  const auto at = std::lower_bound(
      fills.begin(), fills.end(), aligned.Number,
      [](const StudyFill& fill, std::size_t number) { return fill.Number < number; });
  if (at != fills.end() && at->Number == aligned.Number) return at->Measured.Area;
  return std::nullopt;
}

}  // namespace

std::vector<std::string> StudyGroups(const StudyValues& values) {
  std::vector<std::string> groups;
  for (const StudySample& sample : values.Samples) {
    if (std::find(groups.begin(), groups.end(), sample.Group) == groups.end()) {
      groups.push_back(sample.Group);
    }
  }
  return groups;
}

StudyValues MakeStudyValues(const StudyTableInput& input) {
  StudyValues values;
  for (const SheetSample& sample : input.Sheet->Samples) {
    values.Samples.push_back({sample.Name, sample.Group});
  }
  const std::size_t runs = values.Samples.size();
  for (const AlignedFeature& aligned : input.Alignment->Features) {
    StudyGlycan& glycan = values.Glycans.emplace_back();
    glycan.Number = aligned.Number;
    Hit hit;
    hit.Counts = aligned.Counts;
    AppendCompositionName(glycan.Composition, hit, input.GroupNames);
    glycan.RtApex = aligned.RtApex;
    for (std::size_t run = 0; run < runs; ++run) {
      glycan.Areas.push_back(AreaIn(input, aligned, run));
    }
    glycan.RelativeAbundances.resize(runs);
  }
  for (std::size_t run = 0; run < runs; ++run) {
    // Summed in the features' order, as the study table sums a sample's
    // rows, so that the bars show the abundances the table holds.
    double total = 0;
    for (const StudyGlycan& glycan : values.Glycans) total += glycan.Areas[run].value_or(0);
    if (!(total > 0)) continue;
    for (StudyGlycan& glycan : values.Glycans) {
      if (glycan.Areas[run]) glycan.RelativeAbundances[run] = *glycan.Areas[run] / total * 100;
    }
  }
  return values;
}

}  // namespace kestrin
