/*
 * Turns an intensity profile into elution spans in two stages. FindElutions averages each spectrum
 * with its neighbours, gathers runs of holding spectra across short gaps, and passes each run with
 * enough of them to CutAtValleys, which splits it recursively and appends the final spans. Valleys
 * are judged on the averaged profile, while each apex comes from the raw one. Spans include both
 * ends, and their indices refer to the whole profile, also inside the recursion.
 */
#include "features/Elutions.h"

#include <algorithm>

#include "features/MassTraces.h"

namespace kestrin {
namespace {

std::size_t HoldingCount(const std::vector<bool>& holds, std::size_t first, std::size_t last) {
  return static_cast<std::size_t>(std::count(holds.begin() + static_cast<std::ptrdiff_t>(first),
                                             holds.begin() + static_cast<std::ptrdiff_t>(last) + 1,
                                             true));
}

std::size_t ApexOf(const std::vector<double>& intensity, std::size_t first, std::size_t last) {
  std::size_t apex = first;
  for (std::size_t s = first; s <= last; ++s) {
    // Strict, so of equal intensities the earliest spectrum is the apex.
    if (intensity[s] > intensity[apex]) apex = s;
  }
  return apex;
}

// Cuts first..last at its deepest valley while one is deep enough, into
// `out`, in order.
void CutAtValleys(const std::vector<double>& intensity, const std::vector<double>& smooth,
                  const std::vector<bool>& holds, std::size_t minScans, std::size_t first,
                  std::size_t last, std::vector<ElutionSpan>& out) {
  // leftMax[i]: the highest from first to i; rightMax likewise from the end.
  const std::size_t length = last - first + 1;
  std::vector<double> leftMax(length);
  std::vector<double> rightMax(length);
  for (std::size_t i = 0; i < length; ++i) {
    leftMax[i] = std::max(i > 0 ? leftMax[i - 1] : 0.0, smooth[first + i]);
  }
  for (std::size_t i = length; i-- > 0;) {
    rightMax[i] = std::max(i + 1 < length ? rightMax[i + 1] : 0.0, smooth[first + i]);
  }
  std::size_t cut = 0;
  double deepest = ValleyShare;
  // The end spectra are no candidates, so both sides of a cut have at least one spectrum and a cut
  // of 0 can mean none was found.
  for (std::size_t i = 1; i + 1 < length; ++i) {
    const double lower = std::min(leftMax[i], rightMax[i]);
    // With maxima 100 and 40, a valley of 15 has depth 0.375 and may cut; with 100 and 4, the
    // lower side is under 5 and counts as tail. The zero test also keeps the division below
    // defined.
    if (lower <= 0 || lower < TailShare * std::max(leftMax[i], rightMax[i])) continue;
    const double depth = smooth[first + i] / lower;
    if (depth > deepest) continue;
    // Each side keeps an elution of its own.
    if (HoldingCount(holds, first, first + i - 1) < minScans ||
        HoldingCount(holds, first + i + 1, last) < minScans) {
      continue;
    }
    // The second test admits a first valley of exactly ValleyShare; of equal depths the earliest
    // stays.
    if (depth < deepest || cut == 0) {
      deepest = depth;
      cut = i;
    }
  }
  if (cut == 0) {
    out.push_back({first, last, ApexOf(intensity, first, last)});
    return;
  }
  // The valley's spectrum goes to neither side: it is where they meet.
  CutAtValleys(intensity, smooth, holds, minScans, first, first + cut - 1, out);
  CutAtValleys(intensity, smooth, holds, minScans, first + cut + 1, last, out);
}

}  // namespace

std::vector<ElutionSpan> FindElutions(const std::vector<double>& intensity,
                                      const std::vector<bool>& holds, std::size_t minScans) {
  const std::size_t count = intensity.size();
  std::vector<double> smooth(count);
  for (std::size_t s = 0; s < count; ++s) {
    const std::size_t from = s > 0 ? s - 1 : s;
    const std::size_t to = s + 1 < count ? s + 1 : s;
    double sum = 0;
    for (std::size_t t = from; t <= to; ++t) sum += intensity[t];
    smooth[s] = sum / static_cast<double>(to - from + 1);
  }
  std::vector<ElutionSpan> elutions;
  std::size_t s = 0;
  while (s < count) {
    if (!holds[s]) {
      ++s;
      continue;
    }
    const std::size_t first = s;
    std::size_t last = s;
    std::size_t missing = 0;
    for (++s; s < count && missing <= TraceGap; ++s) {
      if (holds[s]) {
        last = s;
        missing = 0;
      } else {
        ++missing;
      }
    }
    // Steps back to just after the last holding spectrum, since the scan ran on into the gap.
    s = last + 1;
    if (HoldingCount(holds, first, last) < minScans) continue;
    CutAtValleys(intensity, smooth, holds, minScans, first, last, elutions);
  }
  return elutions;
}

}  // namespace kestrin
