#include "ui/SpectrumWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>
#include <sstream>

#include "annotation/AnnotationJob.h"
#include "annotation/CompositionName.h"
#include "annotation/IsotopeScorer.h"
#include "annotation/SpectrumSource.h"
#include "annotation/TargetSearch.h"
#include "core/ElementMasses.h"
#include "core/HitList.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"
#include "files/PeakList.h"
#include "files/RuleFile.h"
#include "spectra/SpectrumFile.h"
#include "ui/AnnotationWorker.h"
#include "ui/PeakTableModel.h"
#include "ui/SettingsPanel.h"
#include "ui/SpectrumListModel.h"
#include "ui/SpectrumPlot.h"
#include "ui/TextBytes.h"
#include "ui/WindowArguments.h"

namespace kestrin {
namespace {

// Wide enough for every column of both tables, candidates' included,
// beside the settings.
constexpr QSize DefaultSize(1280, 800);

// "1 spectrum", "2 spectra".
QString Counted(std::size_t count, const char* one, const char* many) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

// Sortable rows of one line each, chosen whole, one at a time.
void SetUpTable(QTableView& view) {
  view.setSortingEnabled(true);
  view.sortByColumn(-1, Qt::AscendingOrder);  // in the CSV's order until a click
  view.setSelectionBehavior(QAbstractItemView::SelectRows);
  view.setSelectionMode(QAbstractItemView::SingleSelection);
  view.setEditTriggers(QAbstractItemView::NoEditTriggers);
  view.setAlternatingRowColors(true);
  view.setWordWrap(false);
  view.verticalHeader()->hide();
  view.verticalHeader()->setDefaultSectionSize(view.fontMetrics().height() + 6);
  view.horizontalHeader()->setStretchLastSection(true);
  view.horizontalHeader()->setHighlightSections(false);
}

QString Title(const std::string& path) {
  const QString name =
      path.empty() ? QStringLiteral("Spectrum") : QFileInfo(FileNameText(path)).fileName();
  return name + QStringLiteral(" - Kestrin");
}

}  // namespace

SpectrumWindow::SpectrumWindow(SpectrumWindowContext context, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)) {
  setObjectName(QStringLiteral("SpectrumWindow"));
  setWindowTitle(Title(m_path));
  m_worker = new AnnotationWorker(this);
  connect(m_worker, &AnnotationWorker::BatchAnnotated, this, &SpectrumWindow::OnBatch);
  connect(m_worker, &AnnotationWorker::Finished, this, &SpectrumWindow::OnFinished);
  m_candidateWorker = new AnnotationWorker(this);
  connect(m_candidateWorker, &AnnotationWorker::CandidatesFound, this,
          &SpectrumWindow::OnCandidates);
  connect(m_candidateWorker, &AnnotationWorker::Finished, this,
          [this](const SpectrumRunResult& result) {
            if (result.Outcome == SpectrumRunOutcome::Failed) ShowMessage(result.Message);
            if (m_pendingCandidates) WorkOutCandidates();
          });
  m_spectrumList = new SpectrumListModel(this);
  connect(m_worker, &AnnotationWorker::Progress, this, [this](const ProgressCount& count) {
    if (m_dropRun) return;
    m_controls.Progress->setRange(0, static_cast<int>(count.Total));
    m_controls.Progress->setValue(static_cast<int>(count.Current));
    m_controls.Progress->setFormat(QString::fromStdString(ProgressCountText(count)));
  });

  CreateMenus();
  auto* plotAndTables = new QSplitter(Qt::Vertical);
  plotAndTables->setObjectName(QStringLiteral("PlotAndTables"));
  plotAndTables->setChildrenCollapsible(false);
  m_controls.Plot = new SpectrumPlot;
  m_controls.Plot->setObjectName(QStringLiteral("Plot"));
  plotAndTables->addWidget(m_controls.Plot);

  // The tables one above the other, each the plot's width: a peak's
  // columns and a candidate's both fit whole beside the settings.
  m_peakModel = new PeakTableModel(this);
  m_peakModel->ShowSpectrum(1);
  m_peakSort = new QSortFilterProxyModel(this);
  m_peakSort->setSourceModel(m_peakModel);
  m_peakSort->setSortRole(SortRole);
  m_controls.Peaks = new QTableView;
  m_controls.Peaks->setObjectName(QStringLiteral("Peaks"));
  m_controls.Peaks->setModel(m_peakSort);
  SetUpTable(*m_controls.Peaks);
  connect(m_controls.Peaks->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { SelectPeak(current); });
  plotAndTables->addWidget(CreatePeaksBar());

  m_candidateModel = new CandidateTableModel(this);
  m_candidateSort = new QSortFilterProxyModel(this);
  m_candidateSort->setSourceModel(m_candidateModel);
  m_candidateSort->setSortRole(SortRole);
  m_controls.Candidates = new QTableView;
  m_controls.Candidates->setObjectName(QStringLiteral("Candidates"));
  m_controls.Candidates->setModel(m_candidateSort);
  SetUpTable(*m_controls.Candidates);
  connect(m_controls.Candidates->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { SelectCandidate(current); });
  plotAndTables->addWidget(m_controls.Candidates);
  // Most of the height for the plot; a peak has few candidates. Before the
  // window is shown these are proportions.
  plotAndTables->setSizes({450, 210, 130});
  plotAndTables->setStretchFactor(0, 1);

  auto* central = new QSplitter(Qt::Horizontal);
  central->setObjectName(QStringLiteral("SettingsAndPlot"));
  central->setChildrenCollapsible(false);
  QWidget* settings = CreateSettings();
  central->addWidget(settings);
  central->addWidget(plotAndTables);
  central->setStretchFactor(1, 1);
  // The settings as narrow as they read well; the rest for the plot.
  central->setSizes({settings->minimumWidth(), DefaultSize.width() - settings->minimumWidth()});
  setCentralWidget(central);

  m_controls.Status = new QLabel;
  m_controls.Status->setObjectName(QStringLiteral("Status"));
  statusBar()->addWidget(m_controls.Status, 1);

  // A main window has no default button: Enter annotates and Esc stops
  // wherever the focus is, as a dialog's default and cancel buttons do.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* annotate = new QShortcut(QKeySequence(key), this);
    connect(annotate, &QShortcut::activated, this, &SpectrumWindow::Annotate);
  }
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stop, &QShortcut::activated, this, &SpectrumWindow::Stop);

  // A text box takes the menu's shortcuts as its own (Ctrl+E moves a line
  // edit's cursor to the end): the window's come first wherever the focus
  // is, which only a filter on the application sees in time.
  qApp->installEventFilter(this);

  SetRunning(false);
  resize(DefaultSize);
}

