/*
 * Turns the form's texts into the numbers a calculation uses, and judges forms and hits against
 * them. Deriving accepts whatever the form holds, so CheckSearchLimits has to pass before the
 * settings are fit for a search; it takes the form as well, because the derived maxima are already
 * saturated. Listing is a separate, later test on each hit.
 */
#include "core/SearchSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/NumberConversions.h"

namespace kestrin {

double MaxCountFloor(const std::string& maxCountText) {
  return std::floor(NumericValue(maxCountText));
}

SearchSettings DeriveSearchSettings(const FormState& state) {
  SearchSettings settings;

  settings.GroupCount = MaxGroups;
  // Going downward leaves the lowest zero-mass row as the count, so masses 5, 0, 7 give 1 and the
  // third row is ignored. Row 0 is not tested, which keeps the count at 1 or more.
  for (int k = MaxGroups - 1; k >= 1; --k) {
    if (NumericValue(state.Rows[k].Mass) == 0) settings.GroupCount = k;
  }

  constexpr double lowest = std::numeric_limits<std::int16_t>::min();
  constexpr double highest = std::numeric_limits<std::int16_t>::max();
  for (int k = 0; k < MaxGroups; ++k) {
    // Clamped before the cast, since converting a double outside the 16-bit range is undefined:
    // 40000 becomes 32767.
    const double floored = std::clamp(MaxCountFloor(state.Rows[k].MaxCount), lowest, highest);
    settings.MaxCounts[k] = static_cast<std::int16_t>(floored);
  }

  settings.TotalCombinations = 1;
  for (int k = 0; k < settings.GroupCount; ++k) {
    settings.TotalCombinations *= static_cast<double>(settings.MaxCounts[k]) + 1;
  }

  settings.ChargeValue = NumericValue(state.Charge);
  settings.LowValue = NumericValue(state.LowMass);
  settings.HighValue = NumericValue(state.HighMass);
  for (int k = 0; k < MaxGroups; ++k) {
    settings.MassValues[k] = NumericValue(state.Rows[k].Mass);
    settings.MinCounts[k] = NumericValue(state.Rows[k].MinCount);
  }

  settings.VariedCount = MaxGroups;
  // The same downward scan, but on maxima and over all rows, so the result may lie below or above
  // GroupCount: maxima 3, 2, 0, 4 give 2.
  for (int k = MaxGroups - 1; k >= 1; --k) {
    if (settings.MaxCounts[k] == 0) settings.VariedCount = k;
  }
  return settings;
}

std::vector<std::string> CountedGroupNames(const FormState& state, const SearchSettings& settings) {
  std::vector<std::string> names;
  for (int k = 0; k < settings.GroupCount; ++k) names.push_back(state.Rows[k].Name);
  return names;
}

bool IsListedHit(const Hit& hit, const SearchSettings& settings) {
  if (hit.Ratio == 0) return false;
  for (int k = 0; k < settings.GroupCount; ++k) {
    if (settings.MinCounts[k] > hit.Counts[k]) return false;
  }
  return true;
}

std::optional<std::string> CheckSearchLimits(const FormState& state,
                                             const SearchSettings& settings) {
  if (settings.ChargeValue == 0) {
    return "The Charge is 0 (\"" + state.Charge +
           "\"): the masses are divided by the charge, so it must not be 0.";
  }
  const int usedRows = std::max(settings.GroupCount, settings.VariedCount);
  for (int k = 0; k < usedRows; ++k) {
    // Read from the text again, so that the message shows 40000 and not the saturated 32767.
    const double maximum = MaxCountFloor(state.Rows[k].MaxCount);
    if (maximum < 0 || maximum > LargestMaxCount) {
      const GroupRow& row = state.Rows[k];
      return "The Maximum Number of row " + std::to_string(k + 1) +
             (row.Name.empty() ? "" : " (" + row.Name + ")") + " is" + NumberText(maximum) +
             ": it must lie from 0 to " + std::to_string(LargestMaxCount) + ".";
    }
  }
  return std::nullopt;
}

}  // namespace kestrin
