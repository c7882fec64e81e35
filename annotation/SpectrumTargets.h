// The kept peaks of the chosen spectra of a source, as targets.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "annotation/SpectrumSelection.h"
#include "annotation/TargetSource.h"

namespace kestrin {

class SpectrumSource;

// The shortest text that reads back as the intensity, locale-free.
std::string IntensityText(double intensity);

// The spectra of the selection's MS level at its positions, in file order,
// one batch each: the spectrum's kept peaks (KeptPeaks), each with the
// spectrum's native id as its origin and its intensity as its detail (its
// text made by CompleteTargets), and all its peaks as the batch's peaks.
// Before reading a spectrum, counts it as spectrum K of N (K its position,
// N the number of spectra in the source). The targets carry their
// spectrum's retention time (TargetTimes: Given when the first spectrum of
// the MS level at the selection's positions has one, as a file gives every
// spectrum a time or none). Throws FileError naming the source
// when a spectrum cannot be read or a peak is not a finite number, and,
// after the last batch (CheckSomethingSearched), when no spectrum is of the
// MS level (at the Scans positions), when those spectra hold no peak, or
// when no peak is left after the minimum intensity.
class SpectrumTargets : public TargetSource {
 public:
  // `spectra` must outlive this source.
  SpectrumTargets(SpectrumSource& spectra, SpectrumSelection selection);

  std::string OriginColumn() const override { return "spectrum"; }
  std::string DetailColumn() const override { return "intensity"; }
  RetentionTimes TargetTimes() const override { return m_times; }
  bool NextBatch(TargetBatch& batch, SearchProgress& progress) override;
  void CheckSomethingSearched() const override;
  bool ReadsApart() const override { return true; }
  // The targets' details: the text of each intensity.
  void CompleteTargets(std::span<Target> targets) const override;

 private:
  SpectrumSource& m_spectra;
  SpectrumSelection m_selection;
  std::vector<std::size_t> m_positions;
  RetentionTimes m_times = RetentionTimes::None;
  std::size_t m_next = 0;
  bool m_anySpectrum = false;
  bool m_anyPeakRead = false;
  bool m_anyPeakKept = false;
};

}  // namespace kestrin
