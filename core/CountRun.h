// The counts of one row whose blocks of combinations may hold a hit.
#pragma once

#include <utility>

namespace kestrin {

// The first count in [first, end) where `holds` is true, or `end`; `holds`
// is false and then true along the counts.
template <typename Predicate>
int FirstWhere(int first, int end, Predicate holds) {
  while (first < end) {
    const int middle = first + (end - first) / 2;
    if (holds(middle)) {
      end = middle;
    } else {
      first = middle + 1;
    }
  }
  return first;
}

// With the earlier rows fixed, the bounds of the blocks under a row's counts
// 0..maxCount are monotone in the count (growing for a mass of 0 or more,
// shrinking for a negative one), so the blocks wholly below the range form
// one run at one end and those wholly above it one run at the other. The
// counts between them, {first, last} (empty when first > last), are the
// only ones whose blocks may hold a hit. `below(count)` and `above(count)`
// say whether that count's block lies wholly below or above the range.
template <typename Below, typename Above>
std::pair<int, int> CountsBetween(double mass, int maxCount, Below below, Above above) {
  const int end = maxCount + 1;
  if (mass >= 0) {
    const int first = FirstWhere(0, end, [&](int count) { return !below(count); });
    return {first, FirstWhere(first, end, above) - 1};
  }
  const int first = FirstWhere(0, end, [&](int count) { return !above(count); });
  return {first, FirstWhere(first, end, below) - 1};
}

}  // namespace kestrin
