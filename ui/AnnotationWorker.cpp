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
#include "annotation/CsvResults.h"
#include "annotation/ResultSink.h"
#include "annotation/SpectrumSource.h"
#include "annotation/SpectrumTargets.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "annotation/WorkerPool.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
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
    read.Peaks = batch.Peaks;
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
  return {SpectrumRunOutcome::Failed, std::move(message), {}};
}

// The run, as kestrin-report --csv - makes it: the targets, the outputs,
// the search, the outputs committed.
SpectrumRunResult AnnotateRequest(const SpectrumRunRequest& request, SearchProgress& progress,
                                  const HandOver& handOver) {
  if (const std::optional<QString> problem = RequestProblem(request)) return Failure(*problem);
  const std::vector<IonType> ions = request.Ions.empty() && !request.IonsText.empty()
                                        ? ParseIonTypes(request.IonsText)
                                        : request.Ions;

  std::unique_ptr<SpectrumSource> file;
  std::optional<TrackedSpectra> spectra;
  std::unique_ptr<TargetSource> source;
  if (request.PeakList) {
    const std::vector<ListedPeak> peaks = ReadPeakList(request.Path);
    if (request.Isotopes) {
      for (const ListedPeak& peak : peaks) {
        if (peak.Intensity) continue;
        return Failure(FileNameText(request.Path) +
                       QStringLiteral(": line %1 gives no intensity, which the isotope scores "
                                      "need on every line")
                           .arg(peak.LineNumber));
      }
    }
    source = std::make_unique<ListedTargets>(PeakListTargets(peaks));
  } else {
    file = OpenSpectrumFile(request.Path);
    spectra.emplace(*file);
    source = std::make_unique<SpectrumTargets>(*spectra, request.Selection);
  }

  const std::vector<std::string> groupNames =
      CountedGroupNames(request.Form, DeriveSearchSettings(request.Form));
  AnnotatedPeakSink peaks(groupNames, request.GroupFormulas,
                          request.PeakList ? PeakOrigin::PeakList : PeakOrigin::Spectra);
  HandedOverTargets targets(*source, spectra ? &*spectra : nullptr, peaks, handOver);
  std::ostringstream csvBytes;
  CsvResults csv("-", csvBytes, groupNames,
                 LayoutOf(*source, ions.empty() ? IonColumns::None : IonColumns::IonAndCharge,
                          request.Isotopes ? IsotopeColumns::Scores : IsotopeColumns::None));
  AnnotationRequest annotation{request.Form, Tolerance{request.Ppm, request.Da}, ions, std::nullopt,
                               request.Rules};
  if (request.Isotopes) {
    annotation.Isotopes = IsotopeRequest{request.GroupFormulas, request.IsotopeErrors};
  }

  const AnnotationOutcome outcome = Annotate(annotation, targets, {&csv, &peaks, &targets},
                                             progress, RunTuning{WorkerPool::HardwareThreads()});
  if (outcome == AnnotationOutcome::Stopped) {
    csv.Discard();
    peaks.Discard();
    return {SpectrumRunOutcome::Stopped, {}, {}};
  }
  csv.Commit();
  return {outcome == AnnotationOutcome::Complete ? SpectrumRunOutcome::Complete
                                                 : SpectrumRunOutcome::SomeAtCapacity,
          {},
          QByteArray::fromStdString(csvBytes.str())};
}

// Run, with every failure made the window's one sentence.
SpectrumRunResult RunCaught(const SpectrumRunRequest& request, SearchProgress& progress,
                            const HandOver& handOver) {
  try {
    return AnnotateRequest(request, progress, handOver);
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
  qRegisterMetaType<ProgressCount>();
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
  if (m_running) return false;
  m_running = true;
  m_stopRequested = false;
  // Everything the run tells goes back through this object's event queue,
  // on the window's thread; what is still queued when the worker is
  // destroyed is dropped with it.
  QMetaObject::invokeMethod(
      m_onThread,
      [this, request = std::move(request)] {
        WorkerProgress progress(m_stopRequested, [this](const ProgressCount& count) {
          QMetaObject::invokeMethod(
              this, [this, count] { emit Progress(count); }, Qt::QueuedConnection);
        });
        SpectrumRunResult result = RunCaught(request, progress, [this](AnnotatedBatch batch) {
          QMetaObject::invokeMethod(
              this, [this, batch = std::move(batch)] { emit BatchAnnotated(batch); },
              Qt::QueuedConnection);
        });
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
