/*
 * Words the search's progress for display: one text gives the share of combinations visited, the
 * other the place in a run of many searches.
 */
#include "core/SearchProgress.h"

#include "core/NumberConversions.h"

namespace kestrin {

std::string ProgressText(double visits, double totalCombinations) {
  // Kept as three separate roundings: the texts users see depend on them.
  const double quotient = visits / totalCombinations;
  const double percent = std::floor(quotient * 100);
  return "Combinations" + NumberText(percent) + "% Completed";
}

std::string ProgressCountText(const ProgressCount& count) {
  // Targets keeps this initial wording, so its case below only breaks; Current 3 of Total 12 gives
  // "target 3 of 12".
  const char* unit = "target ";
  switch (count.Unit) {
    case ProgressUnit::Spectra:
      unit = "spectrum ";
      break;
    case ProgressUnit::Targets:
      break;
    case ProgressUnit::Runs:
      unit = "run ";
      break;
  }
  return unit + std::to_string(count.Current) + " of " + std::to_string(count.Total);
}

}  // namespace kestrin