SpectrumWindow::~SpectrumWindow() = default;

QWidget* SpectrumWindow::CreatePeaksBar() {
  auto* peaks = new QWidget;
  auto* layout = new QVBoxLayout(peaks);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new QHBoxLayout;
  m_controls.PeaksCaption = new QLabel;
  m_controls.PeaksCaption->setObjectName(QStringLiteral("PeaksCaption"));
  bar->addWidget(m_controls.PeaksCaption, 1);
  auto* scoreLabel = new QLabel(QStringLiteral("&Label peaks scoring at least:"));
  m_controls.LabelScore = new QDoubleSpinBox;
  m_controls.LabelScore->setObjectName(QStringLiteral("LabelScore"));
  m_controls.LabelScore->setRange(0, 1);
  m_controls.LabelScore->setDecimals(2);
  m_controls.LabelScore->setSingleStep(0.05);
  // The score from which a run recognises a molecule's isotope peaks.
  m_controls.LabelScore->setValue(RecognisedScore);
  m_controls.LabelScore->setToolTip(
      QStringLiteral("With isotopes, only the best candidates scoring at least this are "
                     "labelled on the plot"));
  scoreLabel->setBuddy(m_controls.LabelScore);
  connect(m_controls.LabelScore, &QDoubleSpinBox::valueChanged, this,
          &SpectrumWindow::ShowAnnotations);
  bar->addWidget(scoreLabel);
  bar->addWidget(m_controls.LabelScore);
  layout->addLayout(bar);
  layout->addWidget(m_controls.Peaks, 1);
  return peaks;
}

void SpectrumWindow::CreateSpectraList(QVBoxLayout& layout) {
  auto* spectraLabel = new QLabel(QStringLiteral("Spectra (choose none for all):"));
  auto* list = new QTableView;
  m_controls.Spectra = list;
  list->setObjectName(QStringLiteral("Spectra"));
  list->setModel(m_spectrumList);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->verticalHeader()->hide();
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  list->setWordWrap(false);
  list->horizontalHeader()->setStretchLastSection(true);
  // Widths from the rows in view: each row's header is read when shown.
  list->horizontalHeader()->setResizeContentsPrecision(0);
  list->verticalHeader()->setResizeContentsPrecision(0);
  connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (!current.isValid() || m_spectra == nullptr) return;
            ShowSpectrum(m_spectrumList->Position(current.row()));
          });
  layout.addWidget(spectraLabel);
  layout.addWidget(list, 2);
}

void SpectrumWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  m_fileMenu = file;
  file->addAction(QStringLiteral("&Open spectrum or peak list..."), QKeySequence::Open, this,
                  &SpectrumWindow::OpenWithDialog);
  file->addAction(QStringLiteral("&Export CSV..."), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                  &SpectrumWindow::ExportCsvWithDialog);
  file->addAction(QStringLiteral("Export &picture..."),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this,
                  &SpectrumWindow::ExportPictureWithDialog);
  file->addAction(QStringLiteral("&Copy command line"), this, &SpectrumWindow::CopyCommandLine);
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                  &QWidget::close);
}

QWidget* SpectrumWindow::CreateSettings() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  SpectrumWindowControls& c = m_controls;
  m_settings = new SettingsPanel(*m_context.System);
  layout->addWidget(m_settings, 3);
  c.Ppm = qobject_cast<QLineEdit*>(m_settings->Box("ppm"));
  c.Da = qobject_cast<QLineEdit*>(m_settings->Box("da"));
  c.Ions = qobject_cast<QComboBox*>(m_settings->Box("ions"));
  c.Isotopes = qobject_cast<QCheckBox*>(m_settings->Box("isotopes"));
  c.IsotopeErrors = qobject_cast<QSpinBox*>(m_settings->Box("isotope-errors"));
  c.MsLevel = qobject_cast<QSpinBox*>(m_settings->Box("ms-level"));
  c.MinIntensity = qobject_cast<QLineEdit*>(m_settings->Box("min-intensity"));
  c.Top = qobject_cast<QLineEdit*>(m_settings->Box("top"));
  c.Rules = qobject_cast<QPlainTextEdit*>(m_settings->Box("rule"));
  // A text box takes Enter before any shortcut sees it; here Enter
  // annotates as everywhere else in the window.
  c.Rules->installEventFilter(this);

  CreateSpectraList(*layout);

  auto* buttons = new QHBoxLayout;
  c.Annotate = new QPushButton(QStringLiteral("&Annotate"));
  c.Annotate->setObjectName(QStringLiteral("Annotate"));
  c.Stop = new QPushButton(QStringLiteral("S&top"));
  c.Stop->setObjectName(QStringLiteral("Stop"));
  connect(c.Annotate, &QPushButton::clicked, this, &SpectrumWindow::Annotate);
  connect(c.Stop, &QPushButton::clicked, this, &SpectrumWindow::Stop);
  buttons->addWidget(c.Annotate);
  buttons->addWidget(c.Stop);
  layout->addLayout(buttons);
  c.Progress = new QProgressBar;
  c.Progress->setObjectName(QStringLiteral("Progress"));
  c.Progress->setTextVisible(true);
  c.Progress->setFormat(QString());
  layout->addWidget(c.Progress);
  panel->setMinimumWidth(280);
  return panel;
}

bool SpectrumWindow::Open(const QString& path) {
  const std::string bytes = FileNameBytes(path);
  const bool peakList = IsPeakListPath(bytes);
  std::unique_ptr<SpectrumSource> spectra;
  std::vector<Peak> listPeaks;
  try {
    if (peakList) {
      for (const ListedPeak& peak : ReadPeakList(bytes)) {
        // A list without intensities is drawn with sticks of one height.
        listPeaks.push_back({peak.Mz, peak.Intensity.value_or(1)});
      }
    } else {
      spectra = OpenSpectrumFile(bytes);
      if (spectra->Count() == 0) {
        ShowMessage(path + QStringLiteral(": the file holds no spectrum"));
        return false;
      }
    }
  } catch (const FileError& error) {
    ShowMessage(FileErrorText(error));
    return false;
  }
  if (IsRunning()) {
    // Its batches and its end may already wait in the event queue.
    m_dropRun = true;
    Stop();
  }
  m_path = bytes;
  m_peakList = peakList;
  m_spectrumList->SetSpectra(spectra.get());
  m_spectra = std::move(spectra);
  m_listPeaks = std::move(listPeaks);
  ClearResults();
  setWindowTitle(Title(m_path));

  m_controls.Spectra->setEnabled(!m_peakList);
  m_controls.Spectra->resizeColumnsToContents();
  m_controls.Status->setText(
      m_peakList
          ? Counted(m_listPeaks.size(), "peak", "peaks")
          : Counted(static_cast<std::size_t>(m_spectrumList->rowCount()), "spectrum", "spectra"));
  if (m_peakList) {
    ShowSpectrum(0);
  } else {
    // Showing the first spectrum: the list's current row.
    m_controls.Spectra->selectionModel()->setCurrentIndex(m_spectrumList->index(0, 0),
                                                          QItemSelectionModel::NoUpdate);
    ShowSpectrum(1);
  }
  return true;
}

