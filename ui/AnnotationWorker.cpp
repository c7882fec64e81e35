#include "ui/AnnotationWorker.h"

#include <QMetaObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "annotation/Annotation.h"
#include "annotation/AnnotationJob.h"
#include "annotation/CsvResults.h"
#include "annotation/ResultSink.h"
#include "annotation/SpectrumSource.h"
#include "annotation/SpectrumTargets.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "features/FeatureSearch.h"
#include "files/FileError.h"
#include "files/PeakList.h"
#include "spectra/SpectrumFile.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

using HandOver = std::function<void(AnnotatedBatch)>;

// The spectra file as SpectrumTargets reads it, remembering the spectrum
// whose peaks it read last: the one whose targets are being searched.
class TrackedSpectra : public SpectrumSource {
 public:
  explicit TrackedSpectra(SpectrumSource& file) : m_file(file) {}

  const std::string& Name() const override { return m_file.Name(); }
  std::size_t Count() const override { return m_file.Count(); }
  SpectrumHeader Header(std::size_t position) override {
    m_header = m_file.Header(position);
    m_headerPosition = position;
    return m_header;
  }
  std::vector<Peak> Peaks(std::size_t position) override {
    m_position = position;
    return m_file.Peaks(position);
  }

  std::size_t LastRead() const { return m_position; }
  // The header of the spectrum read last, when it was asked for.
  const SpectrumHeader* LastReadHeader() const {
    return m_headerPosition == m_position ? &m_header : nullptr;
  }

 private:
  SpectrumSource& m_file;
  SpectrumHeader m_header;
  std::size_t m_headerPosition = 0;
  std::size_t m_position = 0;
};

// The run's targets, each batch remembered as it is read, and handed over
// with its annotated peaks once the engine says that every result of it has
// reached the sinks (EndBatch, of the sink after the peaks' sink). The
// engine reads a few batches ahead of the results it hands over, so the
// batches read wait in order.
class HandedOverTargets : public TargetSource, public ResultSink {
 public:
  HandedOverTargets(TargetSource& source, const TrackedSpectra* spectra, AnnotatedPeakSink& sink,
                    HandOver handOver)
      : m_source(source), m_spectra(spectra), m_sink(sink), m_handOver(std::move(handOver)) {}

  std::string OriginColumn() const override { return m_source.OriginColumn(); }
  std::string DetailColumn() const override { return m_source.DetailColumn(); }
  void CheckSomethingSearched() const override { m_source.CheckSomethingSearched(); }
  void CompleteTargets(std::span<Target> targets) const override {
    m_source.CompleteTargets(targets);
  }

  bool NextBatch(TargetBatch& batch, SearchProgress& progress) override {
    if (!m_source.NextBatch(batch, progress)) return false;
    AnnotatedBatch& read = m_read.emplace_back();
    if (m_spectra != nullptr) {
      read.SpectrumPosition = m_spectra->LastRead();
      if (const SpectrumHeader* header = m_spectra->LastReadHeader()) {
        read.NativeId = header->NativeId;
        read.RetentionTime = header->RetentionTime;
      }
    }
    read.PeakCount = batch.Peaks.size();
    if (m_read.size() == 1) m_sink.BeginSpectrum(read.SpectrumPosition);
    return true;
  }

  void Add(const ResultPart&, const PreparedPart*) override {}
  void EndBatch() override {
    m_read.front().Annotated = m_sink.TakePeaks();
    m_handOver(std::move(m_read.front()));
    m_read.pop_front();
    if (!m_read.empty()) m_sink.BeginSpectrum(m_read.front().SpectrumPosition);
  }
  void Commit() override {}
  void Discard() override { m_read.clear(); }

 private:
  TargetSource& m_source;
  const TrackedSpectra* m_spectra;
  AnnotatedPeakSink& m_sink;
  HandOver m_handOver;
  std::deque<AnnotatedBatch> m_read;  // read, not yet handed over
};

// The engine's progress on the worker's thread: its counts go to `show`,
// and it stops when the window's flag says so.
class WorkerProgress : public SearchProgress {
 public:
  WorkerProgress(const std::atomic<bool>& stopRequested,
                 std::function<void(const ProgressCount&)> show)
      : m_stopRequested(stopRequested), m_show(std::move(show)) {}

