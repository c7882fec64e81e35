// The numbers of one calculation, derived once from the form's texts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/HitList.h"

namespace kestrin {

// The largest maximum count the search can take: a row's counter must also
// hold the maximum + 1 in 16 bits.
inline constexpr int LargestMaxCount = 32766;

struct SearchSettings {
  int GroupCount = 1;  // rows 0 .. GroupCount-1 are the counted groups (1 to 8)
  // Each row's maximum count: the floor of its text's value, saturated to
  // the 16-bit range (CheckSearchLimits rejects saturated values).
  std::array<std::int16_t, MaxGroups> MaxCounts{};
  std::array<double, MaxGroups> MassValues{};
  // Each row's minimum count, the value of its text (it may hold a
  // fraction: 1.5 lists counts of 2 and more).
  std::array<double, MaxGroups> MinCounts{};
  double ChargeValue = 0;
  // A constant added once to a combination's sum after the last row, before
  // the division: its ratio is (s + AdductMass) / |ChargeValue|. The form
  // itself has none; an ion type's adduct mass goes here.
  double AdductMass = 0;
  double LowValue = 0;
  double HighValue = 0;
  // Product of (MaxCounts[k] + 1) over the counted groups, in row order, in
  // double precision: exact below 2^53, rounded at each step beyond.
  double TotalCombinations = 1;
  int VariedCount = 1;  // rows 0 .. VariedCount-1 are varied by the search (1 to 8)
  // The rules every hit keeps (ParseCountRule): a combination that breaks
  // one is not a hit, neither stored nor counted. None when empty; shared,
  // since every target of a run is searched with the same rules.
  std::shared_ptr<const CountRules> Rules;
};

// The floor of the value of a maximum-count text: "2.9" is 2, "-0.5" is -1,
// "" is 0.
double MaxCountFloor(const std::string& maxCountText);

// Derives the settings of a calculation from the form. Checks nothing; see
// CheckSearchLimits.
SearchSettings DeriveSearchSettings(const FormState& state);

// The names of the form's counted groups (rows below settings.GroupCount),
// in row order: what every output calls them.
std::vector<std::string> CountedGroupNames(const FormState& state, const SearchSettings& settings);

// Whether a hit is listed, in the report and every other output: its ratio
// is not 0 and it holds at least the minimum count of every counted group
// (rows below GroupCount).
bool IsListedHit(const Hit& hit, const SearchSettings& settings);

// The limits the calculation relies on, for the rows it uses (those below
// GroupCount, whose maxima make TotalCombinations, and those below
// VariedCount, which the search counts): a charge value other than 0 and
// every maximum from 0 to LargestMaxCount. Returns the message that tells
// the user which field breaks them (the charge first, then rows in order),
// or nothing when the settings are within them.
std::optional<std::string> CheckSearchLimits(const FormState& state,
                                             const SearchSettings& settings);

}  // namespace kestrin
