#include "core/HitList.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace kestrin {

namespace {

void ExchangeSort(HitList& hits) {
  const int n = hits.StoredCount();
  for (int a = 1; a < n; ++a) {
    for (int b = a + 1; b <= n; ++b) {
      if (hits.Slot(b).Ratio < hits.Slot(a).Ratio) std::swap(hits.Slot(a), hits.Slot(b));
    }
  }
}

}  // namespace

void SortHits(HitList& hits) {
  // Each exchange sort's pass leaves the least ratio of the slots from a
  // on in slot a, so with no two ratios equal it leaves them in increasing
  // order, as any sort does: a sort of n log n stands in for it then (a
  // search's list of dozens of hits took the exchange sort's n^2 a twentieth
  // of a run). Equal ratios, whose order the exchange sort decides, and NaN,
  // which no sort may compare, keep it; so do short lists, which it sorts
  // at once.
  constexpr int ShortList = 8;
  const int n = hits.StoredCount();
  if (n <= ShortList) {
    ExchangeSort(hits);
    return;
  }
  thread_local std::vector<Hit> sorted;
  sorted.clear();
  for (int i = 1; i <= n; ++i) {
    if (std::isnan(hits.Slot(i).Ratio)) {
      ExchangeSort(hits);
      return;
    }
    sorted.push_back(hits.Slot(i));
  }
  std::sort(sorted.begin(), sorted.end(),
            [](const Hit& a, const Hit& b) { return a.Ratio < b.Ratio; });
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (!(sorted[i - 1].Ratio < sorted[i].Ratio)) {
      ExchangeSort(hits);
      return;
    }
  }
  for (int i = 1; i <= n; ++i) hits.Slot(i) = sorted[static_cast<std::size_t>(i - 1)];
}

}  // namespace kestrin