  void ShowStatus(const std::string&) override {}
  void Repaint() override {}
  void ShowCount(const ProgressCount& count) override {
    if (count == m_shown) return;
    m_shown = count;
    m_show(count);
  }
  // The status line shows the spectrum or target, not the combinations.
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::None; }
  bool StopRequested() override { return m_stopRequested.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>& m_stopRequested;
  std::function<void(const ProgressCount&)> m_show;
  ProgressCount m_shown;
};

SpectrumRunResult Failure(QString message) {
  return {SpectrumRunOutcome::Failed, std::move(message)};
}

// A run's targets: the peak list's, or the spectra file's through the
// spectra that remember which one was read last.
struct RunTargets {
  std::unique_ptr<SpectrumSource> File;
  std::optional<TrackedSpectra> Spectra;
  std::unique_ptr<TargetSource> Source;
};

// Opens the request's file as its targets, or returns why it cannot be run.
std::optional<QString> OpenTargets(const SpectrumRunRequest& request, RunTargets& targets) {
  if (const std::optional<QString> problem = RequestProblem(request)) return problem;
  if (request.PeakList) {
    const std::vector<ListedPeak> peaks = ReadPeakList(request.Path);
    if (request.Job.Isotopes == IsotopeScoring::On) {
      for (const ListedPeak& peak : peaks) {
        if (peak.Intensity) continue;
        return FileNameText(request.Path) +
               QStringLiteral(
                   ": line %1 gives no intensity, which the isotope scores "
                   "need on every line")
                   .arg(peak.LineNumber);
      }
    }
    targets.Source = std::make_unique<ListedTargets>(PeakListTargets(peaks));
  } else {
    targets.File = OpenSpectrumFile(request.Path);
    targets.Spectra.emplace(*targets.File);
    targets.Source = std::make_unique<SpectrumTargets>(*targets.Spectra, request.Job.Selection);
  }
  return std::nullopt;
}

AnnotationRequest EngineRequest(const SpectrumRunRequest& request) {
  AnnotationJob job = request.Job;
  (void)CheckJob(job);  // reads the ion types, which RequestProblem has checked
  std::optional<IsotopeRequest> isotopes;
  if (job.Isotopes == IsotopeScoring::On) {
    isotopes = IsotopeRequest{request.GroupFormulas, job.IsotopeErrors};
  }
  return MakeAnnotationRequest(job, request.Form, request.Settings, std::move(isotopes));
}

// The counted groups' names, which name the compositions.
std::vector<std::string> GroupNames(const SpectrumRunRequest& request) {
  return CountedGroupNames(request.Form, request.Settings);
}

// The run's tuning, as its job gives it.
RunTuning WindowTuning(const SpectrumRunRequest& request) {
  return RunTuning{JobThreads(request.Job)};
}

SpectrumRunOutcome OutcomeOf(AnnotationOutcome outcome) {
  switch (outcome) {
    case AnnotationOutcome::Complete:
      return SpectrumRunOutcome::Complete;
    case AnnotationOutcome::SomeAtCapacity:
      return SpectrumRunOutcome::SomeAtCapacity;
    case AnnotationOutcome::Stopped:
      break;
  }
  return SpectrumRunOutcome::Stopped;
}

// The run for the window: each batch handed over with its annotated peaks,
// each by its best candidate.
SpectrumRunResult ShowRun(const SpectrumRunRequest& request, SearchProgress& progress,
                          const HandOver& handOver) {
  RunTargets opened;
  if (const std::optional<QString> problem = OpenTargets(request, opened)) return Failure(*problem);
  AnnotatedPeakSink peaks(GroupNames(request), request.GroupFormulas,
                          request.PeakList ? TargetOrigin::PeakList : TargetOrigin::Spectra,
                          CandidatesKept::Best);
  HandedOverTargets targets(*opened.Source, opened.Spectra ? &*opened.Spectra : nullptr, peaks,
                            handOver);
  const AnnotationOutcome outcome = Annotate(EngineRequest(request), targets, {&peaks, &targets},
                                             progress, WindowTuning(request));
  if (outcome == AnnotationOutcome::Stopped) peaks.Discard();
  return {OutcomeOf(outcome), {}};
}