void SpectrumWindow::ClearResults() {
  m_shownRun.reset();
  m_exportable = false;
  m_peakModel->Clear();
  m_candidateModel->Clear();
  m_pendingCandidates.reset();
  m_candidatesFor.reset();
  m_selectedRow = -1;
  m_controls.Plot->SetMirroredEnvelope({});
}

void SpectrumWindow::ApplyArguments(const WindowArguments& arguments) {
  m_settings->SetGiven(arguments.Job, arguments.Given);
  if (!arguments.Job.FormulaTablePath.empty()) {
    try {
      m_context.Formulas = LoadGroupFormulaTable(arguments.Job.FormulaTablePath);
      m_context.FormulaTablePath = arguments.Job.FormulaTablePath;
    } catch (const FileError& error) {
      ShowMessage(FileErrorText(error));
    }
  }
  if (arguments.SpectrumPath) Open(*arguments.SpectrumPath);
}

std::optional<SpectrumRunRequest> SpectrumWindow::Request(QString& problem,
                                                          QStringList* warnings) const {
  problem.clear();
  if (m_path.empty()) {
    problem = QStringLiteral("Open a spectrum or a peak list first (File, Open).");
    return std::nullopt;
  }
  std::optional<AnnotationJob> job = m_settings->Job(problem);
  if (!job) return std::nullopt;
  SpectrumRunRequest request;
  request.Path = m_path;
  request.PeakList = m_peakList;
  if (!job->Ppm && !job->Da) {
    problem = QStringLiteral("Give a tolerance in ppm, in Da or both.");
    return std::nullopt;
  }
  job->GroupMassTablePath = m_context.GroupMassTablePath;
  job->FormulaTablePath = m_context.FormulaTablePath;
  if (!m_peakList) job->Selection.Scans = ChosenScans();
  request.Job = std::move(*job);
  request.Form = m_context.Form();
  if (auto requestProblem = RequestProblem(request)) {
    problem = std::move(*requestProblem);
    // The form's limits are of what was typed into Form1, not of its file.
    if (!problem.startsWith(QStringLiteral("The box"))) problem.prepend(QStringLiteral("Form1: "));
    return std::nullopt;
  }
  // The counted groups and their maxima are the same for every ion type.
  SearchSettings settings = DeriveSearchSettings(request.Form);

  // The box read as a file of rules is, for the line of an error; the job
  // holds the same rules without the blank lines and those of "#".
  CountRules rules;
  try {
    std::istringstream box(Latin1Bytes(m_controls.Rules->toPlainText()));
    rules = ReadCountRules(box, Latin1Bytes(PanelBoxName(*FindRunSetting("rule"))), request.Form,
                           settings.GroupCount);
  } catch (const FileError& error) {
    problem = Latin1Text(error.what());
    return std::nullopt;
  }
  if (!rules.empty()) request.Rules = std::make_shared<const CountRules>(std::move(rules));
  // Before any search, so that the results shown stay.
  settings.Rules = request.Rules;
  if (const auto nothing = NothingToFind(settings)) {
    problem = QStringLiteral("Form1: ") + Latin1Text(*nothing);
    return std::nullopt;
  }

  if (request.Job.Isotopes == IsotopeScoring::On && m_context.FormulaTablePath.empty()) {
    problem = QStringLiteral(
                  "The isotope scores need a group-formula table: there is no %1 in %2, where "
                  "the form was read, and none was given with --formulas. Put one there, or "
                  "clear the box \"Rank by isotope fit\".")
                  .arg(QString::fromLatin1(GroupFormulaFileName), QDir::currentPath());
    return std::nullopt;
  }
  const GroupFormulas formulas =
      MatchGroupFormulas(m_context.Formulas, request.Form, settings,
                         m_context.FormulaTablePath.empty() ? std::string(GroupFormulaFileName)
                                                            : m_context.FormulaTablePath);
  request.GroupFormulas = formulas.Rows;
  if (warnings != nullptr) {
    for (const std::string& warning : formulas.Warnings) {
      warnings->append(QString::fromStdString(warning));
    }
  }
  return request;
}

