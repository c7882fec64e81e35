/*
 * Turns a sample sheet and the settings on screen into a study run by a worker, and shows what
 * comes back. Open reads a sheet and calls Run, Run has Request check and gather the input, and
 * the worker's Finished signal brings the outcome to OnFinished, which hands a complete study to
 * ShowStudy. The matrix's current row is what decides the glycan in the bars, so clicks in the
 * table and in the heat map both end in ChooseGlycan. One worker serves studies and table exports
 * alike; m_job tells which is going, and m_runNext holds back the study of a sheet opened
 * meanwhile.
 */
#include "ui/StudyWindow.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QVBoxLayout>
#include <sstream>

#include "annotation/AnnotationJob.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/RuleFile.h"
#include "ui/PeakTableModel.h"
#include "ui/Platform.h"
#include "ui/SettingsPanel.h"
#include "ui/SpectrumRun.h"
#include "ui/StudyCharts.h"
#include "ui/StudyMatrixModel.h"
#include "ui/TextBytes.h"
#include "ui/WindowArguments.h"

namespace kestrin {
namespace {

// The matrix above, the pictures side by side below it, beside the settings.
constexpr QSize DefaultSize(1280, 860);

// A count of 1 gives "1 sample", while 0 and 12 give "0 samples" and "12 samples".
QString Counted(std::size_t count, const char* one, const char* many) {
  return QString::number(count) + QLatin1Char(' ') + QLatin1String(count == 1 ? one : many);
}

QString Title(const SampleSheet& sheet) {
  return QFileInfo(FileNameText(sheet.Path)).fileName() + QStringLiteral(" - Kestrin");
}

}  // namespace

// The order matters: CreateSettings and CreateResults fill m_controls, and the closing
// SetRunning(false) uses the buttons and the progress bar through those pointers. The platform in
// the context must not be null, since the settings panel is given a reference to it.
StudyWindow::StudyWindow(StudyWindowContext context, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)) {
  setObjectName(QStringLiteral("StudyWindow"));
  setWindowTitle(QStringLiteral("Study - Kestrin"));
  m_worker = new StudyWorker(this);
  connect(m_worker, &StudyWorker::Finished, this, &StudyWindow::OnFinished);
  // The first count ends the busy display that SetRunning(true) began, because it replaces the
  // range 0 to 0 with a real total.
  connect(m_worker, &StudyWorker::Progress, this, [this](const ProgressCount& count) {
    m_controls.Progress->setRange(0, static_cast<int>(count.Total));
    m_controls.Progress->setValue(static_cast<int>(count.Current));
    m_controls.Progress->setFormat(QString::fromStdString(ProgressCountText(count)));
  });

  CreateMenus();
  auto* central = new QSplitter(Qt::Horizontal);
  central->setObjectName(QStringLiteral("SettingsAndResults"));
  central->setChildrenCollapsible(false);
  QWidget* settings = CreateSettings();
  central->addWidget(settings);
  central->addWidget(CreateResults());
  central->setStretchFactor(1, 1);
  // The settings start at their minimum of 280 and the results get the other 1280 - 280 = 1000.
  // With the stretch factor on the results, widening the window widens them and not the settings.
  central->setSizes({settings->minimumWidth(), DefaultSize.width() - settings->minimumWidth()});
  setCentralWidget(central);

  m_controls.Status = new QLabel;
  m_controls.Status->setObjectName(QStringLiteral("Status"));
  statusBar()->addWidget(m_controls.Status, 1);

  // As in the spectrum window: Enter runs and Esc stops wherever the focus is.
  for (const int key : {Qt::Key_Return, Qt::Key_Enter}) {
    auto* run = new QShortcut(QKeySequence(key), this);
    connect(run, &QShortcut::activated, this, &StudyWindow::Run);
  }
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stop, &QShortcut::activated, this, &StudyWindow::Stop);

  // Puts the buttons and the bar into their idle state; both must exist by now.
  SetRunning(false);
  resize(DefaultSize);
}

StudyWindow::~StudyWindow() = default;

