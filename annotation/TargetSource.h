// Where targets come from: a single m/z, a peak list, the peaks of spectra.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "isotopes/IsotopeScore.h"

namespace kestrin {

class SearchProgress;
struct ListedPeak;

// One m/z to search around, and what the outputs say of it.
struct Target {
  double Mz = 0;
  // The table's first column: the peak's line in its list, the spectrum's
  // native id; empty for a single m/z.
  std::string Origin;
  // The table's third column: the peak's label, or its intensity.
  std::string Detail;
  // The peak's line in its list, for the names of its reports; 0 otherwise.
  int LineNumber = 0;
  // The peak's intensity, when its source gives one.
  std::optional<double> Intensity = std::nullopt;
  // The target's own peak among its batch's Peaks; NoPeak when the batch
  // has none.
  std::size_t PeakIndex = NoPeak;
  // The retention time of the target's spectrum in seconds, when its file
  // gives one; nothing for a peak list and a single m/z.
  std::optional<double> RetentionTime = std::nullopt;
};

// Targets searched together, and the peaks around them.
struct TargetBatch {
  std::vector<Target> Targets;
  // Every peak of the batch's spectrum or list that has an intensity, a
  // target or not, in increasing m/z (peaks of equal m/z in their order):
  // what isotope envelopes are fitted to. Empty when the peaks have no
  // intensities.
  std::vector<Peak> Peaks;
  // Each target is counted as the run's progress when its results are
  // handed over, target K of CountedTargets (K its place in the batch,
  // from 1); 0 when the targets are not counted (a source that reads its
  // batches one by one counts those instead).
  std::size_t CountedTargets = 0;
};

// Whether a source's targets carry the retention times of their spectra.
enum class RetentionTimes {
  None,   // a peak list, a single m/z, spectra whose file gives no times
  Given,  // spectra whose file gives a time: Target::RetentionTime
};

// Hands out its targets batch by batch, in the order the outputs list them.
class TargetSource {
 public:
  virtual ~TargetSource() = default;

  // The names of the table's first and third columns.
  virtual std::string OriginColumn() const = 0;
  virtual std::string DetailColumn() const = 0;
  // Whether its targets carry retention times, known before any batch.
  virtual RetentionTimes TargetTimes() const { return RetentionTimes::None; }
  // Fills `batch` with the next targets, which are searched together (one
  // pass over the combinations serves them), and their peaks; false when
  // none are left. A
  // source that reads its batches one by one counts on `progress`
  // (ShowCount) the one it reads, before reading it. Throws FileError
  // naming the source when it cannot be read.
  virtual bool NextBatch(TargetBatch& batch, SearchProgress& progress) = 0;
  // After the last batch: throws FileError when the source, as selected,
  // held nothing to search (a source that cannot be empty does nothing).
  virtual void CheckSomethingSearched() const {}
  // Whether NextBatch may run on a thread of its own, beside the sinks'
  // calls on another: true for a source that shares nothing with any sink.
  virtual bool ReadsApart() const { return false; }
  // Makes what NextBatch leaves for later of `targets`, part of a batch it
  // filled: texts that need not hold up the reading.
  // A run calls it once on every part of each batch, on the pool's threads,
  // before any sink sees them; it may run on several parts at once.
  virtual void CompleteTargets(std::span<Target>) const {}
};

// A fixed list of targets, handed out as one batch.
class ListedTargets : public TargetSource {
 public:
  ListedTargets(TargetBatch targets, std::string originColumn, std::string detailColumn);

  std::string OriginColumn() const override { return m_originColumn; }
  std::string DetailColumn() const override { return m_detailColumn; }
  bool NextBatch(TargetBatch& batch, SearchProgress& progress) override;

 private:
  TargetBatch m_targets;
  std::string m_originColumn;
  std::string m_detailColumn;
  bool m_handedOut = false;
};

// The peaks of a peak list, in its order, each counted as a target when
// its results come; their origin is the line number, their detail the
// label. The batch's peaks are those with an intensity.
ListedTargets PeakListTargets(const std::vector<ListedPeak>& peaks);

// One m/z, with no origin, no detail and no progress.
ListedTargets SingleTarget(double mz);

// Makes the batch's peaks of its targets that have an intensity, in
// increasing m/z, and points each of those targets at its peak.
void IndexPeaks(TargetBatch& batch);

}  // namespace kestrin
