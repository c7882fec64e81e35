#include "study/StudyFilling.h"

#include "core/SearchProgress.h"
#include "features/FeatureSearch.h"

namespace kestrin {

std::vector<FillTarget> FillTargets(const StudyAlignment& alignment, std::size_t run,
                                    bool runHasTimes) {
  std::vector<FillTarget> targets;
  const RetentionCorrection& correction = alignment.Corrections[run];
  for (const AlignedFeature& aligned : alignment.Features) {
    if (aligned.Found[run]) continue;
    FillTarget& target = targets.emplace_back();
    target.Number = aligned.Number;
    target.Wanted = WantedFeature(aligned.Counts, aligned.Formula, aligned.Ions);
    if (runHasTimes && aligned.RtStart && aligned.RtEnd) {
      target.RtStart = correction.ToOwn(*aligned.RtStart);
      target.RtEnd = correction.ToOwn(*aligned.RtEnd);
    }
  }
  return targets;
}

std::optional<std::vector<StudyFill>> FillRun(const FeatureRequest& request,
                                              const RunSpectra& spectra,
                                              const std::vector<FillTarget>& targets,
                                              SearchProgress& progress) {
  std::vector<StudyFill> fills;
  for (const FillTarget& target : targets) {
    if (progress.StopRequested()) return std::nullopt;
    const std::optional<Feature> measured =
        MeasureFeature(request, spectra, target.Wanted, target.RtStart, target.RtEnd);
    if (measured) fills.push_back({target.Number, StudyFeatureOf(*measured)});
  }
  return fills;
}

}  // namespace kestrin