std::optional<std::vector<PositionRange>> SpectrumWindow::ChosenScans() const {
  // Chosen spectra, or every one: a run of all is a run without --scans.
  const QModelIndexList chosen = m_controls.Spectra->selectionModel()->selectedRows();
  if (chosen.isEmpty() || chosen.size() >= m_spectrumList->rowCount()) return std::nullopt;
  std::vector<std::size_t> positions;
  for (const QModelIndex& index : chosen)
    positions.push_back(m_spectrumList->Position(index.row()));
  std::sort(positions.begin(), positions.end());
  std::vector<PositionRange> ranges;
  for (const std::size_t position : positions) {
    if (!ranges.empty() && ranges.back().Last + 1 == position) {
      ranges.back().Last = position;
    } else {
      ranges.push_back({position, position});
    }
  }
  return ranges;
}

void SpectrumWindow::Annotate() {
  if (IsRunning()) return;
  QString problem;
  QStringList warnings;
  std::optional<SpectrumRunRequest> request = Request(problem, &warnings);
  if (!request) {
    ShowMessage(problem);
    return;
  }
  ClearResults();
  m_shownRun = *request;
  m_job = WorkerJob::Annotating;
  ShowAnnotations();
  // The tables' warnings stay in view while the run goes, and after it.
  m_runWarnings = warnings.join(QLatin1Char(' '));
  m_controls.Status->setText(m_runWarnings.isEmpty() ? QStringLiteral("Annotating...")
                                                     : m_runWarnings);
  if (m_worker->Start(std::move(*request))) SetRunning(true);
}

bool SpectrumWindow::CanExportCsv() const { return m_exportable && !IsRunning(); }

void SpectrumWindow::Stop() {
  if (IsRunning()) m_worker->Stop();
}

bool SpectrumWindow::IsRunning() const { return m_worker->IsRunning(); }

void SpectrumWindow::OnBatch(const AnnotatedBatch& batch) {
  if (m_dropRun) return;
  if (!m_peakList) m_spectrumList->SetPeakCount(batch.SpectrumPosition, batch.PeakCount);
  if (batch.Annotated.empty()) return;
  const bool first = m_peakModel->rowCount() == 0;
  m_peakModel->Append(batch.SpectrumPosition, batch.Annotated);
  // Widths for the texts, once the first rows are in and again at the end:
  // the user's own widths stay while the run goes.
  if (first) m_controls.Peaks->resizeColumnsToContents();
  if (batch.SpectrumPosition == m_peakModel->ShownSpectrum()) ShowAnnotations();
}

void SpectrumWindow::OnFinished(const SpectrumRunResult& result) {
  SetRunning(false);
  const WorkerJob job = std::exchange(m_job, WorkerJob::None);
  if (m_dropRun) {
    m_dropRun = false;
    emit RunFinished();
    return;
  }
  if (job == WorkerJob::Exporting) {
    switch (result.Outcome) {
      case SpectrumRunOutcome::Complete:
      case SpectrumRunOutcome::SomeAtCapacity:
        m_controls.Status->setText(QStringLiteral("Wrote ") + m_exportPath);
        break;
      case SpectrumRunOutcome::Stopped:
        m_controls.Status->setText(QStringLiteral("Export stopped; nothing written to ") +
                                   m_exportPath);
        break;
      case SpectrumRunOutcome::Failed:
        m_controls.Status->setText(QString());
        ShowMessage(result.Message);
        break;
    }
    emit RunFinished();
    return;
  }
  const QString peaks = Counted(m_peakModel->PeakCount(), "peak", "peaks");
  switch (result.Outcome) {
    case SpectrumRunOutcome::Complete:
      m_controls.Peaks->resizeColumnsToContents();
      m_exportable = true;
      m_controls.Status->setText(peaks + QStringLiteral(" annotated."));
      break;
    case SpectrumRunOutcome::SomeAtCapacity:
      m_controls.Peaks->resizeColumnsToContents();
      m_exportable = true;
      m_controls.Status->setText(
          peaks +
          QStringLiteral(" annotated; some searches stopped at 500 combinations: narrow the "
                         "tolerance, the maxima or the rules."));
      break;
    case SpectrumRunOutcome::Stopped:
      m_controls.Status->setText(QStringLiteral("Stopped; %1 annotated before.").arg(peaks));
      break;
    case SpectrumRunOutcome::Failed:
      m_controls.Status->setText(QString());
      ShowMessage(result.Message);
      break;
  }
  const bool ended = result.Outcome == SpectrumRunOutcome::Complete ||
                     result.Outcome == SpectrumRunOutcome::SomeAtCapacity;
  if (!m_runWarnings.isEmpty() && ended) {
    m_controls.Status->setText(m_controls.Status->text() + QLatin1Char(' ') + m_runWarnings);
  }
  emit RunFinished();
}

