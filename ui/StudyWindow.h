// The study window: a sample sheet's runs made one table of glycans by
// sample, shown as a sortable matrix, one glycan's bars by sample and a
// heat map of the whole.
#pragma once

#include <QMainWindow>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/FormState.h"
#include "files/GroupFormulaTable.h"
#include "files/SampleSheet.h"
#include "ui/StudyWorker.h"

class QLabel;
class QModelIndex;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace kestrin {

class Platform;
class SettingsPanel;
class StudyBarChart;
class StudyHeatMap;
class StudyMatrixModel;
struct WindowArguments;

// Where the study window takes the form and the formulas from: Form1's
// form as it stands when a study starts, and the table read at start-up.
struct StudyWindowContext {
  Platform* System = nullptr;  // messages and file dialogs; must outlive the window
  std::function<FormState()> Form;
  GroupFormulaTable Formulas;
  std::string FormulaTablePath;  // empty when no table was read
};

// The window's controls, under names the tests use.
struct StudyWindowControls {
  SettingsPanel* Settings = nullptr;
  QLabel* Sheet = nullptr;  // the sheet open and its samples
  QPushButton* Run = nullptr;
  QPushButton* Stop = nullptr;
  QProgressBar* Progress = nullptr;
  QTableView* Matrix = nullptr;
  StudyBarChart* Bars = nullptr;
  StudyHeatMap* HeatMap = nullptr;
  QLabel* Status = nullptr;
};

class StudyWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit StudyWindow(StudyWindowContext context, QWidget* parent = nullptr);
  ~StudyWindow() override;

  // Reads the sample sheet at `path` (its runs' files must exist) and runs
  // its study with the settings shown, once a study going is stopped. A sheet that cannot be read
  // is a message naming the sheet, its line and the cause, and the window stays as it was, ready
  // for another.
  bool Open(const QString& path);
  // The study of the open sheet again, with the settings as they are now:
  // on the worker's thread, the progress bar counting its runs. A problem
  // with the settings or the form is a message; the study shown stays.
  void Run();
  void Stop();
  bool IsRunning() const;
  // The command line's settings, as kestrin-report's options, then Open of
  // its sheet.
  void ApplyArguments(const WindowArguments& arguments);
  // Open study...: the file dialog, then Open of the sheet chosen.
  void OpenWithDialog();

  // Shows a complete study: the matrix, the bars of its first glycan, the
  // heat map; the exports write it.
  void ShowStudy(std::shared_ptr<const StudyShown> study);
  // Starts writing the study's table into `path`, byte for byte what
  // kestrin-report writes with --study-table (StudyTable::Long) or
  // --matrix, with a WorkFinished at its end. False, with a message, when
  // no complete study is shown or while work goes.
  bool ExportTable(StudyTable table, const QString& path);
  // Writes a picture as it is shown: PNG, SVG or PDF by the extension.
  enum class Picture { Bars, HeatMap };
  bool ExportPicture(Picture picture, const QString& path);

  // The request Run would start now, or the message why there is none.
  // `warnings` gets the formula table's warnings about the form's groups.
  std::optional<StudyRequest> Request(QString& problem, QString* warnings = nullptr) const;

  const StudyWindowControls& Controls() const { return m_controls; }
  const StudyMatrixModel& Matrix() const { return *m_matrix; }
  // The glycan the bars show (an index into the values' Glycans), if any.
  std::optional<std::size_t> ChosenGlycan() const { return m_chosen; }

 signals:
  // A study or an export has ended, whatever its outcome.
  void WorkFinished();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class WorkerJob { None, Studying, Exporting };

  void CreateMenus();
  QWidget* CreateSettings();
  QWidget* CreateResults();
  // The sheet's name in the title and its samples above the settings.
  void ShowSheet(const SampleSheet& sheet);
  void ChooseGlycan(const QModelIndex& current);
  void OnFinished(const StudyWorkResult& result);
  void SetRunning(bool running);
  void ShowMessage(const QString& text);
  // The folder and name without its extension of the study's sheet, then
  // `ending`.
  QString SuggestedName(const QString& ending) const;
  void ExportTableWithDialog(StudyTable table);
  void ExportPictureWithDialog(Picture picture);

  StudyWindowContext m_context;
  StudyWindowControls m_controls;
  std::optional<SampleSheet> m_sheet;
  std::shared_ptr<const StudyShown> m_study;  // the complete study shown
  StudyMatrixModel* m_matrix = nullptr;
  QSortFilterProxyModel* m_matrixSort = nullptr;
  std::optional<std::size_t> m_chosen;
  StudyWorker* m_worker = nullptr;
  WorkerJob m_job = WorkerJob::None;
  QString m_exportPath;
  bool m_runNext = false;  // a sheet opened while work went: its study follows
  QString m_warnings;      // the formula table's, about the study going or last run
};

}  // namespace kestrin
