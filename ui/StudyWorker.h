// The study window's long work, on a thread of its own: a study's runs,
// and the writing of its tables.
#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/SearchProgress.h"
#include "files/SampleSheet.h"
#include "study/StudyJob.h"
#include "study/StudyTables.h"
#include "ui/AnnotationWorker.h"
#include "ui/StudyValues.h"

namespace kestrin {

// Everything a study run needs, taken from the window when it starts.
struct StudyRequest {
  SampleSheet Sheet;
  StudySettings Settings;
  // What the tables name the compositions and ions by: the form's counted
  // groups and the run's ion types as typed.
  std::vector<std::string> GroupNames;
  std::vector<std::string> IonTexts;
};

// A complete study: what its tables are written from, and the values the
// window shows.
struct StudyShown {
  SampleSheet Sheet;
  std::vector<std::string> GroupNames;
  std::vector<std::string> IonTexts;
  StudyResult Result;
  StudyValues Values;

  // The tables' input, pointing into this study.
  StudyTableInput TableInput() const;
};

// The two tables of a study, as kestrin-report --study-table and --matrix
// write them.
enum class StudyTable { Long, Matrix };

enum class StudyWorkOutcome { Complete, Stopped, Failed };

struct StudyWorkResult {
  StudyWorkOutcome Outcome = StudyWorkOutcome::Complete;
  QString Message;                          // for Failed: naming the file and the cause
  std::shared_ptr<const StudyShown> Study;  // for a complete study run
};

// Runs one piece of work at a time on its own thread and tells the window
// what happens only through signals queued to its thread: any number of
// Progress, then one Finished. Destroying the worker stops its work and
// waits for the thread to end.
class StudyWorker : public QObject {
  Q_OBJECT

 public:
  explicit StudyWorker(QObject* parent = nullptr);
  ~StudyWorker() override;
  StudyWorker(const StudyWorker&) = delete;
  StudyWorker& operator=(const StudyWorker&) = delete;

  // Starts the study (RunStudy, the runs opened as spectra files). False,
  // changing nothing, while other work goes (until its Finished has come);
  // so for StartExport.
  bool Start(StudyRequest request);
  // Starts writing one of the study's tables into `path` (bytes), the file
  // replaced only once it is whole.
  bool StartExport(std::shared_ptr<const StudyShown> study, StudyTable table, std::string path);
  // Asks a study to stop: it asks while its runs are under way, and ends
  // with Finished(Stopped) with nothing kept. An export, whose table is
  // made already, is not stopped. Does nothing when no work goes.
  void Stop();
  bool IsRunning() const { return m_running; }

 signals:
  // The run K of N under way, as the study counts them.
  void Progress(const kestrin::ProgressCount& count);
  void Finished(const kestrin::StudyWorkResult& result);

 private:
  bool Launch(std::function<StudyWorkResult(SearchProgress&)> work);

  QThread m_thread;
  QObject* m_onThread;  // lives on m_thread: what the work is invoked on
  std::atomic<bool> m_stopRequested = false;
  bool m_running = false;
};

}  // namespace kestrin

Q_DECLARE_METATYPE(kestrin::StudyWorkResult)
