/*
 * Scores two envelopes by the angle between them, from sums gathered in one pass, so the overall
 * scale of either does not matter.
 */
#include "features/EnvelopeAngle.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kestrin {

double EnvelopeAngleScore(std::span<const double> observed, std::span<const double> predicted) {
  double dot = 0;
  double observedSquares = 0;
  double predictedSquares = 0;
  for (std::size_t p = 0; p < observed.size(); ++p) {
    dot += observed[p] * predicted[p];
    observedSquares += observed[p] * observed[p];
    predictedSquares += predicted[p] * predicted[p];
  }
  if (observedSquares <= 0 || predictedSquares <= 0) return 0;
  // Rounding can take the cosine of proportional envelopes past 1.
  const double cosine = std::clamp(dot / std::sqrt(observedSquares * predictedSquares), -1.0, 1.0);
  // Non-negative intensities keep the angle within a quarter turn; a cosine of 0.5 gives 1 - 2/3,
  // squared about 0.11.
  const double normalised = 1 - 2 * std::acos(cosine) / std::numbers::pi;
  return normalised * normalised;
}

}  // namespace kestrin
