#include "isotopes/IsotopeScore.h"

#include <algorithm>
#include <cmath>

#include "core/Tolerance.h"
#include "isotopes/Envelope.h"

namespace kestrin {
namespace {

// The probability that normal noise of IntensitySigma deviates by at least
// |d|: the two-sided tail, 1 for no deviation.
double TailProbability(double deviation) {
  return std::erfc(std::fabs(deviation) / (IntensitySigma * std::sqrt(2.0)));
}

// The observed peaks within a half-width of an m/z, the first of them at
// First among all.
struct PeaksNear {
  std::size_t First = 0;
  std::span<const Peak> Peaks;
};

PeaksNear PeaksAround(std::span<const Peak> observed, double mz, double halfWidth) {
  const auto first =
      std::lower_bound(observed.begin(), observed.end(), mz - halfWidth,
                       [](const Peak& peak, double value) { return peak.Mz < value; });
  // Walked rather than bisected: a window holds a peak or two.
  auto end = first;
  while (end != observed.end() && end->Mz <= mz + halfWidth) ++end;
  return {static_cast<std::size_t>(first - observed.begin()), std::span(first, end)};
}

// The index of the observed peak nearest `mz` within `halfWidth`, or NoPeak.
std::size_t NearestPeak(std::span<const Peak> observed, double mz, double halfWidth) {
  const PeaksNear near = PeaksAround(observed, mz, halfWidth);
  std::size_t nearest = NoPeak;
  double nearestDistance = 0;
  for (std::size_t i = 0; i < near.Peaks.size(); ++i) {
    const double distance = std::fabs(near.Peaks[i].Mz - mz);
    if (nearest == NoPeak || distance < nearestDistance) {
      nearest = near.First + i;
      nearestDistance = distance;
    }
  }
  return nearest;
}

}  // namespace

bool HoldsPeakBelowAnchor(const Envelope& envelope, std::size_t anchor,
                          std::span<const Peak> observed, double targetMz, std::size_t targetPeak,
                          const Tolerance& tolerance) {
  const std::vector<IsotopePeak>& isotopes = envelope.Peaks;
  const double shift = targetMz - isotopes[anchor].Mz;
  for (std::size_t k = 0; k < anchor; ++k) {
    const double mz = isotopes[k].Mz + shift;
    const PeaksNear near = PeaksAround(observed, mz, tolerance.HalfWidth(mz));
    for (std::size_t i = 0; i < near.Peaks.size(); ++i) {
      if (near.First + i != targetPeak && near.Peaks[i].Intensity > 0) return true;
    }
  }
  return false;
}

IsotopeFit FitEnvelope(const Envelope& envelope, std::size_t anchor, std::span<const Peak> observed,
                       std::size_t targetPeak, const Tolerance& tolerance) {
  IsotopeFit fit;
  fit.Score = FitEnvelope(envelope, anchor, observed, targetPeak, tolerance, fit.Matched);
  return fit;
}

double FitEnvelope(const Envelope& envelope, std::size_t anchor, std::span<const Peak> observed,
                   std::size_t targetPeak, const Tolerance& tolerance,
                   std::vector<std::size_t>& matched) {
  const std::vector<IsotopePeak>& isotopes = envelope.Peaks;
  matched.assign(isotopes.size(), NoPeak);
  matched[anchor] = targetPeak;
  const double shift = observed[targetPeak].Mz - isotopes[anchor].Mz;
  const double anchorIntensity = observed[targetPeak].Intensity;
  const double anchorAbundance = isotopes[anchor].Abundance;
  // An isotope that no isotopologue reaches (the first of a very large
  // molecule) cannot be what was observed.
  if (!(anchorAbundance > 0)) return 0;

  double score = 1;
  std::size_t lastCounted = anchor;
  for (std::size_t k = anchor + 1; k < isotopes.size(); ++k) {
    const double predicted = isotopes[k].Abundance / anchorAbundance;
    const double mz = isotopes[k].Mz + shift;
    const std::size_t match = NearestPeak(observed, mz, tolerance.HalfWidth(mz));
    if (predicted >= MissingIsotopeShare) lastCounted = k;
    if (match != NoPeak && match != targetPeak) {
      matched[k] = match;
      score *= TailProbability(observed[match].Intensity / anchorIntensity - predicted);
    } else if (predicted >= MissingIsotopeShare) {
      score *= TailProbability(predicted);
    }
  }

  // The peaks between the isotopes, over the envelope's span (those within
  // the tolerance below the target are on the anchor).
  const double spanTo = isotopes[lastCounted].Mz + shift;
  const double spanEnd = spanTo + tolerance.HalfWidth(spanTo);
  for (std::size_t i = targetPeak + 1; i < observed.size() && observed[i].Mz <= spanEnd; ++i) {
    const bool onAnIsotope =
        std::any_of(isotopes.begin() + static_cast<std::ptrdiff_t>(anchor), isotopes.end(),
                    [&](const IsotopePeak& isotope) {
                      const double mz = isotope.Mz + shift;
                      return std::fabs(observed[i].Mz - mz) <= tolerance.HalfWidth(mz);
                    });
    if (!onAnIsotope) score *= TailProbability(observed[i].Intensity / anchorIntensity);
  }
  return score;
}

}  // namespace kestrin
