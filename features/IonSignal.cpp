#include "features/IonSignal.h"

#include <algorithm>

#include "features/RunView.h"
#include "isotopes/Envelope.h"

namespace kestrin {

std::optional<IonModel> ModelOf(const Envelope& envelope, std::size_t ionPosition, int charge) {
  double tallest = 0;
  std::size_t tallestAt = 0;
  for (std::size_t p = 0; p < envelope.Peaks.size(); ++p) {
    if (envelope.Peaks[p].Abundance > tallest) {
      tallest = envelope.Peaks[p].Abundance;
      tallestAt = p;
    }
  }
  if (tallest <= 0) return std::nullopt;
  std::size_t end = 0;
  for (std::size_t p = 0; p < envelope.Peaks.size(); ++p) {
    if (envelope.Peaks[p].Abundance >= CountedIsotopeShare * tallest) end = p + 1;
  }
  IonModel model;
  model.IonPosition = ionPosition;
  model.Charge = charge;
  model.Tallest = tallestAt;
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
  const std::size_t cells = (last - first + 1) * signal.Positions;
  signal.Intensity.assign(cells, 0);
  signal.Mz.assign(cells, 0);
  signal.Peak.assign(cells, NoPeak);
  std::vector<double> halfWidths;
  for (const double mz : model.Mz) halfWidths.push_back(tolerance.HalfWidth(mz));
  for (std::size_t s = first; s <= last; ++s) {
    const auto peaks = run.Peaks(s);
    for (std::size_t p = 0; p < signal.Positions; ++p) {
      if (model.Abundance[p] < CountedIsotopeShare * model.Abundance[model.Tallest]) continue;
      const std::optional<std::size_t> found = NearestPeak(peaks, model.Mz[p], halfWidths[p]);
      if (!found || peaks[*found].Intensity <= 0) continue;
      const std::size_t cell = (s - first) * signal.Positions + p;
      signal.Intensity[cell] = peaks[*found].Intensity;
      signal.Mz[cell] = peaks[*found].Mz;
      signal.Peak[cell] = run.PeakId(s, *found);
    }
  }
  return signal;
}

}  // namespace kestrin
