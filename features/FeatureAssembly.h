// One composition's ion signals made a feature: its traces, area, summed
// envelope, score and mass error.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/ElementMasses.h"
#include "core/FormState.h"
#include "features/Feature.h"
#include "features/IonSignal.h"

namespace kestrin {

// An ion type's share of a feature: its signal over its own elution.
struct IonPart {
  IonModel Model;
  IonSignal Signal;
};

// A peak a feature's envelope holds, at the isotope position `Position`.
struct Claim {
  std::size_t Peak = 0;  // run-wide (RunView::PeakId)
  double Intensity = 0;
  std::size_t Position = 0;
  int Charge = 0;  // of the ion type it is held as
};

struct AssembledFeature {
  Feature Found;
  std::vector<Claim> Claims;
};

// How a feature's isotope error is taken.
struct IsotopeErrorRule {
  // The feature's own: the summed envelope's leading positions without
  // signal, at most this many.
  int Most = 0;
  // A feature measured as one found elsewhere: this, whatever the signal.
  std::optional<int> Given = std::nullopt;
};

// The feature of the composition's ion parts (at least one, in the run's
// order of ion types), over the spectra from the first part's start to the
// last one's end; each ion's trace is 0 outside its own part. Nothing when
// the isotope error would be more than the rule allows, or when no
// position from the isotope error on holds any peak. Rank 1, signal 0,
// same formula 0.
std::optional<AssembledFeature> AssembleFeature(const RunView& run,
                                                const std::array<std::int16_t, MaxGroups>& counts,
                                                const ElementFormula& formula,
                                                const std::vector<IonPart>& parts,
                                                const IsotopeErrorRule& rule);

}  // namespace kestrin
