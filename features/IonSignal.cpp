/*
 * Prepares an ion's isotope pattern for searching and reads its intensities out of a range of
 * spectra. ModelOf cuts a computed envelope down to the positions worth looking for and marks its
 * two tallest. ReadIonSignal takes such a model and fills a grid of spectra by positions with the
 * nearest peak within tolerance, keeping both its intensity and its id.
 */
#include "features/IonSignal.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "features/RunView.h"
#include "isotopes/Envelope.h"

namespace kestrin {

std::optional<IonModel> ModelOf(const Envelope& envelope, std::size_t ionPosition, int charge) {
  double tallest = 0;
  std::size_t tallestAt = 0;
  const std::size_t positions = std::min(envelope.Peaks.size(), IonModelPositions);
  for (std::size_t p = 0; p < positions; ++p) {
    if (envelope.Peaks[p].Abundance > tallest) {
      tallest = envelope.Peaks[p].Abundance;
      tallestAt = p;
    }
  }
  if (tallest <= 0 || charge == 0 || std::abs(charge) > IonModelCharges) return std::nullopt;
  // Only the tail is cut: a weak position between strong ones stays, so indexes still match the
  // envelope's. If the share were 0.05, abundances 10, 100, 3, 20, 1 would give an end of 4.
  std::size_t end = 0;
  for (std::size_t p = 0; p < positions; ++p) {
    if (envelope.Peaks[p].Abundance >= CountedIsotopeShare * tallest) end = p + 1;
  }
  IonModel model;
  model.IonPosition = ionPosition;
  model.Charge = charge;
  model.Tallest = tallestAt;
  // Second equal to Tallest means that no other position has been found yet, and it stays so for a
  // model of one position.
  model.Second = tallestAt;
  for (std::size_t p = 0; p < end; ++p) {
    if (p == tallestAt) continue;
    if (model.Second == tallestAt ||
        envelope.Peaks[p].Abundance > envelope.Peaks[model.Second].Abundance) {
      model.Second = p;
    }
  }
  for (std::size_t p = 0; p < end; ++p) {
    model.Mz.push_back(envelope.Peaks[p].Mz);
    model.Abundance.push_back(envelope.Peaks[p].Abundance);
  }
  return model;
}

IonSignal ReadIonSignal(const RunView& run, const IonModel& model, const Tolerance& tolerance,
                        std::size_t first, std::size_t last) {
  IonSignal signal;
  signal.First = first;
  signal.Last = last;
  signal.Positions = model.Mz.size();
  // Both ends are included, so `first` must not exceed `last`, or the unsigned difference wraps
  // around.
  const std::size_t cells = (last - first + 1) * signal.Positions;
  signal.Intensity.assign(cells, 0);
  signal.Peak.assign(cells, NoSignalPeak);
  std::vector<double> halfWidths;
  for (const double mz : model.Mz) halfWidths.push_back(tolerance.HalfWidth(mz));
  std::vector<std::size_t> counted;
  // Positions below the share are not searched; their cells keep intensity 0 and NoSignalPeak.
  for (std::size_t p = 0; p < signal.Positions; ++p) {
    if (model.Abundance[p] >= CountedIsotopeShare * model.Abundance[model.Tallest]) {
      counted.push_back(p);
    }
  }
  for (std::size_t s = first; s <= last; ++s) {
    const auto peaks = run.Peaks(s);
    // The positions rise by a spacing over the charge, a peak or two of a
    // spectrum apart: one search for the first, then a walk.
    auto from = peaks.begin();
    // The search runs once per spectrum, and `from` then only moves forward. That needs peaks in
    // increasing m/z and window starts that rise with the position.
    bool searched = false;
    for (const std::size_t p : counted) {
      const double low = model.Mz[p] - halfWidths[p];
      if (!searched) {
        from = std::lower_bound(peaks.begin(), peaks.end(), low,
                                [](const Peak& peak, double mz) { return peak.Mz < mz; });
        searched = true;
      }
      while (from != peaks.end() && from->Mz < low) ++from;
      std::optional<std::size_t> nearest;
      double distance = 0;
      // A separate iterator leaves `from` at the window's start, so overlapping windows can see
      // the same peaks. At equal distance the peak of lower m/z wins.
      for (auto it = from; it != peaks.end() && it->Mz <= model.Mz[p] + halfWidths[p]; ++it) {
        const double d = std::fabs(it->Mz - model.Mz[p]);
        if (it->Intensity > 0 && (!nearest || d < distance)) {
          nearest = static_cast<std::size_t>(it - peaks.begin());
          distance = d;
        }
      }
      if (!nearest) continue;
      // Cells run spectrum by spectrum: with 4 positions, position 1 of the third spectrum is cell
      // 2 * 4 + 1 = 9.
      const std::size_t cell = (s - first) * signal.Positions + p;
      signal.Intensity[cell] = peaks[*nearest].Intensity;
      signal.Peak[cell] = static_cast<std::uint32_t>(run.PeakId(s, *nearest));
    }
  }
  return signal;
}

}  // namespace kestrin
