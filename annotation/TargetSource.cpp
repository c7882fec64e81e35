/*
 * Turns a peak list or a lone m/z into a single batch that is given out once. IndexPeaks sorts the
 * peaks apart from the targets, which keep their list order and refer to their peaks by index.
 */
#include "annotation/TargetSource.h"

#include <algorithm>
#include <utility>

#include "files/PeakList.h"

namespace kestrin {

ListedTargets::ListedTargets(TargetBatch targets, std::string originColumn,
                             std::string detailColumn)
    : m_targets(std::move(targets)),
      m_originColumn(std::move(originColumn)),
      m_detailColumn(std::move(detailColumn)) {}

bool ListedTargets::NextBatch(TargetBatch& batch, SearchProgress&) {
  if (m_handedOut) return false;
  m_handedOut = true;
  // The batch is moved out, so a second call has nothing left to give and m_handedOut makes it
  // return false.
  batch = std::move(m_targets);
  return true;
}

ListedTargets PeakListTargets(const std::vector<ListedPeak>& peaks) {
  TargetBatch batch;
  batch.Targets.reserve(peaks.size());
  for (const ListedPeak& peak : peaks) {
    batch.Targets.push_back(
        {peak.Mz, std::to_string(peak.LineNumber), peak.Label, peak.LineNumber, peak.Intensity});
  }
  batch.CountedTargets = peaks.size();
  IndexPeaks(batch);
  return ListedTargets(std::move(batch), "line", "label");
}

ListedTargets SingleTarget(double mz) {
  TargetBatch batch;
  batch.Targets.push_back({mz, "", "", 0});
  return ListedTargets(std::move(batch), "line", "label");
}

void IndexPeaks(TargetBatch& batch) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < batch.Targets.size(); ++i) {
    if (batch.Targets[i].Intensity) order.push_back(i);
  }
  // Sorting positions leaves the targets in place: m/z 300, 100, 200, all with intensities, give
  // the order 1, 2, 0, so target 0 gets PeakIndex 2.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return batch.Targets[a].Mz < batch.Targets[b].Mz;
  });
  batch.Peaks.clear();
  batch.Peaks.reserve(order.size());
  for (const std::size_t i : order) {
    batch.Targets[i].PeakIndex = batch.Peaks.size();
    batch.Peaks.push_back({batch.Targets[i].Mz, *batch.Targets[i].Intensity});
  }
}

}  // namespace kestrin
