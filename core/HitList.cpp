#include "core/HitList.h"

#include <utility>

namespace kestrin {

void SortHits(HitList& hits) {
  const int n = hits.StoredCount();
  for (int a = 1; a < n; ++a) {
    for (int b = a + 1; b <= n; ++b) {
      if (hits.Slot(b).Ratio < hits.Slot(a).Ratio) std::swap(hits.Slot(a), hits.Slot(b));
    }
  }
}

}  // namespace kestrin
