#include "annotation/CompositionName.h"

#include <charconv>
#include <cstddef>

#include "core/HitList.h"

namespace kestrin {

void AppendCompositionName(std::string& text, const Hit& hit,
                           const std::vector<std::string>& groupNames) {
  for (std::size_t k = 0; k < groupNames.size(); ++k) {
    if (hit.Counts[k] <= 0) continue;
    text += groupNames[k];
    char count[8];
    text.append(count, std::to_chars(count, count + sizeof count, hit.Counts[k]).ptr);
  }
}

}  // namespace kestrin
