// How well the peaks around a target fit a candidate ion's envelope.
#pragma once

#include <cstddef>
#include <limits>
#include <span>
#include <vector>

#include "core/Peak.h"

namespace kestrin {

struct Envelope;
struct Tolerance;

// A predicted isotope that counts as missing when it is not observed: at
// least this share of the anchor isotope's height.
inline constexpr double MissingIsotopeShare = 0.02;
// The standard deviation, in relative intensity, of the noise the score
// forgives.
inline constexpr double IntensitySigma = 0.4;

inline constexpr std::size_t NoPeak = std::numeric_limits<std::size_t>::max();

struct IsotopeFit {
  // From 0 to 1: the product of erfc(|d| / (IntensitySigma * sqrt 2)) over
  // the deviations d below.
  double Score = 0;
  // For each isotope of the envelope, the index of the observed peak
  // matched to it, or NoPeak; the anchor's is the target's own peak.
  std::vector<std::size_t> Matched;
};

// Fits `envelope` (in m/z) to the observed peaks (in increasing m/z) with
// its `anchor`-th isotope on the target, the peak at `targetPeak`, whose
// intensity is above 0. The envelope is shifted by the target's own error,
// so that its anchor sits on the target's m/z; intensities are taken
// relative to the anchor's, observed and predicted alike. An anchor of
// abundance 0 scores 0. Isotopes below
// the anchor are neither matched nor held against the fit. For each
// isotope above it:
//  - the observed peak nearest its shifted m/z within `tolerance` matches
//    it, and d is the difference of their relative intensities;
//  - with none, an isotope of at least MissingIsotopeShare is missing, and
//    d is its relative height;
// and every other observed peak from the anchor to the last isotope of at
// least MissingIsotopeShare (each end widened by the tolerance) that lies
// within the tolerance of no isotope falls between them, and d is its
// relative intensity: such peaks are the signature of a higher charge.
IsotopeFit FitEnvelope(const Envelope& envelope, std::size_t anchor, std::span<const Peak> observed,
                       std::size_t targetPeak, const Tolerance& tolerance);

// The same fit, its matches written into `matched` (whose memory a caller
// fitting many candidates reuses); returns the score.
double FitEnvelope(const Envelope& envelope, std::size_t anchor, std::span<const Peak> observed,
                   std::size_t targetPeak, const Tolerance& tolerance,
                   std::vector<std::size_t>& matched);

// Whether an observed peak (in increasing m/z) other than the target's own,
// at `targetPeak` (NoPeak for a target without one), lies within
// `tolerance` of one of the envelope's isotopes below its `anchor`-th, the
// envelope shifted as FitEnvelope shifts it, so that its anchor sits on
// `targetMz`. Peaks of intensity 0 (a profile's baseline) are no peaks. A
// target read as the anchor-th isotope of a molecule is that molecule's
// monoisotopic peak only when this is false: otherwise the peak below is
// the envelope's own, and the target one of its isotope peaks.
bool HoldsPeakBelowAnchor(const Envelope& envelope, std::size_t anchor,
                          std::span<const Peak> observed, double targetMz, std::size_t targetPeak,
                          const Tolerance& tolerance);

}  // namespace kestrin