void SpectrumWindow::SetRunning(bool running) {
  m_controls.Annotate->setEnabled(!running);
  m_controls.Stop->setEnabled(running);
  if (!running) {
    m_controls.Progress->setRange(0, 1);
    m_controls.Progress->setValue(0);
    m_controls.Progress->setFormat(QString());
  } else {
    m_controls.Progress->setRange(0, 0);  // busy until the first progress text
  }
}

void SpectrumWindow::ShowSpectrum(std::size_t position) {
  std::vector<PlotPeak> peaks;
  bool profile = false;
  if (m_peakList) {
    for (const Peak& peak : m_listPeaks) peaks.push_back({peak.Mz, peak.Intensity});
  } else {
    try {
      // Profile data is drawn as stored, a line, under the labels of the
      // peaks picked from it that the annotation searched.
      SpectrumSignal signal = m_spectra->Signal(position);
      profile = signal.Profile;
      for (const Peak& point : signal.Points) peaks.push_back({point.Mz, point.Intensity});
    } catch (const FileError& error) {
      ShowMessage(FileErrorText(error));
      return;
    }
  }
  m_candidateModel->Clear();
  m_candidatesFor.reset();
  m_selectedRow = -1;
  m_peakModel->ShowSpectrum(position);
  m_controls.Plot->SetSpectrum(std::move(peaks), profile);
  m_controls.Plot->SetMirroredEnvelope({});
  ShowAnnotations();
}

namespace {

// The counted groups that every composition labelled holds alike, as many
// times each: a label need not repeat them. None when the labels are of
// fewer than two compositions, whose every group would be alike.
std::vector<int> GroupsHeldAlike(const std::vector<const AnnotatedCandidate*>& labelled,
                                 std::size_t groupCount) {
  std::vector<int> alike;
  const auto differs = [&](const AnnotatedCandidate* c) {
    return c->Counts != labelled.front()->Counts;
  };
  if (labelled.empty() || std::none_of(labelled.begin(), labelled.end(), differs)) return alike;
  for (std::size_t group = 0; group < groupCount; ++group) {
    const std::int16_t count = labelled.front()->Counts[group];
    if (count > 0 && std::all_of(labelled.begin(), labelled.end(),
                                 [&](const auto* c) { return c->Counts[group] == count; })) {
      alike.push_back(static_cast<int>(group));
    }
  }
  return alike;
}

}  // namespace

void SpectrumWindow::ShowAnnotations() {
  const bool scored = m_shownRun && m_shownRun->Job.Isotopes == IsotopeScoring::On;
  m_controls.LabelScore->setEnabled(scored);
  const double leastScore = m_controls.LabelScore->value();
  std::vector<PlotIsotopeMark> isotopes;
  std::vector<const AnnotatedPeak*> labelled;
  std::vector<const AnnotatedCandidate*> compositions;
  for (const AnnotatedPeak& peak : m_peakModel->ShownPeaks()) {
    if (peak.IsotopeOf) {
      isotopes.push_back({peak.Mz, peak.Intensity.value_or(1), peak.IsotopeOf->LowerMz});
    } else if (peak.Best) {
      const AnnotatedCandidate& best = peak.Candidates[*peak.Best];
      // With isotopes every peak has a best candidate, noise too: its
      // score says whether it is a molecule.
      if (scored && !(best.Score && *best.Score >= leastScore)) continue;
      labelled.push_back(&peak);
      compositions.push_back(&best);
    }
  }
  std::vector<std::string> names;
  if (m_shownRun) {
    const int groupCount = DeriveSearchSettings(m_shownRun->Form).GroupCount;
    for (int k = 0; k < groupCount; ++k) names.push_back(m_shownRun->Form.Rows[k].Name);
  }
  const std::vector<int> alike = GroupsHeldAlike(compositions, names.size());
  std::vector<PlotLabel> labels;
  for (const AnnotatedPeak* peak : labelled) {
    const AnnotatedCandidate& best = peak->Candidates[*peak->Best];
    Hit shown;
    shown.Counts = best.Counts;
    for (const int group : alike) shown.Counts[static_cast<std::size_t>(group)] = 0;
    std::string composition;
    AppendCompositionName(composition, shown, names);
    QString text = Latin1Text(composition);
    if (!best.Ion.empty()) text += QLatin1Char(' ') + Latin1Text(best.Ion);
    labels.push_back({peak->Mz, peak->Intensity.value_or(1), text});
  }
  m_controls.Plot->SetAnnotations(std::move(labels), std::move(isotopes));

  QString caption = m_peakList
                        ? QStringLiteral("Peaks of the list")
                        : QStringLiteral("Peaks of spectrum %1").arg(m_peakModel->ShownSpectrum());
  if (!alike.empty()) {
    QStringList held;
    for (const int group : alike) {
      held << Latin1Text(names[static_cast<std::size_t>(group)]) +
                  QString::number(compositions.front()->Counts[static_cast<std::size_t>(group)]);
    }
    caption += QStringLiteral("; every label also holds ") + held.join(QLatin1Char(' '));
  }
  m_controls.PeaksCaption->setText(caption);
}

