// An ion's signal over retention time cut into elutions.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrin {

// Spectra First to Last (indices into the profile), Apex the most intense.
struct ElutionSpan {
  std::size_t First = 0;
  std::size_t Last = 0;
  std::size_t Apex = 0;
};

// A valley this deep or deeper, against the lower of the maxima on its two
// sides, parts two elutions: isomers that elute apart.
inline constexpr double ValleyShare = 0.5;
// A side whose maximum is below this share of the other's is the other's
// tail, with noise in it, not a second elution.
inline constexpr double TailShare = 0.05;

// The elutions of a profile: `intensity` spectrum by spectrum and `holds`,
// whether a spectrum holds the signal. An elution runs over spectra that
// hold it, through at most TraceGap in a row that do not, and is cut again
// at each deep valley (ValleyShare, on the profile smoothed over three
// spectra, each part keeping `minScans` and at least TailShare of the
// other's maximum); an elution of fewer than
// `minScans` spectra that hold it is left out. In order.
std::vector<ElutionSpan> FindElutions(const std::vector<double>& intensity,
                                      const std::vector<bool>& holds, std::size_t minScans);

}  // namespace kestrin
