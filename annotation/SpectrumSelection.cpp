#include "annotation/SpectrumSelection.h"

#include <algorithm>
#include <charconv>
#include <system_error>

namespace kestrin {
namespace {

std::optional<std::size_t> Position(std::string_view digits) {
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (digits.empty() || error != std::errc() || end != digits.data() + digits.size() ||
      value == 0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<std::vector<PositionRange>> ParsePositionList(std::string_view text) {
  std::vector<PositionRange> ranges;
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    const std::size_t dash = item.find('-');
    const auto first = Position(item.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : Position(item.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    ranges.push_back({*first, *last});
    if (comma == std::string_view::npos) return ranges;
    text.remove_prefix(comma + 1);
  }
}

void SortByMz(std::vector<Peak>& peaks) {
  const auto byMz = [](const Peak& a, const Peak& b) { return a.Mz < b.Mz; };
  // Files hold their peaks in m/z order, which a stable sort would keep.
  if (!std::is_sorted(peaks.begin(), peaks.end(), byMz)) {
    std::stable_sort(peaks.begin(), peaks.end(), byMz);
  }
}

std::vector<Peak> KeptPeaks(std::vector<Peak> peaks, const SpectrumSelection& selection) {
  if (selection.MinIntensity) {
    std::erase_if(peaks,
                  [&](const Peak& peak) { return peak.Intensity < *selection.MinIntensity; });
  }
  SortByMz(peaks);
  if (selection.Top && peaks.size() > static_cast<std::size_t>(*selection.Top)) {
    // Stable on the m/z order: of peaks tied in intensity the lower m/z wins.
    std::stable_sort(peaks.begin(), peaks.end(),
                     [](const Peak& a, const Peak& b) { return a.Intensity > b.Intensity; });
    peaks.resize(static_cast<std::size_t>(*selection.Top));
    SortByMz(peaks);
  }
  return peaks;
}

std::vector<std::size_t> ChosenPositions(const SpectrumSelection& selection, std::size_t count) {
  std::vector<std::size_t> positions;
  if (!selection.Scans) {
    for (std::size_t position = 1; position <= count; ++position) positions.push_back(position);
    return positions;
  }
  for (const PositionRange& range : *selection.Scans) {
    for (std::size_t position = range.First; position <= std::min(range.Last, count); ++position) {
      positions.push_back(position);
    }
  }
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  return positions;
}

}  // namespace kestrin