void SpectrumWindow::SelectPeak(const QModelIndex& index) {
  m_candidateModel->Clear();
  m_candidatesFor.reset();
  m_controls.Plot->SetMirroredEnvelope({});
  if (!index.isValid()) {
    m_selectedRow = -1;
    return;
  }
  m_selectedRow = m_peakSort->mapToSource(index).row();
  const AnnotatedPeak& peak = m_peakModel->Peak(m_selectedRow);
  const double charge = peak.Best ? std::fabs(peak.Candidates[*peak.Best].Charge) : 1.0;
  // The envelope from one spacing below to six above, at the ion's charge.
  m_controls.Plot->ZoomTo(peak.Mz - 1.5 / charge, peak.Mz + 6.5 / charge);
  if (peak.CandidateCount == 0 || !m_shownRun) return;
  m_candidatesFor = CandidatesOf{m_peakModel->ShownSpectrum(), peak.Mz};
  m_pendingCandidates = m_candidatesFor;
  WorkOutCandidates();
}

void SpectrumWindow::WorkOutCandidates() {
  if (m_candidateWorker->IsRunning()) {
    // The next is started when this one has stopped.
    m_candidateWorker->Stop();
    return;
  }
  if (!m_pendingCandidates || !m_shownRun) return;
  const CandidatesOf wanted = *std::exchange(m_pendingCandidates, std::nullopt);
  m_candidateWorker->StartCandidates(*m_shownRun, wanted.Position, wanted.Mz);
}

