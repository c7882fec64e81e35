#include "annotation/SpectrumTargets.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include "annotation/SpectrumSource.h"
#include "core/SearchProgress.h"
#include "files/FileError.h"

namespace kestrin {
namespace {

void CheckFinite(const std::vector<Peak>& peaks, const SpectrumSource& spectra,
                 const std::string& nativeId) {
  for (const Peak& peak : peaks) {
    if (!std::isfinite(peak.Mz) || !std::isfinite(peak.Intensity)) {
      throw FileError(
          FileError::Kind::Layout, spectra.Name(),
          "spectrum " + nativeId + ": a peak's m/z or intensity is not a finite number");
    }
  }
}

}  // namespace

std::string IntensityText(double intensity) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, intensity).ptr;
  return std::string(buffer, end);
}

SpectrumTargets::SpectrumTargets(SpectrumSource& spectra, SpectrumSelection selection)
    : m_spectra(spectra),
      m_selection(std::move(selection)),
      m_positions(ChosenPositions(m_selection, spectra.Count())) {
  for (const std::size_t position : m_positions) {
    const SpectrumHeader header = m_spectra.Header(position);
    if (header.MsLevel != m_selection.MsLevel) continue;
    if (header.RetentionTime) m_times = RetentionTimes::Given;
    break;
  }
}

bool SpectrumTargets::NextBatch(TargetBatch& batch, SearchProgress& progress) {
  while (m_next < m_positions.size()) {
    const std::size_t position = m_positions[m_next++];
    const SpectrumHeader header = m_spectra.Header(position);
    if (header.MsLevel != m_selection.MsLevel) continue;
    m_anySpectrum = true;
    progress.ShowCount({ProgressUnit::Spectra, position, m_spectra.Count()});

    std::vector<Peak> read = m_spectra.Peaks(position);
    CheckFinite(read, m_spectra, header.NativeId);
    m_anyPeakRead = m_anyPeakRead || !read.empty();
    SortByMz(read);
    const std::vector<Peak> kept = KeptPeaks(read, m_selection);
    m_anyPeakKept = m_anyPeakKept || !kept.empty();
    batch.Targets.clear();
    batch.Targets.reserve(kept.size());
    batch.Peaks.clear();
    batch.Peaks.reserve(read.size());
    for (const Peak& peak : read) batch.Peaks.push_back({peak.Mz, peak.Intensity});
    // Each kept peak's place among the peaks: the first unused one equal to
    // it (--top may reorder peaks of equal m/z). Both lists are in m/z
    // order, so the first peak of its m/z only moves on.
    std::vector<bool> used(read.size(), false);
    auto ofItsMz = read.begin();
    for (const Peak& peak : kept) {
      while (ofItsMz->Mz < peak.Mz) ++ofItsMz;
      auto place = ofItsMz;
      while (*place != peak || used[static_cast<std::size_t>(place - read.begin())]) ++place;
      const auto index = static_cast<std::size_t>(place - read.begin());
      used[index] = true;
      // Its detail, the intensity's text, is left to CompleteTargets: the
      // shortest text of a number was a fourth of reading a spectrum.
      batch.Targets.push_back(
          {peak.Mz, header.NativeId, "", 0, peak.Intensity, index, header.RetentionTime});
    }
    return true;
  }
  return false;
}

void SpectrumTargets::CompleteTargets(std::span<Target> targets) const {
  for (Target& target : targets) target.Detail = IntensityText(*target.Intensity);
}

void SpectrumTargets::CheckSomethingSearched() const {
  const std::string level = "MS level " + std::to_string(m_selection.MsLevel);
  if (!m_anySpectrum) {
    throw FileError(FileError::Kind::Layout, m_spectra.Name(),
                    "it holds no spectrum of " + level +
                        (m_selection.Scans ? " at the positions --scans gives" : ""));
  }
  if (!m_anyPeakRead) {
    throw FileError(FileError::Kind::Layout, m_spectra.Name(),
                    "the spectra of " + level + " hold no peak");
  }
  if (!m_anyPeakKept) {
    throw FileError(FileError::Kind::Layout, m_spectra.Name(),
                    "no peak of the spectra of " + level + " has an intensity of at least " +
                        IntensityText(*m_selection.MinIntensity));
  }
}

}  // namespace kestrin
