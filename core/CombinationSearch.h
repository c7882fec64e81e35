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

// Counts every combination of counts of the varied rows (rows 0 to
// VariedCount-1, each from 0 to its maximum; later rows stay 0), in the order
// of an odometer with the last varied row changing fastest. A combination's
// ratio is the sum of mass * count over the counted rows, in row order, one
// rounding per product and per sum, divided by |charge|; each combination
// whose ratio lies in LowValue..HighValue, both ends included, is stored in
// `hits`, in that order, and storing the MaxHits-th ends the run.
//
// Blocks of combinations that provably hold no hit are counted without being
// looked at one by one, so the cost follows the hits, not the number of
// combinations; the hits, their order and the visit count are those of
// looking at every combination. Progress goes to the host as if every visit
// set its status text: at each visit where the cadence of a tenth of
// TotalCombinations repaints (RepaintSchedule), ShowStatus with that visit's
// text and then Repaint(); when the run ends, ShowStatus with the text of
// its last visit, which the status line keeps. Texts that no repaint would
// show are not set. The host is called only from the calling thread.
//
// `settings` must be within CheckSearchLimits; `hits` must be empty.
SearchOutcome Run(const SearchSettings& settings, HitList& hits, CalculationHost& host);

}  // namespace CombinationSearch
}  // namespace kestrin
