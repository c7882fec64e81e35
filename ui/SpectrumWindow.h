// The spectrum window: a spectrum or peak list, every peak annotated with
// the compositions of Form1's form, shown on a plot and in tables.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/GroupFormulaTable.h"
#include "ui/AnnotatedPeaks.h"
#include "ui/AnnotationWorker.h"
#include "ui/Platform.h"
#include "ui/SpectraReader.h"
#include "ui/SpectrumRun.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QMenu;
class QLabel;
class QLineEdit;
class QModelIndex;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSortFilterProxyModel;
class QSpinBox;
class QTabWidget;
class QTableView;
class QVBoxLayout;

namespace kestrin {

class AnnotationWorker;
class CandidateTableModel;
class ChromatogramPlot;
class FeatureTableModel;
class TracePlot;
class PeakTableModel;
class SpectrumListModel;
class SpectrumPlot;
class SettingsPanel;
class SpectrumSource;
struct WindowArguments;

// Where the spectrum window takes the form and the tables from: Form1's
// form as it stands when Annotate is pressed, the form file it came from
// (for the command line), and the tables read at start-up.
struct SpectrumWindowContext {
  Platform* System = nullptr;  // messages and file dialogs; must outlive the window
  std::function<FormState()> Form;
  std::function<QString()> FormPath;  // empty when the form is in no file
  // The form has been saved at the path, for the command line.
  std::function<void(const QString&)> FormSaved;
  GroupFormulaTable Formulas;
  std::string FormulaTablePath;    // empty when no table was read
  std::string GroupMassTablePath;  // likewise
  // How the window opens a spectra file to show it; OpenSpectrumFile when
  // empty. Called on the window's reader thread, never on its own.
  SpectraOpener OpenSpectra;
};

// The window's controls, under names the tests use.
struct SpectrumWindowControls {
  QLineEdit* Ppm = nullptr;
  QLineEdit* Da = nullptr;
  QComboBox* Ions = nullptr;
  QCheckBox* Isotopes = nullptr;
  QSpinBox* IsotopeErrors = nullptr;
  QSpinBox* MsLevel = nullptr;
  QLineEdit* MinIntensity = nullptr;
  QLineEdit* Top = nullptr;
  QPlainTextEdit* Rules = nullptr;
  QTableView* Spectra = nullptr;  // position, native id, MS level, retention time, peaks
  QPushButton* Annotate = nullptr;
  QPushButton* FindFeatures = nullptr;
  QPushButton* Stop = nullptr;
  QProgressBar* Progress = nullptr;
  // Shown for a file of more than one spectrum with retention times.
  ChromatogramPlot* Chromatogram = nullptr;
  SpectrumPlot* Plot = nullptr;
  QLabel* PeaksCaption = nullptr;        // whose peaks the table holds
  QDoubleSpinBox* LabelScore = nullptr;  // with isotopes, the least score labelled
  QTableView* Peaks = nullptr;           // the peaks of the spectrum shown
  QTableView* Candidates = nullptr;
  QTabWidget* Tables = nullptr;  // the peaks' tab and the features'
  QTableView* Features = nullptr;
  TracePlot* Traces = nullptr;             // the chosen feature's ions over time
  SpectrumPlot* SummedSpectrum = nullptr;  // its summed envelope, the predicted mirrored
  QLabel* Status = nullptr;
};

class SpectrumWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit SpectrumWindow(SpectrumWindowContext context, QWidget* parent = nullptr);
  ~SpectrumWindow() override;

  // Starts opening a spectra file or a peak list, on the reader's thread;
  // OpenFinished follows. Once it is open, its spectra are listed and the
  // first shown, and a run going is stopped, nothing more of it shown; the
  // list's headers and the chromatogram fill in as the reader goes through
  // the spectra. A file that cannot be read, or holds no spectrum, is a
  // message naming the file and the cause, and the window stays as it was.
  void Open(const QString& path);
  // The command line's settings, as kestrin-report's options.
  void ApplyArguments(const WindowArguments& arguments);

  // The commands, also for the tests.
  void Annotate();
  void Stop();
  // Starts writing the table of the run shown, complete, into `path`: the
  // run again, its rows written as they come, byte for byte what
  // kestrin-report --csv writes, with the progress and Stop of a run and a
  // RunFinished at its end. False, with a message, when no complete run is
  // shown or while an export goes.
  bool ExportCsv(const QString& path);
  bool CanExportCsv() const;
  bool ExportPicture(const QString& path);
  void CopyCommandLine();
  // Starts finding the run's features with the panel's settings, as
  // kestrin-report --features does, on the worker's thread with the
  // progress and Stop of a run; they fill the features' table when found.
  void FindFeatures();
  // Writes the features shown into `path`, byte for byte what
  // kestrin-report --features writes for the copied command. False, with a
  // message, when none are shown or the file cannot be written.
  bool ExportFeatures(const QString& path);
  void CopyFeaturesCommandLine();

  // Shows the spectrum `step` places after the one shown in the list (a
  // negative step goes back), held within the list; Page Down and Page Up
  // step by one wherever the focus is.
  void StepSpectrum(int step);

  // Adds a sentence to the status line, after what it says; while a file
  // opens, after what its opening says.
  void AddToStatus(const QString& text);

