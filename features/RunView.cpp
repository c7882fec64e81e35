/*
 * Numbers a run's peaks by summing the spectra's peak counts and lays one span over each
 * spectrum's peaks. The spans point into the run itself or, with a mass offset, into one array of
 * corrected copies, where the same sums say where each spectrum starts.
 */
#include "features/RunView.h"

namespace kestrin {

RunView::RunView(const RunSpectra& run, double massOffsetPpm) : m_run(run) {
  m_firstId.reserve(run.Spectra.size() + 1);
  m_firstId.push_back(0);
  for (const RunSpectrum& spectrum : run.Spectra) {
    // Spectra of 3, 0 and 2 peaks give 0, 3, 3, 5: an empty spectrum repeats its start.
    m_firstId.push_back(m_firstId.back() + spectrum.Peaks.size());
    if (spectrum.RetentionMinutes) m_hasTimes = true;
  }
  if (massOffsetPpm != 0) {
    // Dividing keeps the order of the peaks: the factor is the same for all.
    const double factor = 1 + massOffsetPpm * 1e-6;
    m_corrected.reserve(m_firstId.back());
    for (const RunSpectrum& spectrum : run.Spectra) {
      for (const Peak& peak : spectrum.Peaks) {
        m_corrected.push_back({peak.Mz / factor, peak.Intensity});
      }
    }
  }
  // Only once m_corrected is full, since the spans point into its storage.
  m_spectra.reserve(run.Spectra.size());
  for (std::size_t s = 0; s < run.Spectra.size(); ++s) {
    if (massOffsetPpm != 0) {
      m_spectra.emplace_back(m_corrected.data() + m_firstId[s], run.Spectra[s].Peaks.size());
    } else {
      m_spectra.emplace_back(run.Spectra[s].Peaks);
    }
  }
}

std::optional<double> RunView::Minutes(std::size_t spectrum) const {
  return m_run.Spectra[spectrum].RetentionMinutes;
}

double RunView::Abscissa(std::size_t spectrum) const {
  const std::optional<double> minutes = Minutes(spectrum);
  return m_hasTimes && minutes ? *minutes : static_cast<double>(spectrum);
}

}  // namespace kestrin
