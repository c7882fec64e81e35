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

// An ion type's share of a feature: its signal over its own elution,
// spectra First to Last of a signal read around it; both belong to the
// caller.
struct IonPart {
  const IonModel* Model = nullptr;
  const IonSignal* Signal = nullptr;
  std::size_t First = 0;
  std::size_t Last = 0;
};

// A peak a feature's envelope holds, at the isotope position `Position`;
// small, since a run's features hold millions.
struct Claim {
  // Run-wide (RunView::PeakId): a run of more peaks than 32 bits count
  // would not be held in memory.
  std::uint32_t Peak = 0;
  float Intensity = 0;  // enough to weigh shares
  std::uint16_t Position = 0;
  std::int16_t Charge = 0;  // of the ion type it is held as (IonModelCharges)
};

struct AssembledFeature {
  Feature Found;
  std::vector<Claim> Claims;
};

// What a feature must show, and how its isotope error is taken.
struct AssemblyRule {
  // The feature's own isotope error: the summed envelope's leading
  // positions without signal, at most this many.
  int Most = 0;
  // A feature measured as one found elsewhere: this isotope error, whatever
  // the signal, and no spectra asked for.
  std::optional<int> Given = std::nullopt;
  // The spectra in which one of its ions holds two of the positions
  // compared at once (MinScansOf the run); an ion of one position counted
  // needs none. Noise meets an ion's positions one at a time, a molecule
  // fills them together.
  std::size_t TogetherScans = 0;
};

// The feature of the composition's ion parts (at least one, in the run's
// order of ion types), over the spectra from the first part's start to the
// last one's end; each ion's trace is 0 outside its own part. Nothing when
// the isotope error would be more than the rule allows, when fewer spectra
// than it asks hold two positions together, or when no position from the
// isotope error on holds any peak. Rank 1, signal 0,
// same formula 0.
std::optional<AssembledFeature> AssembleFeature(const RunView& run,
                                                const std::array<std::int16_t, MaxGroups>& counts,
                                                const ElementFormula& formula,
                                                const std::vector<IonPart>& parts,
                                                const AssemblyRule& rule);

}  // namespace kestrin