// The run as kestrin-report --csv FILE makes it: the table written into
// the file as the results come, replacing it only once complete.
SpectrumRunResult ExportRun(const SpectrumRunRequest& request, const std::string& csvPath,
                            SearchProgress& progress) {
  RunTargets opened;
  if (const std::optional<QString> problem = OpenTargets(request, opened)) return Failure(*problem);
  const AnnotationRequest annotation = EngineRequest(request);
  std::ostringstream unused;
  CsvResults csv(csvPath, unused, GroupNames(request),
                 LayoutOf(*opened.Source,
                          annotation.Ions.empty() ? IonColumns::None : IonColumns::IonAndCharge,
                          request.Job.Isotopes == IsotopeScoring::On ? IsotopeColumns::Scores
                                                                     : IsotopeColumns::None));
  const AnnotationOutcome outcome =
      Annotate(annotation, *opened.Source, {&csv}, progress, WindowTuning(request));
  if (outcome == AnnotationOutcome::Stopped) {
    csv.Discard();
  } else {
    csv.Commit();
  }
  return {OutcomeOf(outcome), {}};
}

// The targets of one batch of a source that lie at one m/z: searched alone,
// a peak gets the candidates it got among the others, since its searches
// and scores are its own and its batch's peaks, which stay, are what its
// envelopes are fitted to.
class TargetsAt : public TargetSource {
 public:
  TargetsAt(TargetSource& source, double mz) : m_source(source), m_mz(mz) {}

  std::string OriginColumn() const override { return m_source.OriginColumn(); }
  std::string DetailColumn() const override { return m_source.DetailColumn(); }
  bool NextBatch(TargetBatch& batch, SearchProgress& progress) override {
    if (!m_source.NextBatch(batch, progress)) return false;
    std::erase_if(batch.Targets, [this](const Target& target) { return target.Mz != m_mz; });
    return true;
  }

 private:
  TargetSource& m_source;
  double m_mz;
};

// Every candidate of the peak at `mz` of the spectrum at `position` (0 for
// a peak list), with its predicted envelope.
SpectrumRunResult CandidatesRun(SpectrumRunRequest request, std::size_t position, double mz,
                                SearchProgress& progress,
                                const std::function<void(AnnotatedPeak)>& found) {
  if (!request.PeakList) {
    request.Job.Selection.Scans = std::vector<PositionRange>{{position, position}};
  }
  RunTargets opened;
  if (const std::optional<QString> problem = OpenTargets(request, opened)) return Failure(*problem);
  TargetsAt targets(*opened.Source, mz);
  AnnotatedPeakSink peaks(GroupNames(request), request.GroupFormulas,
                          request.PeakList ? TargetOrigin::PeakList : TargetOrigin::Spectra,
                          CandidatesKept::All);
  peaks.BeginSpectrum(position);
  const AnnotationOutcome outcome =
      Annotate(EngineRequest(request), targets, {&peaks}, progress, WindowTuning(request));
  if (outcome != AnnotationOutcome::Stopped) {
    std::vector<AnnotatedPeak> taken = peaks.TakePeaks();
    if (!taken.empty()) found(std::move(taken.front()));
  }
  return {OutcomeOf(outcome), {}};
}

// The features of the request's spectra file, and what their traces run
// over.
SpectrumRunResult FeaturesRun(SpectrumRunRequest request, SearchProgress& progress,
                              const std::function<void(FoundFeatures)>& found) {
  if (request.PeakList) {
    return Failure(FileNameText(request.Path) +
                   QStringLiteral(": the window finds features in spectra files; for a peak "
                                  "list, run kestrin-report --targets with --features"));
  }
  // A features run scores envelopes as one with isotopes does.
  request.Job.Isotopes = IsotopeScoring::On;
  if (const std::optional<QString> problem = RequestProblem(request)) return Failure(*problem);
  const std::unique_ptr<SpectrumSource> file = OpenSpectrumFile(request.Path);
  const RunSpectra spectra = ReadRunSpectra(*file, request.Job.Selection, progress);
  if (progress.StopRequested()) return {SpectrumRunOutcome::Stopped, {}};
  FeatureRequest search{EngineRequest(request)};
  std::optional<RunFeatures> features =
      FindFeatures(search, spectra, progress, WindowTuning(request));
  if (features && request.Job.Recalibrate == MassRecalibration::On && features->MassError) {
    search.MassOffsetPpm = features->MassError->Ppm;
    features = FindFeatures(search, spectra, progress, WindowTuning(request));
  }
  if (!features) return {SpectrumRunOutcome::Stopped, {}};
  FoundFeatures shown{std::move(*features), {}, {}};
  for (const RunSpectrum& spectrum : spectra.Spectra) {
    shown.Positions.push_back(spectrum.Position);
    shown.Minutes.push_back(spectrum.RetentionMinutes);
  }
  found(std::move(shown));
  return {SpectrumRunOutcome::Complete, {}};
}

