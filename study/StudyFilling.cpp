/*
 * Lists the aligned features one run did not find, each with what to look for and, where times
 * exist, the window in that run's own time.
 */
#include "study/StudyFilling.h"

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
    // Without both ends the window stays unset, meaning the whole run.
    if (runHasTimes && aligned.RtStart && aligned.RtEnd) {
      target.RtStart = correction.ToOwn(*aligned.RtStart);
      target.RtEnd = correction.ToOwn(*aligned.RtEnd);
    }
  }
  return targets;
}

}  // namespace kestrin