// The export entries stay enabled at all times. Whether a table can be exported is decided in
// ExportTable when it is called, so the menu needs no updating as studies come and go.
void StudyWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Open study..."), QKeySequence::Open, this,
                  &StudyWindow::OpenWithDialog);
  file->addAction(QStringLiteral("Export study &table..."), this,
                  [this] { ExportTableWithDialog(StudyTable::Long); });
  file->addAction(QStringLiteral("Export &matrix..."), this,
                  [this] { ExportTableWithDialog(StudyTable::Matrix); });
  file->addAction(QStringLiteral("Export &bar chart..."), this,
                  [this] { ExportPictureWithDialog(Picture::Bars); });
  file->addAction(QStringLiteral("Export &heat map..."), this,
                  [this] { ExportPictureWithDialog(Picture::HeatMap); });
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                  &QWidget::close);
}

// Builds the left side and leaves its controls in m_controls, where Request, Open's messages and
// SetRunning find them. The minimum width set at the end is also what the constructor reads to
// divide the window.
QWidget* StudyWindow::CreateSettings() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  StudyWindowControls& c = m_controls;
  c.Sheet = new QLabel(QStringLiteral("No sample sheet: File, Open study..."));
  c.Sheet->setObjectName(QStringLiteral("Sheet"));
  c.Sheet->setWordWrap(true);
  layout->addWidget(c.Sheet);
  // The spectrum window's settings, remembered alike: a study searches
  // every run as that window searches one.
  c.Settings = new SettingsPanel(*m_context.System);
  layout->addWidget(c.Settings, 1);
  auto* buttons = new QHBoxLayout;
  c.Run = new QPushButton(QStringLiteral("&Run study"));
  c.Run->setObjectName(QStringLiteral("Run"));
  c.Stop = new QPushButton(QStringLiteral("S&top"));
  c.Stop->setObjectName(QStringLiteral("Stop"));
  connect(c.Run, &QPushButton::clicked, this, &StudyWindow::Run);
  connect(c.Stop, &QPushButton::clicked, this, &StudyWindow::Stop);
  buttons->addWidget(c.Run);
  buttons->addWidget(c.Stop);
  layout->addLayout(buttons);
  c.Progress = new QProgressBar;
  c.Progress->setObjectName(QStringLiteral("Progress"));
  c.Progress->setTextVisible(true);
  layout->addWidget(c.Progress);
  panel->setMinimumWidth(280);
  return panel;
}

