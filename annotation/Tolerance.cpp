/*
 * Writes a range around an m/z into a form as text.
 */
#include "annotation/Tolerance.h"

#include <algorithm>
#include <cmath>

#include "core/FormState.h"
#include "core/NumberConversions.h"

namespace kestrin {

void SetTargetRange(FormState& state, double mz, const Tolerance& tolerance) {
  // The wider tolerance wins: at m/z 500, 10 ppm is 0.005, so 0.01 Da prevails.
  const double ppmTol = tolerance.Ppm ? std::fabs(mz) * *tolerance.Ppm / 1e6 : 0;
  const double tol = tolerance.Da ? std::max(*tolerance.Da, ppmTol) : ppmTol;
  state.LowMass = NumberText(mz - tol);
  state.HighMass = NumberText(mz + tol);
}

}  // namespace kestrin
