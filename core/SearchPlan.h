// How a search divides its rows between bounds and tail sums,
// chosen from an estimate of the work of each way.
#pragma once

#include <cstdint>
#include <vector>

#include "core/TailSums.h"

namespace kestrin {

struct SearchPlan {
  enum class Way {
    Bounds,      // every row by bounds, the last by bisection
    SortedTail,  // rows 0 .. Split-1 by bounds, then rows Split .. by their sums, grouped
    FoldedTail,  // rows 0 .. Split-1 by bounds, row Split folded into the sums of the
                 // rows after it, grouped by their residue modulo its mass
  };
  Way How = Way::Bounds;
  int Split = 0;
  double Cost = 0;  // the estimated work, in lookups
};

// A range of sums (|charge| times a range of ratios) the search looks for.
struct SumWindow {
  double Low;
  double High;
};

// The most tail sums a search keeps: 8 bytes each, and 16 more while they
// are sorted.
inline constexpr std::uint64_t MaxTailEntries = std::uint64_t{1} << 21;

// The plans worth trying for the counted rows (finite, nonzero-spanning
// sums) and the windows, cheapest first by an estimate from the rows' sum
// distributions (histograms, with each row's counts spread evenly): the
// blocks each way looks at, the tail sums it sorts (at most about
// MaxTailEntries) and the near misses it confirms. `margin` widens the
// windows as the lookups do. The last plan is Bounds, which always works.
// Only speed rests on these estimates: every plan finds the same hits.
std::vector<SearchPlan> RankPlans(const std::vector<TailSums::Row>& rows,
                                  const std::vector<SumWindow>& windows, double margin);

}  // namespace kestrin
