// Which spectra of a source, and which of their peaks, become targets.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "annotation/SpectrumSource.h"

namespace kestrin {

// Spectrum positions First to Last, 1-based, both included.
struct PositionRange {
  std::size_t First;
  std::size_t Last;
};

// Reads a list of spectrum positions such as "1,3-5": positions of 1 or
// more and ranges A-B with A <= B, separated by commas, nothing else.
// Returns nothing when the text is not such a list.
std::optional<std::vector<PositionRange>> ParsePositionList(std::string_view text);

struct SpectrumSelection {
  int MsLevel = 1;                                  // spectra of this MS level
  std::optional<std::vector<PositionRange>> Scans;  // only these positions, when given
  std::optional<double> MinIntensity;               // peaks of at least this intensity
  std::optional<int> Top;                           // then the N (1 or more) most intense of them
};

// The positions of a source of `count` spectra that the selection's Scans
// allow (all of them without Scans), in increasing order, each once.
std::vector<std::size_t> ChosenPositions(const SpectrumSelection& selection, std::size_t count);

// Sorts the peaks by m/z, stably: peaks of equal m/z keep their order.
void SortByMz(std::vector<Peak>& peaks);

// The peaks of one spectrum that become targets, in increasing m/z: those
// of at least the minimum intensity, then the `Top` most intense of them
// (of peaks tied in intensity, those of lower m/z first). Peaks of equal
// m/z keep their order.
std::vector<Peak> KeptPeaks(std::vector<Peak> peaks, const SpectrumSelection& selection);

}  // namespace kestrin
