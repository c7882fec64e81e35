#include "core/HitList.h"

#include <utility>
#include <vector>

namespace kestrin {

void SortHits(HitList& hits) {
  // The exchanges only ever compare ratios, so they are made on (ratio,
  // slot) pairs, and each hit, with its eight texts, is moved once at the end
  // to where the exchanges left its pair.
  struct Entry {
    double Ratio;
    int Slot;
  };
  const int n = hits.StoredCount();
  std::vector<Entry> entries;
  entries.reserve(static_cast<size_t>(n));
  for (int i = 1; i <= n; ++i) entries.push_back({hits.Slot(i).Ratio, i});
  for (size_t a = 0; a + 1 < entries.size(); ++a) {
    for (size_t b = a + 1; b < entries.size(); ++b) {
      if (entries[b].Ratio < entries[a].Ratio) std::swap(entries[a], entries[b]);
    }
  }
  HitList sorted;
  sorted.Reserve(n);
  for (const Entry& entry : entries) sorted.Store(std::move(hits.Slot(entry.Slot)));
  hits = std::move(sorted);
}

}  // namespace kestrin
