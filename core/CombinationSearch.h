// The search over every combination of group counts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "core/HitList.h"
#include "core/SearchPlan.h"

namespace kestrin {

class SearchProgress;
struct SearchSettings;

enum class SearchOutcome {
  Completed,          // every combination was visited
  StoppedAtCapacity,  // stopped right after storing the MaxHits-th hit
  Stopped,            // the progress asked the search to stop; its hits mean nothing
};

namespace CombinationSearch {

// Counts every combination of counts of the varied rows (rows 0 to
// VariedCount-1, each from 0 to its maximum; later rows stay 0), in the order
// of an odometer with the last varied row changing fastest. A combination's
// ratio is the sum of mass * count over the counted rows, in row order, one
// rounding per product and per sum, plus AdductMass, divided by |charge|
// (each step rounded once); each combination
// whose ratio lies in LowValue..HighValue, both ends included, and that
// keeps the settings' Rules is stored in `hits`, in that order, and storing
// the MaxHits-th ends the run.
//
// Blocks of combinations that provably hold no hit are counted without being
// looked at one by one, so the cost follows the hits, not the number of
// combinations; the hits, their order and the visit count are those of
// looking at every combination. Progress goes to `progress` as if every
// visit set its status text: at each visit where the cadence of a tenth of
// TotalCombinations repaints (RepaintSchedule), ShowStatus with that visit's
// text and then Repaint(); when the run ends, ShowStatus with the text of
// its last visit, which the status line keeps. Texts that no repaint would
// show are not set. `progress` is called only from the calling thread.
//
// Before its first block of combinations, and then before every 256th
// block it looks at, the search asks progress.StopRequested(); when that is
// true it ends at once with Stopped, leaving the status as the last repaint
// showed it.
//
// `settings` must be within CheckSearchLimits; `hits` must be empty.
SearchOutcome Run(const SearchSettings& settings, HitList& hits, SearchProgress& progress);

// One range of ratios, both ends included.
struct SearchWindow {
  double LowValue = 0;
  double HighValue = 0;
};

// Searches the form of `settings` (its LowValue and HighValue aside) for
// every window at once, in one pass over the combinations: for each window
// exactly the hits and the outcome that Run gives with that window's range,
// each window stopping alone at its MaxHits-th hit. Then, in the order of
// `windows`, calls onWindow(i, outcome, hits) with window i's hits in the
// order found, and returns Completed. Shows no progress, but asks
// progress.StopRequested() as Run does; a pass stopped so calls onWindow
// for no window and returns Stopped. `settings` must be
// within CheckSearchLimits.
SearchOutcome RunWindows(const SearchSettings& settings, const std::vector<SearchWindow>& windows,
                         const std::function<void(std::size_t, SearchOutcome, HitList&)>& onWindow,
                         SearchProgress& progress);

// How Run and RunWindows choose their way (for tests that make every way
// search the same forms), and on how many threads they build their tables.
// Searches stay exact, and the same, with any tuning.
struct SearchTuning {
  // The blocks searched by bounds alone before a plan is chosen; 0 never
  // plans.
  std::uint64_t BlocksBeforePlanning = 2048;
  // Taken instead of the cheapest plan when given; Bounds where its tail
  // sums would be too many.
  std::optional<SearchPlan> Plan;
  // The threads that may build a large table of tail sums, the caller's
  // among them.
  unsigned Threads = 1;
};

SearchOutcome Run(const SearchSettings& settings, HitList& hits, SearchProgress& progress,
                  const SearchTuning& tuning);
SearchOutcome RunWindows(const SearchSettings& settings, const std::vector<SearchWindow>& windows,
                         const std::function<void(std::size_t, SearchOutcome, HitList&)>& onWindow,
                         SearchProgress& progress, const SearchTuning& tuning);

}  // namespace CombinationSearch
}  // namespace kestrin
