/*
 * Both overloads append straight into the caller's string, and the one taking a hit only passes
 * its counts on.
 */
#include "annotation/CompositionName.h"

#include <charconv>
#include <cstddef>

#include "core/HitList.h"

namespace kestrin {

void AppendCompositionName(std::string& text, const std::array<std::int16_t, MaxGroups>& counts,
                           const std::vector<std::string>& groupNames) {
  for (std::size_t k = 0; k < groupNames.size(); ++k) {
    if (counts[k] <= 0) continue;
    text += groupNames[k];
    // A count here is 1 to 32767, at most five digits, so the conversion always fits; it writes no
    // terminator, hence the end pointer.
    char count[8];
    text.append(count, std::to_chars(count, count + sizeof count, counts[k]).ptr);
  }
}

void AppendCompositionName(std::string& text, const Hit& hit,
                           const std::vector<std::string>& groupNames) {
  AppendCompositionName(text, hit.Counts, groupNames);
}

}  // namespace kestrin