void SpectrumWindow::OnCandidates(const AnnotatedPeak& peak) {
  // A peak chosen since, or no longer shown, waits for its own.
  if (!m_candidatesFor || peak.Mz != m_candidatesFor->Mz ||
      (!m_peakList && peak.SpectrumPosition != m_candidatesFor->Position)) {
    return;
  }
  m_candidateModel->SetPeak(peak);
  m_controls.Candidates->resizeColumnsToContents();
  if (peak.Best) {
    // The best candidate's row chosen, which draws its envelope.
    const QModelIndex best =
        m_candidateSort->mapFromSource(m_candidateModel->index(static_cast<int>(*peak.Best), 0));
    m_controls.Candidates->selectionModel()->setCurrentIndex(
        best, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  emit CandidatesShown();
}

void SpectrumWindow::SelectCandidate(const QModelIndex& index) {
  if (!index.isValid()) return;
  const AnnotatedCandidate& chosen =
      m_candidateModel->Candidate(m_candidateSort->mapToSource(index).row());
  std::vector<PlotPeak> predicted;
  for (const IsotopePeak& isotope : chosen.Envelope) {
    predicted.push_back({isotope.Mz, isotope.Abundance});
  }
  m_controls.Plot->SetMirroredEnvelope(std::move(predicted));
}

bool SpectrumWindow::ExportCsv(const QString& path) {
  if (!m_exportable || !m_shownRun) {
    ShowMessage(
        QStringLiteral("There is no complete annotation to export: press Annotate and "
                       "let it finish."));
    return false;
  }
  if (IsRunning()) {
    ShowMessage(QStringLiteral("The table is being exported: wait for it, or stop it (Esc)."));
    return false;
  }
  // The run again, its table written into the file as it comes: a run's
  // table can be larger than the memory it would be held in.
  m_exportPath = path;
  m_job = WorkerJob::Exporting;
  if (!m_worker->StartExport(*m_shownRun, FileNameBytes(path))) return false;
  SetRunning(true);
  m_controls.Status->setText(QStringLiteral("Exporting to ") + path + QStringLiteral("..."));
  return true;
}

bool SpectrumWindow::ExportPicture(const QString& path) {
  QString error;
  if (!m_controls.Plot->ExportPicture(path, error)) {
    ShowMessage(error);
    return false;
  }
  m_controls.Status->setText(QStringLiteral("Wrote ") + path);
  return true;
}

bool SpectrumWindow::FormFileHolds(const QString& path, const FormState& form) const {
  try {
    // The file as kestrin-report reads it: each name's mass from the table.
    GroupMassTable table;
    if (!m_context.GroupMassTablePath.empty()) {
      table = LoadGroupMassTable(m_context.GroupMassTablePath);
    }
    FormState read;
    (void)ReadForm(FileNameBytes(path), read, [&](int) { ApplyGroupMasses(table, read); });
    return SameSearch(read, form);
  } catch (const FileError&) {
    return false;
  }
}

void SpectrumWindow::CopyCommandLine() {
  // The run whose table is shown, not the boxes' edits since; before any
  // run, the run Annotate would start.
  QString problem;
  std::optional<SpectrumRunRequest> request =
      m_shownRun && m_shownRun->Path == m_path ? m_shownRun : Request(problem);
  if (!request) {
    ShowMessage(problem);
    return;
  }
  QString form = m_context.FormPath ? m_context.FormPath() : QString();
  if (form.isEmpty() || !FormFileHolds(form, request->Form)) {
    const QString why =
        form.isEmpty()
            ? QStringLiteral("The form of this run is in no file, so no command can read it.")
            : QStringLiteral(
                  "%1 holds another form than the one this run searched (Form1 has "
                  "changed since it was read or saved).")
                  .arg(form);
    if (!m_context.System->AskYesNo(
            this, why + QStringLiteral(" Save the run's form to a file for the command?"))) {
      m_controls.Status->setText(QStringLiteral("Not copied: ") + why);
      return;
    }
    const FileDialogRequest save{QStringLiteral("Form data file (*.dat)|*.dat"), 1,
                                 form.isEmpty() ? QStringLiteral("form.dat") : form};
    const std::optional<QString> path = m_context.System->AskSaveFileName(this, save);
    if (!path) {
      m_controls.Status->setText(QStringLiteral("Not copied: ") + why);
      return;
    }
    try {
      SaveForm(FileNameBytes(*path), request->Form);
    } catch (const FileError& error) {
      ShowMessage(FileErrorText(error));
      return;
    }
    if (m_context.FormSaved) m_context.FormSaved(*path);
    form = *path;
  }
  const QString command = CommandLine(*request, form);
  QApplication::clipboard()->setText(command);
  m_controls.Status->setText(QStringLiteral("Copied: ") + command);
}

void SpectrumWindow::OpenWithDialog() {
  const FileDialogRequest request{
      QStringLiteral("Spectra and peak lists (*.mzML *.mzXML *.mgf *.ms1 *.txt *.csv *.tsv)|"
                     "*.mzML;*.mzXML;*.mgf;*.ms1;*.txt;*.csv;*.tsv|All files (*)|*"),
      1, QString()};
  if (const auto path = m_context.System->AskOpenFileName(this, request)) Open(*path);
}

QString SpectrumWindow::SuggestedName(const QString& ending) const {
  const QFileInfo file(FileNameText(m_path));
  const QString base = m_path.empty() ? QStringLiteral("spectrum") : file.completeBaseName();
  const QString folder = m_path.empty() ? QString() : file.absolutePath() + u'/';
  return folder + base + ending;
}

void SpectrumWindow::ExportCsvWithDialog() {
  // The name Copy command line gives the table: the file's, beside it.
  const FileDialogRequest request{QStringLiteral("CSV table (*.csv)|*.csv"), 1,
                                  SuggestedName(QStringLiteral("-annotated.csv")),
                                  MissingExtension::FromFilter};
  if (const auto path = m_context.System->AskSaveFileName(this, request)) ExportCsv(*path);
}

void SpectrumWindow::ExportPictureWithDialog() {
  const QString spectrum =
      m_peakList ? QString() : QStringLiteral("-spectrum-%1").arg(m_peakModel->ShownSpectrum());
  const FileDialogRequest request{
      QStringLiteral("PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document "
                     "(*.pdf)|*.pdf"),
      1, SuggestedName(spectrum + QStringLiteral(".png")), MissingExtension::FromFilter};
  if (const auto path = m_context.System->AskSaveFileName(this, request)) ExportPicture(*path);
}

void SpectrumWindow::AddToStatus(const QString& text) {
  const QString shown = m_controls.Status->text();
  m_controls.Status->setText(shown.isEmpty() ? text : shown + QStringLiteral(". ") + text);
}

void SpectrumWindow::ShowMessage(const QString& text) { m_context.System->ShowMessage(this, text); }

bool SpectrumWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QAction* action : m_fileMenu->actions()) {
      // Left unaccepted, the override lets the shortcut go to the menu.
      if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
    }
  }
  if (watched == m_controls.Rules && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
      Annotate();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

void SpectrumWindow::closeEvent(QCloseEvent* event) {
  // The runs end with the window; the workers' threads are joined when they go.
  Stop();
  m_candidateWorker->Stop();
  event->accept();
}

}  // namespace kestrin
