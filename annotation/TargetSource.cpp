#include "annotation/TargetSource.h"

#include <utility>

#include "files/PeakList.h"

namespace kestrin {

ListedTargets::ListedTargets(std::vector<Target> targets, std::string originColumn,
                             std::string detailColumn)
    : m_targets(std::move(targets)),
      m_originColumn(std::move(originColumn)),
      m_detailColumn(std::move(detailColumn)) {}

bool ListedTargets::NextBatch(std::vector<Target>& batch, SearchProgress&) {
  if (m_handedOut) return false;
  m_handedOut = true;
  batch = std::move(m_targets);
  return true;
}

ListedTargets PeakListTargets(const std::vector<Peak>& peaks) {
  std::vector<Target> targets;
  targets.reserve(peaks.size());
  const std::string count = std::to_string(peaks.size());
  for (std::size_t i = 0; i < peaks.size(); ++i) {
    const Peak& peak = peaks[i];
    targets.push_back({peak.Mz, std::to_string(peak.LineNumber), peak.Label, peak.LineNumber,
                       "target " + std::to_string(i + 1) + " of " + count});
  }
  return ListedTargets(std::move(targets), "line", "label");
}

ListedTargets SingleTarget(double mz) {
  return ListedTargets({Target{mz, "", "", 0, ""}}, "line", "label");
}

}  // namespace kestrin