// A run, with every failure made the window's one sentence.
SpectrumRunResult RunCaught(const std::function<SpectrumRunResult()>& run) {
  try {
    return run();
  } catch (const FileError& error) {
    return Failure(FileErrorText(error));
  } catch (const NotationError& error) {
    return Failure(Latin1Text(error.what()));
  } catch (const std::exception& error) {
    // Nothing else is thrown by design; memory running out is what is left.
    return Failure(QStringLiteral("The annotation failed: %1").arg(Latin1Text(error.what())));
  }
}

}  // namespace

AnnotationWorker::AnnotationWorker(QObject* parent) : QObject(parent), m_onThread(new QObject) {
  qRegisterMetaType<AnnotatedBatch>();
  qRegisterMetaType<AnnotatedPeak>();
  qRegisterMetaType<ProgressCount>();
  qRegisterMetaType<FoundFeatures>();
  qRegisterMetaType<SpectrumRunResult>();
  m_thread.setObjectName(QStringLiteral("annotation"));
  m_onThread->moveToThread(&m_thread);
  m_thread.start();
}

AnnotationWorker::~AnnotationWorker() {
  Stop();
  m_thread.quit();
  m_thread.wait();
  // Its thread has ended, so nothing can be running on it.
  delete m_onThread;
}

bool AnnotationWorker::Start(SpectrumRunRequest request) {
  return Launch([this, request = std::move(request)](SearchProgress& progress) {
    return ShowRun(request, progress, [this](AnnotatedBatch batch) {
      QMetaObject::invokeMethod(
          this, [this, batch = std::move(batch)] { emit BatchAnnotated(batch); },
          Qt::QueuedConnection);
    });
  });
}

bool AnnotationWorker::StartExport(SpectrumRunRequest request, std::string csvPath) {
  return Launch([request = std::move(request), csvPath = std::move(csvPath)](
                    SearchProgress& progress) { return ExportRun(request, csvPath, progress); });
}

bool AnnotationWorker::StartCandidates(SpectrumRunRequest request, std::size_t position,
                                       double mz) {
  return Launch([this, request = std::move(request), position, mz](SearchProgress& progress) {
    return CandidatesRun(request, position, mz, progress, [this](AnnotatedPeak peak) {
      QMetaObject::invokeMethod(
          this, [this, peak = std::move(peak)] { emit CandidatesFound(peak); },
          Qt::QueuedConnection);
    });
  });
}

bool AnnotationWorker::StartFeatures(SpectrumRunRequest request) {
  return Launch([this, request = std::move(request)](SearchProgress& progress) {
    return FeaturesRun(request, progress, [this](FoundFeatures features) {
      QMetaObject::invokeMethod(
          this, [this, features = std::move(features)] { emit FeaturesFound(features); },
          Qt::QueuedConnection);
    });
  });
}

bool AnnotationWorker::Launch(std::function<SpectrumRunResult(SearchProgress&)> run) {
  if (m_running) return false;
  m_running = true;
  m_stopRequested = false;
  // Everything the run tells goes back through this object's event queue,
  // on the window's thread; what is still queued when the worker is
  // destroyed is dropped with it.
  QMetaObject::invokeMethod(
      m_onThread,
      [this, run = std::move(run)] {
        WorkerProgress progress(m_stopRequested, [this](const ProgressCount& count) {
          QMetaObject::invokeMethod(
              this, [this, count] { emit Progress(count); }, Qt::QueuedConnection);
        });
        SpectrumRunResult result = RunCaught([&] { return run(progress); });
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(result)] {
              m_running = false;
              emit Finished(result);
            },
            Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
  return true;
}

void AnnotationWorker::Stop() {
  if (m_running) m_stopRequested = true;
}

}  // namespace kestrin
