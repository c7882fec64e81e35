#include "ui/StudyWorker.h"

#include <QMetaObject>
#include <utility>

#include "files/FileError.h"
#include "files/ReplacingFile.h"
#include "spectra/SpectrumFile.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// The study's progress on the worker's thread: its counts go to `show`,
// and it stops when the window's flag says so.
class StudyProgress : public SearchProgress {
 public:
  StudyProgress(const std::atomic<bool>& stopRequested,
                std::function<void(const ProgressCount&)> show)
      : m_stopRequested(stopRequested), m_show(std::move(show)) {}

  void ShowStatus(const std::string&) override {}
  void Repaint() override {}
  void ShowCount(const ProgressCount& count) override { m_show(count); }
  // The window shows the runs, not a run's combinations.
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::None; }
  bool StopRequested() override { return m_stopRequested.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>& m_stopRequested;
  std::function<void(const ProgressCount&)> m_show;
};

StudyWorkResult Failure(QString message) {
  return {StudyWorkOutcome::Failed, std::move(message), nullptr};
}

StudyWorkResult RunRequest(StudyRequest& request, SearchProgress& progress) {
  std::optional<StudyResult> result =
      RunStudy(request.Settings, request.Sheet, OpenSpectrumFile, progress);
  if (!result) return {StudyWorkOutcome::Stopped, {}, nullptr};
  auto study = std::make_shared<StudyShown>();
  study->Sheet = std::move(request.Sheet);
  study->GroupNames = std::move(request.GroupNames);
  study->IonTexts = std::move(request.IonTexts);
  study->Result = std::move(*result);
  study->Values = MakeStudyValues(study->TableInput());
  return {StudyWorkOutcome::Complete, {}, std::move(study)};
}

StudyWorkResult WriteTable(const StudyShown& study, StudyTable table, const std::string& path) {
  // Made before the text, so that a folder that cannot take the file is
  // found out first.
  ReplacingFile file(path);
  const StudyTableInput input = study.TableInput();
  file.Write(table == StudyTable::Long ? StudyTableText(input) : StudyMatrixText(input));
  file.Commit();
  return {};
}

// The work, with every failure made the window's one sentence.
StudyWorkResult Caught(const std::function<StudyWorkResult()>& work) {
  try {
    return work();
  } catch (const FileError& error) {
    return Failure(FileErrorText(error));
  } catch (const std::exception& error) {
    // Nothing else is thrown by design; memory running out is what is left.
    return Failure(QStringLiteral("The study failed: %1").arg(Latin1Text(error.what())));
  }
}

}  // namespace

StudyTableInput StudyShown::TableInput() const {
  StudyTableInput input;
  input.Sheet = &Sheet;
  input.GroupNames = GroupNames;
  input.IonTexts = IonTexts;
  input.Runs = &Result.Runs;
  input.Alignment = &Result.Alignment;
  input.Fills = &Result.Fills;
  return input;
}

StudyWorker::StudyWorker(QObject* parent) : QObject(parent), m_onThread(new QObject) {
  qRegisterMetaType<ProgressCount>();
  qRegisterMetaType<StudyWorkResult>();
  m_thread.setObjectName(QStringLiteral("study"));
  m_onThread->moveToThread(&m_thread);
  m_thread.start();
}

StudyWorker::~StudyWorker() {
  Stop();
  m_thread.quit();
  m_thread.wait();
  // Its thread has ended, so nothing can be running on it.
  delete m_onThread;
}

bool StudyWorker::Start(StudyRequest request) {
  return Launch([request = std::move(request)](SearchProgress& progress) mutable {
    return RunRequest(request, progress);
  });
}

bool StudyWorker::StartExport(std::shared_ptr<const StudyShown> study, StudyTable table,
                              std::string path) {
  return Launch([study = std::move(study), table, path = std::move(path)](SearchProgress&) {
    return WriteTable(*study, table, path);
  });
}

bool StudyWorker::Launch(std::function<StudyWorkResult(SearchProgress&)> work) {
  if (m_running) return false;
  m_running = true;
  m_stopRequested = false;
  // Everything the work tells goes back through this object's event queue,
  // on the window's thread; what is still queued when the worker is
  // destroyed is dropped with it.
  QMetaObject::invokeMethod(
      m_onThread,
      [this, work = std::move(work)] {
        StudyProgress progress(m_stopRequested, [this](const ProgressCount& count) {
          QMetaObject::invokeMethod(
              this, [this, count] { emit Progress(count); }, Qt::QueuedConnection);
        });
        StudyWorkResult result = Caught([&] { return work(progress); });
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

void StudyWorker::Stop() {
  if (m_running) m_stopRequested = true;
}

}  // namespace kestrin