  const SpectrumWindowControls& Controls() const { return m_controls; }
  bool IsRunning() const;
  const PeakTableModel& PeakModel() const { return *m_peakModel; }
  // The request Annotate would start now, or the message why there is
  // none (no file, no tolerance, ion types or a rule that cannot be read,
  // a form beyond the calculation's limits). `warnings` gets what
  // kestrin-report warns of: counted groups without a formula, formulas
  // that disagree with their rows' masses.
  std::optional<SpectrumRunRequest> Request(QString& problem,
                                            QStringList* warnings = nullptr) const;

 signals:
  // The file Open was asked for is shown (true) or was refused with a
  // message (false).
  void OpenFinished(bool opened);
  // The points of the spectrum at `position` (0 for a peak list) are drawn.
  void SpectrumShown(std::size_t position);
  // A run or an export has ended, whatever its outcome.
  void RunFinished();
  // The candidates of the peak chosen are in their table.
  void CandidatesShown();
  // The chosen feature's traces and summed spectrum are drawn.
  void FeatureShown();

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What the run worker is doing.
  enum class WorkerJob { None, Annotating, Exporting, FindingFeatures };
  // The peak whose candidates are worked out.
  struct CandidatesOf {
    std::size_t Position;  // its spectrum's; 0 for a peak list
    double Mz;
  };

  void CreateMenus();
  QWidget* CreateSettings();
  QWidget* CreatePeaksBar();
  void CreateSpectraList(QVBoxLayout& layout);
  void ClearResults();
  // The spectra chosen in the list, or nothing for all of them.
  std::optional<std::vector<PositionRange>> ChosenScans() const;
  // Whether the form file at `path` searches as `form` does.
  bool FormFileHolds(const QString& path, const FormState& form) const;
  void OnOpened(const OpenedFile& file);
  void OnOpenFailed(const QString& message);
  void OnSummarised(std::size_t first, const std::vector<SpectrumSummary>& spectra);
  void OnSpectrumRead(std::size_t position, const SpectrumSignal& signal);
  // The list's current row made the spectrum at `position`, which shows it.
  void ChooseSpectrum(std::size_t position);
  void ShowSpectrum(std::size_t position);
  void ShowPlotTitle();
  void ShowAnnotations();
  void SelectPeak(const QModelIndex& index);
  void WorkOutCandidates();
  void OnCandidates(const AnnotatedPeak& peak);
  void SelectCandidate(const QModelIndex& index);
  void OnBatch(const AnnotatedBatch& batch);
  void OnFeatures(const FoundFeatures& features);
  void SelectFeature(const QModelIndex& index);
  QWidget* CreateFeaturesTab();
  // Copies the command of the run shown, or of the run the panel would
  // start, for `table`.
  void CopyCommandLineOf(const std::optional<SpectrumRunRequest>& shown, RunTable table);
  void OnFinished(const SpectrumRunResult& result);
  void SetRunning(bool running);
  void ShowMessage(const QString& text);
  void OpenWithDialog();
  // The open file's folder and name without its extension, then `ending`.
  QString SuggestedName(const QString& ending) const;
  void ExportCsvWithDialog();
  void ExportFeaturesWithDialog();
  void ExportPictureWithDialog();

  SpectrumWindowContext m_context;
  SpectrumWindowControls m_controls;
  SettingsPanel* m_settings = nullptr;
  std::string m_path;  // the open file, bytes; empty when none
  bool m_peakList = false;
  std::size_t m_spectrumCount = 0;  // the open spectra file's
  SpectraReader* m_reader = nullptr;
  bool m_opening = false;
  QStringList m_openNotes;  // AddToStatus's while a file opens
  // The spectrum whose points the plot shows (0 for a peak list).
  std::optional<std::size_t> m_plotted;
  SpectrumListModel* m_spectrumList = nullptr;
  // The run whose peaks are shown, from its start (for the command line and
  // the export); and whether it completed.
  std::optional<SpectrumRunRequest> m_shownRun;
  bool m_exportable = false;
  PeakTableModel* m_peakModel = nullptr;
  QSortFilterProxyModel* m_peakSort = nullptr;
  CandidateTableModel* m_candidateModel = nullptr;
  QSortFilterProxyModel* m_candidateSort = nullptr;
  int m_selectedRow = -1;                // the peak table's selected row, in the model's order
  AnnotationWorker* m_worker = nullptr;  // runs and exports
  WorkerJob m_job = WorkerJob::None;
  QString m_exportPath;
  // The run going is of a file no longer open: what it still sends is dropped.
  bool m_dropRun = false;
  QString m_runWarnings;  // the tables' warnings about the run going or last run
  // The candidates of the peak chosen, worked out apart from the runs.
  AnnotationWorker* m_candidateWorker = nullptr;
  std::optional<CandidatesOf> m_candidatesFor;      // the peak chosen
  std::optional<CandidatesOf> m_pendingCandidates;  // still to be started
  // The features shown and the run that found them, from its start.
  FeatureTableModel* m_featureModel = nullptr;
  QSortFilterProxyModel* m_featureSort = nullptr;
  std::optional<FoundFeatures> m_features;
  std::optional<SpectrumRunRequest> m_featureRun;
  std::optional<SpectrumRunRequest> m_featureRunGoing;
  // The menus whose shortcuts come first wherever the focus is.
  std::vector<QMenu*> m_menus;
};

}  // namespace kestrin
