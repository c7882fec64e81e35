// A run's peaks as a feature search reads them: the run's error taken off
// every m/z, each peak known by one number over the whole run.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "core/Peak.h"
#include "features/Feature.h"

namespace kestrin {

class RunView {
 public:
  // `run` must outlive the view. `massOffsetPpm`: the run's error, taken
  // off each observed m/z as m / (1 + offset 10^-6); with 0 the view reads
  // the run's own peaks, without a copy.
  RunView(const RunSpectra& run, double massOffsetPpm);

  std::size_t Count() const { return m_spectra.size(); }
  std::span<const Peak> Peaks(std::size_t spectrum) const { return m_spectra[spectrum]; }
  // The run-wide number of the spectrum's peak at `index`.
  std::size_t PeakId(std::size_t spectrum, std::size_t index) const {
    return m_firstId[spectrum] + index;
  }
  std::size_t PeakCount() const { return m_firstId.back(); }
  // The peak of run-wide number `id`, of that spectrum.
  const Peak& PeakOf(std::size_t spectrum, std::size_t id) const {
    return m_spectra[spectrum][id - m_firstId[spectrum]];
  }
  // Minutes, or nothing for a run without times.
  std::optional<double> Minutes(std::size_t spectrum) const;
  bool HasTimes() const { return m_hasTimes; }
  // Where areas integrate over: the minutes of each spectrum, or its index
  // for a run without times, so that a trapezoid is one spectrum wide.
  double Abscissa(std::size_t spectrum) const;

 private:
  const RunSpectra& m_run;
  std::vector<Peak> m_corrected;  // with an offset: every peak, spectrum after spectrum
  std::vector<std::span<const Peak>> m_spectra;
  std::vector<std::size_t> m_firstId;  // one more than the spectra: the total last
  bool m_hasTimes = false;
};

}  // namespace kestrin