// Chains the study's model, a sorting proxy and the view. The view's rows are therefore the
// proxy's rows, and an index has to be mapped before it is used on the study's Glycans, or mapped
// back before it is used on the view.
QWidget* StudyWindow::CreateResults() {
  StudyWindowControls& c = m_controls;
  m_matrix = new StudyMatrixModel(this);
  m_matrixSort = new QSortFilterProxyModel(this);
  m_matrixSort->setSourceModel(m_matrix);
  // Sorts by the model's numbers instead of its display text; as text, "10" would come before "9".
  m_matrixSort->setSortRole(SortRole);
  c.Matrix = new QTableView;
  c.Matrix->setObjectName(QStringLiteral("Matrix"));
  c.Matrix->setModel(m_matrixSort);
  c.Matrix->setSortingEnabled(true);
  c.Matrix->sortByColumn(-1, Qt::AscendingOrder);  // in the features' order until a click
  c.Matrix->setSelectionBehavior(QAbstractItemView::SelectRows);
  c.Matrix->setSelectionMode(QAbstractItemView::SingleSelection);
  c.Matrix->setEditTriggers(QAbstractItemView::NoEditTriggers);
  c.Matrix->setAlternatingRowColors(true);
  c.Matrix->setWordWrap(false);
  c.Matrix->verticalHeader()->hide();
  c.Matrix->verticalHeader()->setDefaultSectionSize(c.Matrix->fontMetrics().height() + 6);
  c.Matrix->horizontalHeader()->setHighlightSections(false);
  // Widths from the first rows: a study of many glycans by many samples
  // would hold the window up while every cell was measured.
  c.Matrix->horizontalHeader()->setResizeContentsPrecision(100);
  // This must follow setModel, which gives the view a new selection model; a connection made
  // earlier would be to the one replaced.
  connect(c.Matrix->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { ChooseGlycan(current); });

  c.Bars = new StudyBarChart;
  c.HeatMap = new StudyHeatMap;
  connect(c.HeatMap, &StudyHeatMap::GlycanClicked, this, [this](std::size_t glycan) {
    // The heat map reports an index into Glycans, which is a source row. The table may have that
    // glycan elsewhere: glycan 7 can stand in row 0 after a sort.
    const QModelIndex shown =
        m_matrixSort->mapFromSource(m_matrix->index(static_cast<int>(glycan), 0));
    // Moving the current row is enough to update the bars, since currentRowChanged then calls
    // ChooseGlycan. The heat map need not touch the bars itself.
    m_controls.Matrix->selectionModel()->setCurrentIndex(
        shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
  // A study of many glycans gives each its line and scrolls.
  auto* heatMapArea = new QScrollArea;
  heatMapArea->setObjectName(QStringLiteral("HeatMapArea"));
  // Lets the heat map grow to fill the area when there is room, with scroll bars when its minimum
  // size needs more.
  heatMapArea->setWidgetResizable(true);
  heatMapArea->setFrameShape(QFrame::NoFrame);
  heatMapArea->setWidget(c.HeatMap);

  auto* pictures = new QSplitter(Qt::Horizontal);
  pictures->setObjectName(QStringLiteral("Pictures"));
  pictures->setChildrenCollapsible(false);
  pictures->addWidget(c.Bars);
  pictures->addWidget(heatMapArea);
  auto* results = new QSplitter(Qt::Vertical);
  results->setObjectName(QStringLiteral("MatrixAndPictures"));
  results->setChildrenCollapsible(false);
  results->addWidget(c.Matrix);
  results->addWidget(pictures);
  results->setSizes({300, 500});
  results->setStretchFactor(1, 1);
  return results;
}

// Reads into a local sheet first, so that a failure leaves m_sheet and the study shown untouched.
// True means that the sheet was read, not that its study started: Run may still refuse the
// settings with a message of its own.
bool StudyWindow::Open(const QString& path) {
  SampleSheet sheet;
  try {
    sheet = ReadSampleSheet(FileNameBytes(path));
  } catch (const FileError& error) {
    ShowMessage(FileErrorText(error));
    return false;
  }
  // From here the title and label name the new sheet, while m_study keeps the earlier study until
  // a new one completes.
  m_sheet = std::move(sheet);
  ShowSheet(*m_sheet);
  if (IsRunning()) {
    // The new sheet's study starts once the work going has ended.
    m_runNext = true;
    Stop();
  } else {
    // With the worker idle nothing has to end first, so the study starts at once.
    Run();
  }
  return true;
}

// The settings and the formula table go in before Open, because Open runs the study straight away
// and Request reads both.
void StudyWindow::ApplyArguments(const WindowArguments& arguments) {
  m_controls.Settings->SetGiven(arguments.Job, arguments.Given);
  if (!arguments.Job.FormulaTablePath.empty()) {
    try {
      // The path is set after the load has succeeded, so a table that cannot be read leaves the
      // earlier table and path in place as a matching pair. The sheet is still opened after the
      // message.
      m_context.Formulas = LoadGroupFormulaTable(arguments.Job.FormulaTablePath);
      m_context.FormulaTablePath = arguments.Job.FormulaTablePath;
    } catch (const FileError& error) {
      ShowMessage(FileErrorText(error));
    }
  }
  if (arguments.StudyPath) Open(*arguments.StudyPath);
}

// Checks step by step and stops at the first problem, which it writes into `problem` with an empty
// result. It starts nothing and changes no member, so it can be called just to learn whether Run
// would go ahead.
std::optional<StudyRequest> StudyWindow::Request(QString& problem, QString* warnings) const {
  problem.clear();
  if (!m_sheet) {
    problem = QStringLiteral("Open a sample sheet first (File, Open study).");
    return std::nullopt;
  }
  std::optional<AnnotationJob> job = m_controls.Settings->Job(problem);
  if (!job) return std::nullopt;
  // A feature's envelope is always scored, as kestrin-report --study
  // scores it, and its ions column names its ion types as typed.
  job->Isotopes = IsotopeScoring::On;
  if (job->IonsText.empty()) {
    problem = PanelBoxName(*FindRunSetting("ions")) +
              QStringLiteral(" is empty: a study names each feature's ion types, so give them.");
    return std::nullopt;
  }
  job->FormulaTablePath = m_context.FormulaTablePath;
  // Borrows the spectrum window's checks by filling in its kind of request, with the sheet's path
  // in the place of a spectrum's.
  SpectrumRunRequest checked;
  checked.Path = m_sheet->Path;
  checked.Job = *job;
  // The form is fetched once, and the checks, the search settings and the group names below use
  // this same state. Fetching it again could mix two versions if Form1 had changed.
  checked.Form = m_context.Form();
  if (auto requestProblem = RequestProblem(checked)) {
    problem = std::move(*requestProblem);
    // The form's limits are of what was typed into Form1.
    if (!problem.startsWith(QStringLiteral("The box"))) problem.prepend(QStringLiteral("Form1: "));
    return std::nullopt;
  }
  (void)CheckJob(*job);  // reads the ion types, which RequestProblem has checked
  const FormState& form = checked.Form;
  SearchSettings settings = DeriveSearchSettings(form);
  try {
    // The box read as a file of rules is, for the line of an error.
    const auto* rulesBox = qobject_cast<QPlainTextEdit*>(m_controls.Settings->Box("rule"));
    std::istringstream box(Latin1Bytes(rulesBox->toPlainText()));
    // The box's label is passed where a file's name would go, and the form and group count let the
    // rules be read against the groups in use.
    CountRules rules = ReadCountRules(box, Latin1Bytes(PanelBoxName(*FindRunSetting("rule"))), form,
                                      settings.GroupCount);
    // An empty box leaves Rules as DeriveSearchSettings made it.
    if (!rules.empty()) settings.Rules = std::make_shared<const CountRules>(std::move(rules));
  } catch (const FileError& error) {
    problem = Latin1Text(error.what());
    return std::nullopt;
  }
  // Asked after the rules are in, so that they are part of the settings it judges.
  if (const auto nothing = NothingToFind(settings)) {
    problem = QStringLiteral("Form1: ") + Latin1Text(*nothing);
    return std::nullopt;
  }
  // An empty path is the mark that no table was read, whether at start-up or from the command
  // line.
  if (m_context.FormulaTablePath.empty()) {
    problem = QStringLiteral(
                  "A study scores every feature's envelope, which needs a group-formula table: "
                  "there is no %1 in %2, where the form was read, and none was given with "
                  "--formulas. Put one there.")
                  .arg(QString::fromLatin1(GroupFormulaFileName), QDir::currentPath());
    return std::nullopt;
  }
  const GroupFormulas formulas =
      MatchGroupFormulas(m_context.Formulas, form, settings, m_context.FormulaTablePath);
  // Warnings do not stop the study. They are joined into one line for the status bar, and a caller
  // that does not want them passes null.
  if (warnings != nullptr) {
    QStringList all;
    for (const std::string& warning : formulas.Warnings) all << QString::fromStdString(warning);
    *warnings = all.join(QLatin1Char(' '));
  }

  StudyRequest request;
  request.Sheet = *m_sheet;
  request.Settings.Request.Search = MakeAnnotationRequest(
      *job, form, settings, IsotopeRequest{formulas.Rows, job->IsotopeErrors});
  request.Settings.Selection = job->Selection;
  request.Settings.Recalibrate = job->Recalibrate;
  request.Settings.MinScore = job->MinScore;
  request.Settings.Threads = JobThreads(*job);
  request.GroupNames = CountedGroupNames(form, settings);
  for (const IonType& ion : job->Ions) request.IonTexts.push_back(ion.Text);
  return request;
}

// Does nothing while work goes, so a second Enter cannot start a second study. The warnings are
// kept in m_warnings because the status needs them twice: now, and again beside the result in
// OnFinished.
void StudyWindow::Run() {
  if (IsRunning()) return;
  QString problem;
  QString warnings;
  std::optional<StudyRequest> request = Request(problem, &warnings);
  if (!request) {
    ShowMessage(problem);
    return;
  }
  m_warnings = warnings;
  // Set before Start, because OnFinished reads m_job to tell a study from an export.
  m_job = WorkerJob::Studying;
  m_controls.Status->setText(m_warnings.isEmpty() ? QStringLiteral("Running the study...")
                                                  : m_warnings);
  if (m_worker->Start(std::move(*request))) SetRunning(true);
}

// Leaves the buttons and m_job as they are; OnFinished resets them when the worker reports its
// end.
void StudyWindow::Stop() {
  if (IsRunning()) m_worker->Stop();
}

bool StudyWindow::IsRunning() const { return m_worker->IsRunning(); }

// Called by Open for the sheet just read and by ShowStudy for the sheet of the study shown. The
// label has the bare file name, and the full path is in its tool tip.
void StudyWindow::ShowSheet(const SampleSheet& sheet) {
  setWindowTitle(Title(sheet));
  const QFileInfo file(FileNameText(sheet.Path));
  m_controls.Sheet->setText(file.fileName() + QStringLiteral(": ") +
                            Counted(sheet.Samples.size(), "sample", "samples"));
  m_controls.Sheet->setToolTip(file.filePath());
}

void StudyWindow::ShowStudy(std::shared_ptr<const StudyShown> study) {
  // m_study is replaced before the model and the selection, because the new current row calls
  // ChooseGlycan, which reads m_study.
  m_study = std::move(study);
  ShowSheet(m_study->Sheet);
  // The old choice is an index into the old Glycans and could lie past the end of the new ones.
  m_chosen.reset();
  m_matrix->SetValues(m_study->Values);
  m_controls.Matrix->resizeColumnsToContents();
  m_controls.HeatMap->Show(m_study->Values);
  // Without rows there is no current row to set, so ChooseGlycan would not be called and the bars
  // would keep the former study. They are told directly that nothing is chosen.
  if (m_study->Values.Glycans.empty()) {
    m_controls.Bars->Show(m_study->Values, std::nullopt);
    return;
  }
  // Row 0 of the proxy is the top row as sorted now, which need not be Glycans[0] if the user has
  // clicked a header. Setting it draws the bars through ChooseGlycan.
  m_controls.Matrix->selectionModel()->setCurrentIndex(
      m_matrixSort->index(0, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Keeps m_chosen as an index into Glycans, not a row of the view, so it stays right when the table
// is sorted anew. An invalid index clears the choice and the bars.
void StudyWindow::ChooseGlycan(const QModelIndex& current) {
  if (!m_study) return;
  m_chosen.reset();
  if (current.isValid()) {
    m_chosen = static_cast<std::size_t>(m_matrixSort->mapToSource(current).row());
  }
  m_controls.Bars->Show(m_study->Values, m_chosen);
}

void StudyWindow::OnFinished(const StudyWorkResult& result) {
  // Comes first because Run, further down, may switch the window to running again, and a later
  // reset would undo that.
  SetRunning(false);
  // Takes the job and clears it in one step, before Run can set the next one. m_runNext is taken
  // the same way below, so that a waiting sheet is run once and not after each end.
  const WorkerJob job = std::exchange(m_job, WorkerJob::None);
  if (std::exchange(m_runNext, false)) {
    // The study of the sheet before, or an export, is dropped for the
    // study of the sheet now open; an export's failure is still told.
    if (job == WorkerJob::Exporting && result.Outcome == StudyWorkOutcome::Failed) {
      ShowMessage(result.Message);
    }
    Run();
    return;
  }
  // A failed or stopped study does not reach ShowStudy, so the study shown before stays in view
  // and can still be exported.
  if (result.Outcome == StudyWorkOutcome::Failed) {
    m_controls.Status->setText(QString());
    ShowMessage(result.Message);
  } else if (job == WorkerJob::Exporting) {
    // An export is not stopped: it writes a table already made.
    m_controls.Status->setText(QStringLiteral("Wrote ") + m_exportPath);
  } else if (result.Outcome == StudyWorkOutcome::Stopped) {
    m_controls.Status->setText(QStringLiteral("Stopped; nothing of this study is kept."));
  } else {
    ShowStudy(result.Study);
    const StudyValues& values = m_study->Values;
    // Reads, for example, "42 glycans in 6 samples.", followed by the formula table's warnings if
    // there were any.
    QString text = Counted(values.Glycans.size(), "glycan", "glycans") + QStringLiteral(" in ") +
                   Counted(values.Samples.size(), "sample", "samples") + QLatin1Char('.');
    if (!m_warnings.isEmpty()) text += QLatin1Char(' ') + m_warnings;
    m_controls.Status->setText(text);
  }
  emit WorkFinished();
}

// True means that the export has started. Its end, good or bad, comes later through OnFinished,
// which is why the path is kept in m_exportPath for the closing status.
bool StudyWindow::ExportTable(StudyTable table, const QString& path) {
  if (!m_study) {
    ShowMessage(QStringLiteral(
        "There is no complete study to export: open a sample sheet and let its study finish."));
    return false;
  }
  if (IsRunning()) {
    ShowMessage(QStringLiteral("The study is busy: wait for it, or stop it (Esc)."));
    return false;
  }
  m_exportPath = path;
  m_job = WorkerJob::Exporting;
  if (!m_worker->StartExport(m_study, table, FileNameBytes(path))) return false;
  SetRunning(true);
  m_controls.Status->setText(QStringLiteral("Exporting to ") + path + QStringLiteral("..."));
  return true;
}

// Does not go through the worker: the chart writes the picture during the call, so true here means
// written, and a study going on does not prevent it.
bool StudyWindow::ExportPicture(Picture picture, const QString& path) {
  QString error;
  const bool written = picture == Picture::Bars ? m_controls.Bars->ExportPicture(path, error)
                                                : m_controls.HeatMap->ExportPicture(path, error);
  if (!written) {
    ShowMessage(error);
    return false;
  }
  m_controls.Status->setText(QStringLiteral("Wrote ") + path);
  return true;
}

void StudyWindow::SetRunning(bool running) {
  m_controls.Run->setEnabled(!running);
  m_controls.Stop->setEnabled(running);
  if (!running) {
    // An empty bar needs a range that is not 0 to 0, which QProgressBar would show as busy.
    m_controls.Progress->setRange(0, 1);
    m_controls.Progress->setValue(0);
    m_controls.Progress->setFormat(QString());
  } else {
    m_controls.Progress->setRange(0, 0);  // busy until the first count
  }
}

void StudyWindow::ShowMessage(const QString& text) { m_context.System->ShowMessage(this, text); }

void StudyWindow::OpenWithDialog() {
  const FileDialogRequest request{
      QStringLiteral("Sample sheets (*.tsv *.txt)|*.tsv;*.txt|All files (*)|*"), 1, QString()};
  if (const auto path = m_context.System->AskOpenFileName(this, request)) Open(*path);
}

QString StudyWindow::SuggestedName(const QString& ending) const {
  // The study's exports are named after the sheet of the study shown.
  const SampleSheet* sheet = m_study ? &m_study->Sheet : m_sheet ? &*m_sheet : nullptr;
  // The sheet of the study shown wins over one opened since, and "study-matrix.csv" is the name
  // when there is neither.
  if (sheet == nullptr) return QStringLiteral("study") + ending;
  const QFileInfo file(FileNameText(sheet->Path));
  // completeBaseName drops the last extension alone: "/data/runs.v2.tsv" with "-matrix.csv" gives
  // "/data/runs.v2-matrix.csv".
  return file.absolutePath() + u'/' + file.completeBaseName() + ending;
}

void StudyWindow::ExportTableWithDialog(StudyTable table) {
  const FileDialogRequest request{
      QStringLiteral("CSV table (*.csv)|*.csv"), 1,
      SuggestedName(table == StudyTable::Long ? QStringLiteral("-study.csv")
                                              : QStringLiteral("-matrix.csv")),
      MissingExtension::FromFilter};
  if (const auto path = m_context.System->AskSaveFileName(this, request)) {
    ExportTable(table, *path);
  }
}

// The suggested name ends in .png to agree with the first filter. The name that comes back may
// have another extension, and ExportPicture goes by that path.
void StudyWindow::ExportPictureWithDialog(Picture picture) {
  const FileDialogRequest request{
      QStringLiteral("PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document "
                     "(*.pdf)|*.pdf"),
      1,
      SuggestedName(picture == Picture::Bars ? QStringLiteral("-bars.png")
                                             : QStringLiteral("-heatmap.png")),
      MissingExtension::FromFilter};
  if (const auto path = m_context.System->AskSaveFileName(this, request)) {
    ExportPicture(picture, *path);
  }
}

void StudyWindow::closeEvent(QCloseEvent* event) {
  // The study ends with the window; the worker's thread is joined when it goes.
  Stop();
  event->accept();
}

}  // namespace kestrin
