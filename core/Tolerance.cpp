/*
 * Turns a tolerance into a range around a target, either as form texts or directly as numbers.
 */
#include "core/Tolerance.h"

#include <algorithm>
#include <cmath>

#include "core/FormState.h"
#include "core/NumberConversions.h"

namespace kestrin {

double Tolerance::HalfWidth(double mz) const {
  // At m/z 500, 10 ppm gives 0.005; a Da amount of 0.02 would then win.
  const double ppmTol = Ppm ? std::fabs(mz) * *Ppm / 1e6 : 0;
  return Da ? std::max(*Da, ppmTol) : ppmTol;
}

void SetTargetRange(FormState& state, double mz, const Tolerance& tolerance) {
  const double tol = tolerance.HalfWidth(mz);
  state.LowMass = NumberText(mz - tol);
  state.HighMass = NumberText(mz + tol);
}

// Must keep the same arithmetic as SetTargetRange, or the two ranges drift apart.
TargetRangeValues TargetRangeAround(double mz, const Tolerance& tolerance) {
  const double tol = tolerance.HalfWidth(mz);
  return {NumberTextValue(mz - tol), NumberTextValue(mz + tol)};
}

}  // namespace kestrin
