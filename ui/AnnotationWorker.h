// The spectrum window's runs, each on a thread of its own.
#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/SearchProgress.h"
#include "features/Feature.h"
#include "ui/AnnotatedPeaks.h"
#include "ui/SpectrumRun.h"

namespace kestrin {

class SearchProgress;

// A run's features as the window shows them.
struct FoundFeatures {
  RunFeatures Found;
  // Each spectrum the search read, in its order: its position in the file
  // and its minutes, what the features' traces run over.
  std::vector<std::size_t> Positions;
  std::vector<std::optional<double>> Minutes;
};

// Runs one SpectrumRunRequest at a time on its own thread, through the
// engine (Annotate) as kestrin-report runs it, and tells the window what
// happens only through signals, which are queued to its thread: any
// number of Progress and BatchAnnotated, then one Finished. The files are
// opened and read on the worker's thread. Destroying the worker stops its
// run and waits for the thread to end.
class AnnotationWorker : public QObject {
  Q_OBJECT

 public:
  explicit AnnotationWorker(QObject* parent = nullptr);
  ~AnnotationWorker() override;
  AnnotationWorker(const AnnotationWorker&) = delete;
  AnnotationWorker& operator=(const AnnotationWorker&) = delete;

  // Starts the run for the window: its batches, each peak by its best
  // candidate (BatchAnnotated). False, changing nothing, while another run
  // is going (until its Finished has come); so for the other starts. A
  // request with a RequestProblem fails with that message.
  bool Start(SpectrumRunRequest request);
  // Starts the run that writes its table into `csvPath` (bytes) as
  // kestrin-report --csv writes it, as the results come: the file replaced
  // once the run is complete, left as it was when the run stops or fails.
  bool StartExport(SpectrumRunRequest request, std::string csvPath);
  // Starts working out every candidate of the peak at `mz` of the spectrum
  // at `position` (0 for a peak list), each with its predicted envelope: one
  // CandidatesFound when the run finds the peak annotated.
  bool StartCandidates(SpectrumRunRequest request, std::size_t position, double mz);
  // Starts finding the features of the request's spectra file, as
  // kestrin-report --features finds them: its envelopes scored (whatever
  // the request's isotope scoring), and, with Recalibrate, searched again
  // with the run's mass error taken off. One FeaturesFound when it
  // completes.
  bool StartFeatures(SpectrumRunRequest request);
  // Asks the running run to stop: the search asks before each batch and
  // every 256 blocks of combinations, so the run ends within a second
  // (reading one spectrum or scoring one batch is not cut short), with
  // Finished(Stopped). Does nothing when no run is going.
  void Stop();
  bool IsRunning() const { return m_running; }

 signals:
  // Where the run stands: spectrum K of N before each spectrum is read,
  // target K of N as each peak of a list is searched.
  void Progress(const kestrin::ProgressCount& count);
  // Each batch once it is searched (one spectrum, or the peak list), in
  // the file's order, even one without annotated peaks. A stopped run hands
  // over none of the batch it stopped in.
  void BatchAnnotated(const kestrin::AnnotatedBatch& batch);
  // The peak StartCandidates asked for, with all its candidates.
  void CandidatesFound(const kestrin::AnnotatedPeak& peak);
  void FeaturesFound(const kestrin::FoundFeatures& features);
  // The run's end: its outcome, the message when it failed. Batches handed
  // over before a failure stay handed over.
  void Finished(const kestrin::SpectrumRunResult& result);

 private:
  bool Launch(std::function<SpectrumRunResult(SearchProgress&)> run);

  QThread m_thread;
  QObject* m_onThread;  // lives on m_thread: what a run is invoked on
  std::atomic<bool> m_stopRequested = false;
  bool m_running = false;
};

}  // namespace kestrin

Q_DECLARE_METATYPE(kestrin::ProgressCount)
Q_DECLARE_METATYPE(kestrin::FoundFeatures)
