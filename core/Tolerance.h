// The window a tolerance makes around a target m/z.
#pragma once

#include <optional>

namespace kestrin {

struct FormState;

// At least one of the two amounts is given, each finite and not negative;
// with both, the wider window applies.
struct Tolerance {
  std::optional<double> Ppm = std::nullopt;
  std::optional<double> Da = std::nullopt;

  // The half-width of the window around `mz`, in m/z units: the Da amount,
  // |mz| * ppm / 10^6, or the larger of the two when both are given.
  double HalfWidth(double mz) const;
};

// Sets the form's range to mz - tol .. mz + tol, as NumberText texts, where
// tol is the tolerance's HalfWidth(mz). The search reads the range back from those texts, as it
// reads a range the user typed.
void SetTargetRange(FormState& state, double mz, const Tolerance& tolerance);

// The ends of the range SetTargetRange sets, as the search reads them back
// from its texts, without the texts.
struct TargetRangeValues {
  double Low = 0;
  double High = 0;
};
TargetRangeValues TargetRangeAround(double mz, const Tolerance& tolerance);

}  // namespace kestrin
