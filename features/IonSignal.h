// An ion's isotope positions and the peaks found at them, spectrum by
// spectrum.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/Tolerance.h"
#include "isotopes/IsotopeScore.h"  // MissingIsotopeShare

namespace kestrin {

struct Envelope;
class RunView;

// A predicted isotope counts, observed or missing, when it is at least this
// share of the envelope's tallest: smaller ones drown in a run's noise.
inline constexpr double CountedIsotopeShare = MissingIsotopeShare;

// One ion type of a composition, as its envelope predicts it.
struct IonModel {
  std::size_t IonPosition = 0;
  int Charge = 0;
  // From the monoisotopic peak to the last counted one.
  std::vector<double> Mz;
  std::vector<double> Abundance;
  std::size_t Tallest = 0;  // the position of the most abundant
  // The position of the second most abundant: with the tallest, what shows
  // the ion in a spectrum even when its monoisotopic peak, the tallest of
  // a small molecule, is lost. The tallest again for an envelope of one.
  std::size_t Second = 0;
};

inline constexpr std::uint32_t NoSignalPeak = 0xffffffff;

// Charges of ions a feature search models: at most this far from 0.
inline constexpr int IonModelCharges = 32767;
// Isotope positions a model counts at most.
inline constexpr std::size_t IonModelPositions = 65535;

// The model of `envelope` (in m/z), of a charge within IonModelCharges, its
// first IonModelPositions positions at most; nothing when it has no peak
// of an abundance above 0.
std::optional<IonModel> ModelOf(const Envelope& envelope, std::size_t ionPosition, int charge);

// The peaks at an ion's positions over spectra First to Last.
struct IonSignal {
  std::size_t First = 0;
  std::size_t Last = 0;
  std::size_t Positions = 0;
  // [(s - First) * Positions + p]: the intensity at position p in spectrum
  // s, 0 without a peak, and the peak's run-wide number (RunView::PeakId),
  // NoSignalPeak without.
  std::vector<double> Intensity;
  std::vector<std::uint32_t> Peak;

  double At(std::size_t spectrum, std::size_t position) const {
    return Intensity[(spectrum - First) * Positions + position];
  }
  // Whether the spectrum holds the ion: a peak at its tallest or second
  // tallest position.
  bool Holds(std::size_t spectrum, const IonModel& model) const {
    return At(spectrum, model.Tallest) > 0 || At(spectrum, model.Second) > 0;
  }
  // The intensity at those two positions.
  double AnchorIntensity(std::size_t spectrum, const IonModel& model) const {
    const double tallest = At(spectrum, model.Tallest);
    return model.Second == model.Tallest ? tallest : tallest + At(spectrum, model.Second);
  }
};

// The nearest peak within the tolerance of each position in each spectrum
// from `first` to `last`.
IonSignal ReadIonSignal(const RunView& run, const IonModel& model, const Tolerance& tolerance,
                        std::size_t first, std::size_t last);

}  // namespace kestrin
