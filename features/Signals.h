// Features that claim the same peaks compete as one signal, ranked; the
// run's mass error from the confident ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Tolerance.h"
#include "features/Feature.h"
#include "features/FeatureAssembly.h"

namespace kestrin {

// A feature whose peaks a better one already holds for this share of its
// intensity or more is an alternative in that one's signal.
inline constexpr double SharedSignalShare = 0.5;

// Confident features, which the run's mass error is the median of: rank 1,
// scoring at least this, over at least ConfidentScans spectra (every
// spectrum of a shorter run).
inline constexpr double ConfidentScore = 0.8;
inline constexpr std::size_t ConfidentScans = 5;
// Fewer confident features than this give no mass error: a median of a
// handful is at the mercy of one wrong composition.
inline constexpr std::size_t MassErrorFeatures = 5;

// Ranks the features into signals. Each is taken in the order of its
// score times exp(-d^2 / 2) of its mass error less `runErrorPpm`, d in
// thirds of the tolerance there (near-isobars a few ppm apart score
// alike: the mass error decides), or of its score alone without
// `runErrorPpm`; ties by more of the first group where the compositions
// differ (compositions of one formula tie exactly):
//  - one that a recognised feature (RecognisedScore) explains otherwise is
//    a shadow of that feature, and left out: when it holds, for at least
//    SharedSignalShare of their intensity, this one's first isotope's peaks
//    as another than its own first isotope or at another isotope error (an
//    M+1 read as a molecule, a molecule read as the M+1 of one a dalton
//    lighter), or, for SharedSignalShare of all this one's intensity, its
//    peaks as an ion of a higher charge (every other peak of a 2- envelope
//    looks like a 1- envelope);
//  - one whose peaks a signal holds for SharedSignalShare of its intensity
//    or more joins it, ranked after its members;
//  - any other is rank 1 of a signal of its own and holds its peaks not
//    yet held.
// Sets each one's Rank (0 for a shadow), Signal (numbered from 1 in the
// order the signals begin) and SameFormula.
class SignalRanking {
 public:
  // `peakCount`: the run's peaks (RunView::PeakCount), each claim's below
  // it.
  explicit SignalRanking(std::size_t peakCount);

  void Rank(std::vector<AssembledFeature>& features, std::optional<double> runErrorPpm,
            const Tolerance& tolerance);

 private:
  // Who holds a peak: a feature, and the claim of it that holds it.
  struct Holder {
    std::int32_t Feature = -1;
    std::uint32_t Claim = 0;
  };
  // By peak; a run's worth, made once for every ranking (first touching a
  // run's worth of memory cost more than the ranking itself).
  std::vector<Holder> m_holders;
};

// The run's error as the signals show it before their ranks can be
// trusted: of the ranked features scoring at least ConfidentScore over
// ConfidentScans spectra, whatever their rank, the error within
// ModalWindowPpm of which the most signals have one, and the median of
// those; nothing with fewer than MassErrorFeatures such signals. Near-isobars
// (SO3 and HPO3 differ by 9.5 mDa) make every signal's alternatives score
// alike, so that the first ranking's winners scatter over the tolerance:
// only the true compositions agree.
std::optional<double> ModalMassError(const std::vector<AssembledFeature>& ranked,
                                     std::size_t spectra);
inline constexpr double ModalWindowPpm = 1.5;

// The median error of the confident features (ranked), or nothing with
// fewer than MassErrorFeatures of them. `spectra`: the run's.
std::optional<RunMassError> EstimateMassError(const std::vector<AssembledFeature>& ranked,
                                              std::size_t spectra);

}  // namespace kestrin
