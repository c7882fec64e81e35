// The search over every combination of group counts.
#pragma once

#include "core/HitList.h"

namespace kestrin {

class CalculationHost;
struct SearchSettings;

enum class SearchOutcome {
  Completed,          // every combination was visited
  StoppedAtCapacity,  // stopped right after storing the MaxHits-th hit
};

namespace CombinationSearch {

// Visits every combination of counts of the varied rows (rows 0 to
// VariedCount-1, each from 0 to its maximum; later rows stay 0), as an
// odometer with the last varied row changing fastest. For each, the ratio
// (sum of mass * count over the counted rows, in row order, divided by
// |charge|) is compared with LowValue..HighValue, both ends included, and an
// in-range combination is stored in `hits`. Progress goes to the host: a
// status text at every visit and a Repaint at the cadence of a tenth of
// TotalCombinations.
//
// `settings` must be within CheckSearchLimits; `hits` must be empty.
SearchOutcome Run(const SearchSettings& settings, HitList& hits, CalculationHost& host);

}  // namespace CombinationSearch
}  // namespace kestrin
