// Runs made in memory of ions eluting as Gaussian profiles, each spectrum
// holding its ions' isotope peaks at their predicted abundances.
#pragma once

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "annotation/SpectrumSelection.h"
#include "core/IonType.h"
#include "features/Feature.h"
#include "isotopes/EnvelopeCache.h"

namespace kestrin::testing {

// One ion of one molecule over the run.
struct ElutingIon {
  std::string Formula;  // the neutral molecule's
  std::string Ion;      // its ion type
  double ApexMinutes = 0;
  double SigmaMinutes = 0.1;
  double Height = 1e6;      // of its tallest isotope at the apex
  double OffsetPpm = 0;     // every m/z this far off
  int DroppedIsotopes = 0;  // the first isotopes left out (a lost monoisotopic peak)
};

// Isotopes below this share of the tallest are left out, as a peak picker
// would (and as features count them: CountedIsotopeShare).
inline constexpr double PickedShare = 0.02;
// Peaks below this intensity are left out: the profiles' tails end.
inline constexpr double PickedIntensity = 1;

// The predicted isotopes of the ion that the run holds: m/z and abundance
// relative to the tallest.
inline std::vector<Peak> PickedEnvelope(const ElutingIon& eluting) {
  const IonType ion = ParseIonType(eluting.Ion);
  ElementFormula formula = ParseFormula(eluting.Formula);
  formula.Add(ion.AdductFormula);
  const Envelope envelope = IonMzEnvelope(formula, ion.Charge, IonMz::OfIonType);
  double tallest = 0;
  for (const IsotopePeak& peak : envelope.Peaks) tallest = std::max(tallest, peak.Abundance);
  std::vector<Peak> peaks;
  for (std::size_t p = static_cast<std::size_t>(eluting.DroppedIsotopes); p < envelope.Peaks.size();
       ++p) {
    const IsotopePeak& peak = envelope.Peaks[p];
    if (peak.Abundance < PickedShare * tallest) continue;
    peaks.push_back({peak.Mz * (1 + eluting.OffsetPpm * 1e-6), peak.Abundance / tallest});
  }
  return peaks;
}

// The Gaussian's height at `minutes`.
inline double ProfileAt(const ElutingIon& ion, double minutes) {
  const double d = (minutes - ion.ApexMinutes) / ion.SigmaMinutes;
  return ion.Height * std::exp(-d * d / 2);
}

// Its area over all time, of every isotope the run holds: what a feature
// integrated over enough spectra approaches.
inline double ProfileArea(const ElutingIon& ion) {
  double shares = 0;
  for (const Peak& peak : PickedEnvelope(ion)) shares += peak.Intensity;
  return ion.Height * shares * ion.SigmaMinutes * std::sqrt(2 * std::numbers::pi);
}

// `spectra` spectra `step` minutes apart from 0, each with the ions' peaks
// of at least PickedIntensity and the `extra` peaks of every spectrum; ions
// of one m/z (isomers) make one peak, as a detector sees them.
inline RunSpectra ElutingRun(std::size_t spectra, double step, const std::vector<ElutingIon>& ions,
                             const std::vector<Peak>& extra = {}) {
  RunSpectra run;
  for (std::size_t s = 0; s < spectra; ++s) {
    RunSpectrum spectrum;
    spectrum.Position = s + 1;
    const double minutes = static_cast<double>(s) * step;
    spectrum.RetentionMinutes = minutes;
    for (const ElutingIon& ion : ions) {
      const double height = ProfileAt(ion, minutes);
      for (const Peak& peak : PickedEnvelope(ion)) {
        if (height * peak.Intensity >= PickedIntensity) {
          spectrum.Peaks.push_back({peak.Mz, height * peak.Intensity});
        }
      }
    }
    spectrum.Peaks.insert(spectrum.Peaks.end(), extra.begin(), extra.end());
    SortByMz(spectrum.Peaks);
    std::vector<Peak> merged;
    for (const Peak& peak : spectrum.Peaks) {
      if (!merged.empty() && merged.back().Mz == peak.Mz) {
        merged.back().Intensity += peak.Intensity;
      } else {
        merged.push_back(peak);
      }
    }
    spectrum.Peaks = std::move(merged);
    run.Spectra.push_back(std::move(spectrum));
  }
  return run;
}

}  // namespace kestrin::testing
