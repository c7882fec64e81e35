/*
 * Drives the spectrum window: opens a spectra file or peak list, runs searches on it in workers
 * and shows what they find. m_reader's signals fill the spectra list, chromatogram and plot.
 * Request turns the boxes into a run for m_worker, which annotates, exports or finds features one
 * job at a time; m_job tells OnFinished which has ended. m_candidateWorker works out the chosen
 * peak's candidates beside it. m_shownRun keeps the request behind the peak table, so that later
 * steps follow it and not boxes edited since. The tables may be ahead of the plot: labels are
 * drawn when m_plotted matches the shown spectrum.
 */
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
#include <QSignalBlocker>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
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
#include "features/FeatureTable.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"
#include "files/RuleFile.h"
#include "spectra/SpectrumFile.h"
#include "ui/AnnotationWorker.h"
#include "ui/ChromatogramPlot.h"
#include "ui/FeatureTableModel.h"
#include "ui/PeakTableModel.h"
#include "ui/SettingsPanel.h"
#include "ui/SpectrumListModel.h"
#include "ui/SpectrumPlot.h"
#include "ui/TextBytes.h"
#include "ui/TracePlot.h"
#include "ui/WindowArguments.h"

namespace kestrin {
namespace {

// Wide enough for every column of both tables, candidates' included,
// beside the settings.
constexpr QSize DefaultSize(1280, 800);

// "1 spectrum", "2 spectra".
QString Counted(std::size_t count, const char* one, const char* many) {
  // A count of 0 takes the plural: "0 spectra".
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

// A table of `model`'s rows as SetUpTable makes it, sorted through
// `sort` (made here) by SortRole; `chosen` gets the row made current.
QTableView* SortedTable(QAbstractItemModel* model, const QString& name,
                        QSortFilterProxyModel*& sort, QWidget& window,
                        std::function<void(const QModelIndex&)> chosen) {
  // Set before the view is made, so the caller's member is in place when `chosen` first runs: the
  // handlers map rows through it.
  sort = new QSortFilterProxyModel(&window);
  sort->setSourceModel(model);
  sort->setSortRole(SortRole);
  auto* view = new QTableView;
  view->setObjectName(name);
  view->setModel(sort);
  SetUpTable(*view);
  // Connected after setModel, which gives the view a new selection model. The index handed to
  // `chosen` is the sorted view's, so a handler has to map it to the source model before it uses
  // the row.
  QObject::connect(view->selectionModel(), &QItemSelectionModel::currentRowChanged, &window,
                   [chosen = std::move(chosen)](const QModelIndex& current) { chosen(current); });
  return view;
}

QString Title(const std::string& path) {
  const QString name =
      path.empty() ? QStringLiteral("Spectrum") : QFileInfo(FileNameText(path)).fileName();
  return name + QStringLiteral(" - Kestrin");
}

}  // namespace

// Builds the window from the inside out. The order matters: the spectra list model has to exist
// before CreateSettings shows it, the peak table before CreatePeaksBar lays it out, and the
// buttons and progress bar before SetRunning sets their state.
SpectrumWindow::SpectrumWindow(SpectrumWindowContext context, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)) {
  setObjectName(QStringLiteral("SpectrumWindow"));
  setWindowTitle(Title(m_path));
  m_worker = new AnnotationWorker(this);
  connect(m_worker, &AnnotationWorker::BatchAnnotated, this, &SpectrumWindow::OnBatch);
  connect(m_worker, &AnnotationWorker::Finished, this, &SpectrumWindow::OnFinished);
  connect(m_worker, &AnnotationWorker::FeaturesFound, this, &SpectrumWindow::OnFeatures);
  // A worker of its own, so that a peak's candidates can be worked out while a long run goes on,
  // and a newly chosen peak can stop the last one's search without stopping the run.
  m_candidateWorker = new AnnotationWorker(this);
  connect(m_candidateWorker, &AnnotationWorker::CandidatesFound, this,
          &SpectrumWindow::OnCandidates);
  // A stopped candidate search ends here too. That is how the peak chosen meanwhile gets its turn:
  // WorkOutCandidates stops the old search and leaves the new peak in m_pendingCandidates.
  connect(m_candidateWorker, &AnnotationWorker::Finished, this,
          [this](const SpectrumRunResult& result) {
            if (result.Outcome == SpectrumRunOutcome::Failed) ShowMessage(result.Message);
            if (m_pendingCandidates) WorkOutCandidates();
          });
  m_spectrumList = new SpectrumListModel(this);
  // The caller may supply its own way to open spectra; without one, OpenSpectrumFile is used.
  m_reader = new SpectraReader(
      m_context.OpenSpectra ? m_context.OpenSpectra : SpectraOpener(OpenSpectrumFile), this);
  connect(m_reader, &SpectraReader::Opened, this, &SpectrumWindow::OnOpened);
  connect(m_reader, &SpectraReader::OpenFailed, this, &SpectrumWindow::OnOpenFailed);
  connect(m_reader, &SpectraReader::Summarised, this, &SpectrumWindow::OnSummarised);
  connect(m_reader, &SpectraReader::SpectrumRead, this, &SpectrumWindow::OnSpectrumRead);
  connect(m_reader, &SpectraReader::ReadFailed, this,
          [this](std::size_t, const QString& message) { ShowMessage(message); });
  connect(m_worker, &AnnotationWorker::Progress, this, [this](const ProgressCount& count) {
    // A dropped run belongs to the file shown before, and its progress would be taken for the new
    // file's.
    if (m_dropRun) return;
    // Setting a real range also ends the busy display that SetRunning starts with the range 0 to
    // 0.
    m_controls.Progress->setRange(0, static_cast<int>(count.Total));
    m_controls.Progress->setValue(static_cast<int>(count.Current));
    m_controls.Progress->setFormat(QString::fromStdString(ProgressCountText(count)));
  });

  CreateMenus();
  auto* plotAndTables = new QSplitter(Qt::Vertical);
  plotAndTables->setObjectName(QStringLiteral("PlotAndTables"));
  plotAndTables->setChildrenCollapsible(false);
  // The run above its spectrum, until another file is open.
  m_controls.Chromatogram = new ChromatogramPlot;
  m_controls.Chromatogram->setObjectName(QStringLiteral("Chromatogram"));
  m_controls.Chromatogram->hide();
  connect(m_controls.Chromatogram, &ChromatogramPlot::SpectrumChosen, this,
          &SpectrumWindow::ChooseSpectrum);
  plotAndTables->addWidget(m_controls.Chromatogram);
  m_controls.Plot = new SpectrumPlot;
  m_controls.Plot->setObjectName(QStringLiteral("Plot"));
  plotAndTables->addWidget(m_controls.Plot);

  // The tables one above the other, each the plot's width: a peak's
  // columns and a candidate's both fit whole beside the settings.
  m_peakModel = new PeakTableModel(this);
  // Spectra are counted from 1; position 0 stands for a peak list.
  m_peakModel->ShowSpectrum(1);
  m_controls.Peaks = SortedTable(m_peakModel, QStringLiteral("Peaks"), m_peakSort, *this,
                                 [this](const QModelIndex& current) { SelectPeak(current); });
  auto* peaksAndCandidates = new QSplitter(Qt::Vertical);
  peaksAndCandidates->setChildrenCollapsible(false);
  peaksAndCandidates->addWidget(CreatePeaksBar());

  m_candidateModel = new CandidateTableModel(this);
  m_controls.Candidates =
      SortedTable(m_candidateModel, QStringLiteral("Candidates"), m_candidateSort, *this,
                  [this](const QModelIndex& current) { SelectCandidate(current); });
  peaksAndCandidates->addWidget(m_controls.Candidates);
  // A peak has few candidates.
  peaksAndCandidates->setSizes({210, 130});
  m_controls.Tables = new QTabWidget;
  m_controls.Tables->setObjectName(QStringLiteral("Tables"));
  m_controls.Tables->addTab(peaksAndCandidates, QStringLiteral("Pea&ks"));
  m_controls.Tables->addTab(CreateFeaturesTab(), QStringLiteral("Feat&ures"));
  plotAndTables->addWidget(m_controls.Tables);
  // Most of the height for the plot. Before the window is shown these are
  // proportions.
  plotAndTables->setSizes({170, 450, 340});
  // Index 1 is the spectrum's plot: it takes the extra height when the window grows, while the
  // chromatogram and the tables keep theirs.
  plotAndTables->setStretchFactor(1, 1);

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
  // Esc does no harm when nothing runs: Stop asks the worker only while a run goes.
  auto* stop = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  connect(stop, &QShortcut::activated, this, &SpectrumWindow::Stop);

  // A text box takes the menu's shortcuts as its own (Ctrl+E moves a line
  // edit's cursor to the end): the window's come first wherever the focus
  // is, which only a filter on the application sees in time.
  qApp->installEventFilter(this);

  // Starts idle: Annotate and Find features enabled, Stop disabled, the progress bar empty.
  SetRunning(false);
  resize(DefaultSize);
}

SpectrumWindow::~SpectrumWindow() = default;

// Puts the caption and the score box above the peak table, which must have been made already: it
// is added to the layout here.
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
  // Connected after setValue, so that setting the first value does not call ShowAnnotations while
  // the window is still being built.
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
  // Several spectra may be chosen at once: ChosenScans turns them into the ranges a run searches.
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->verticalHeader()->hide();
  list->verticalHeader()->setDefaultSectionSize(list->fontMetrics().height() + 6);
  list->setWordWrap(false);
  list->horizontalHeader()->setStretchLastSection(true);
  // Follows the current row and not the selection, so that stepping through the spectra shows each
  // one and leaves the run's choice alone.
  connect(list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            // An invalid index means that no row is current. A peak list is shown as position 0
            // and has no row here.
            if (!current.isValid() || m_peakList) return;
            ShowSpectrum(m_spectrumList->Position(current.row()));
          });
  layout.addWidget(spectraLabel);
  layout.addWidget(list, 2);
}

void SpectrumWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(QStringLiteral("&Open spectrum or peak list..."), QKeySequence::Open, this,
                  &SpectrumWindow::OpenWithDialog);
  file->addAction(QStringLiteral("&Export CSV..."), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                  &SpectrumWindow::ExportCsvWithDialog);
  file->addAction(QStringLiteral("Export &picture..."),
                  QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), this,
                  &SpectrumWindow::ExportPictureWithDialog);
  file->addAction(QStringLiteral("&Copy command line"), this, &SpectrumWindow::CopyCommandLine);
  file->addAction(QStringLiteral("Export f&eatures..."), this,
                  &SpectrumWindow::ExportFeaturesWithDialog);
  file->addAction(QStringLiteral("Copy &features command line"), this,
                  &SpectrumWindow::CopyFeaturesCommandLine);
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                  &QWidget::close);
  QMenu* spectrum = menuBar()->addMenu(QStringLiteral("&Spectrum"));
  // Through eventFilter, Page Up and Page Down step through the spectra even while a text box of
  // this window has the focus.
  spectrum->addAction(QStringLiteral("&Previous spectrum"), QKeySequence(Qt::Key_PageUp), this,
                      [this] { StepSpectrum(-1); });
  spectrum->addAction(QStringLiteral("&Next spectrum"), QKeySequence(Qt::Key_PageDown), this,
                      [this] { StepSpectrum(1); });
  // eventFilter looks for shortcuts in the menus listed here: a menu left out would lose its
  // shortcuts to a text box that has the focus and takes the same keys.
  m_menus = {file, spectrum};
}

// Builds the left side: the settings, the spectra list, the buttons and the progress bar. The
// settings' boxes belong to SettingsPanel; m_controls points at some of them by their option
// names.
QWidget* SpectrumWindow::CreateSettings() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  SpectrumWindowControls& c = m_controls;
  m_settings = new SettingsPanel(*m_context.System);
  layout->addWidget(m_settings, 3);
  // The cast gives null when a setting's box is of another class. A setting whose kind of box
  // changes in the panel has to change here as well, above all "rule", whose box is used just
  // below.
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
  c.FindFeatures = new QPushButton(QStringLiteral("Fin&d features"));
  c.FindFeatures->setObjectName(QStringLiteral("FindFeatures"));
  c.Stop = new QPushButton(QStringLiteral("S&top"));
  c.Stop->setObjectName(QStringLiteral("Stop"));
  connect(c.Annotate, &QPushButton::clicked, this, &SpectrumWindow::Annotate);
  connect(c.FindFeatures, &QPushButton::clicked, this, &SpectrumWindow::FindFeatures);
  connect(c.Stop, &QPushButton::clicked, this, &SpectrumWindow::Stop);
  buttons->addWidget(c.Annotate);
  buttons->addWidget(c.FindFeatures);
  buttons->addWidget(c.Stop);
  layout->addLayout(buttons);
  c.Progress = new QProgressBar;
  c.Progress->setObjectName(QStringLiteral("Progress"));
  c.Progress->setTextVisible(true);
  // An empty format shows no text: an idle bar would otherwise read as a percentage.
  c.Progress->setFormat(QString());
  layout->addWidget(c.Progress);
  panel->setMinimumWidth(280);
  return panel;
}

// Starts opening the file; the outcome comes to OnOpened or OnOpenFailed, and until then the file
// shown stays. m_opening makes AddToStatus hold its notes back meanwhile.
void SpectrumWindow::Open(const QString& path) {
  m_opening = true;
  m_reader->Open(FileNameBytes(path));
}

// A file that cannot be opened changes nothing but the status: the file shown before stays, with
// its results.
void SpectrumWindow::OnOpenFailed(const QString& message) {
  // Cleared before the notes are added: while it is true, AddToStatus would put them back in
  // m_openNotes instead of showing them.
  m_opening = false;
  ShowMessage(message);
  for (const QString& note : std::exchange(m_openNotes, {})) AddToStatus(note);
  emit OpenFinished(false);
}

// Moves the window to the new file. The path, kind and count are set and the old results cleared
// before the first spectrum is shown, because ShowSpectrum and ShowAnnotations read them.
void SpectrumWindow::OnOpened(const OpenedFile& file) {
  m_opening = false;
  if (IsRunning()) {
    // Its batches and its end may already wait in the event queue.
    m_dropRun = true;
    Stop();
  }
  m_path = file.Path;
  m_peakList = file.PeakList;
  m_spectrumCount = file.Spectra;
  // Nothing of the new file is drawn yet. While m_plotted is empty it matches no position, so
  // ShowAnnotations leaves the old drawing alone until OnSpectrumRead replaces it.
  m_plotted.reset();
  m_spectrumList->SetCount(m_spectrumCount);
  m_controls.Chromatogram->Clear();
  m_controls.Chromatogram->hide();
  m_controls.Plot->SetTitle(QString());
  // A candidate search still going for the old file is not stopped here. ClearResults empties
  // m_candidatesFor, and OnCandidates then ignores what the search brings.
  ClearResults();
  setWindowTitle(Title(m_path));

  // A peak list has no spectra to choose among.
  m_controls.Spectra->setEnabled(!m_peakList);
  // Replaces the whole status text, which is why the notes gathered during opening are added after
  // it.
  m_controls.Status->setText(m_peakList ? Counted(file.ListedPeaks, "peak", "peaks")
                                        : Counted(m_spectrumCount, "spectrum", "spectra"));
  for (const QString& note : std::exchange(m_openNotes, {})) AddToStatus(note);
  if (m_peakList) {
    ShowSpectrum(0);
  } else {
    // The first spectrum shown, the list's current row.
    const QSignalBlocker once(m_controls.Spectra->selectionModel());
    // With the signals blocked, making the row current does not call ShowSpectrum; the call below
    // does, once, even when row 0 was current before.
    m_controls.Spectra->selectionModel()->setCurrentIndex(m_spectrumList->index(0, 0),
                                                          QItemSelectionModel::NoUpdate);
    ShowSpectrum(1);
  }
  emit OpenFinished(true);
}

// Takes one stretch of the file's summaries as the reader gets to them. `first` is the position of
// spectra[0], counted from 1: with first 101, spectra[2] is spectrum 103.
void SpectrumWindow::OnSummarised(std::size_t first, const std::vector<SpectrumSummary>& spectra) {
  std::vector<SpectrumHeader> headers;
  std::vector<ChromatogramPoint> points;
  for (std::size_t i = 0; i < spectra.size(); ++i) {
    const SpectrumSummary& spectrum = spectra[i];
    headers.push_back(spectrum.Header);
    // The survey spectra, as a run's total ion chromatogram is drawn; a
    // spectrum of no level is taken for one.
    if (spectrum.Header.RetentionTime && spectrum.Header.MsLevel <= 1) {
      // The chromatogram's times are in minutes: a stored retention time of 90 is drawn at 1.5.
      points.push_back({first + i, *spectrum.Header.RetentionTime / 60, spectrum.TotalIntensity,
                        spectrum.BaseIntensity});
    }
  }
  m_spectrumList->SetHeaders(first, headers);
  // Widths for the first rows, and for every row once all are in.
  if (first == 1 || first + spectra.size() > m_spectrumCount) {
    m_controls.Spectra->resizeColumnsToContents();
  }
  // A file of one spectrum has no course over time to draw, and a stretch without survey spectra
  // adds nothing.
  if (m_spectrumCount > 1 && !points.empty()) {
    m_controls.Chromatogram->Append(points);
    m_controls.Chromatogram->show();
  }
  // The spectrum on the plot may have been drawn before its summary came. Its title is written
  // again now that its identifier and time are known.
  if (m_plotted && *m_plotted >= first && *m_plotted < first + spectra.size()) ShowPlotTitle();
}

// Shows a spectrum by making its row current, which leads to ShowSpectrum through the list's
// signal. Choosing the row that is already current therefore reads nothing again.
void SpectrumWindow::ChooseSpectrum(std::size_t position) {
  if (m_peakList || position < 1 || position > m_spectrumCount) return;
  const QModelIndex row = m_spectrumList->index(m_spectrumList->Row(position), 0);
  m_controls.Spectra->scrollTo(row);
  // The current row, not the chosen ones: those are the spectra a run searches.
  m_controls.Spectra->selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
}

void SpectrumWindow::StepSpectrum(int step) {
  if (m_peakList || m_spectrumCount == 0) return;
  // Signed, so that one step back from spectrum 1 gives 0 and is held at 1; an unsigned position
  // could wrap round. It steps from the spectrum of the tables, not from the one drawn, so that
  // quick presses add up before the points are read.
  const auto shown = static_cast<long long>(m_peakModel->ShownSpectrum());
  const long long next = std::clamp(shown + step, 1LL, static_cast<long long>(m_spectrumCount));
  ChooseSpectrum(static_cast<std::size_t>(next));
}

// Empties what belongs to the annotation run: its request, the peak and candidate tables and the
// mirrored envelope. The features stay, since they come from a run of their own.
void SpectrumWindow::ClearResults() {
  m_shownRun.reset();
  m_exportable = false;
  m_peakModel->Clear();
  m_candidateModel->Clear();
  // Without this, the end of a candidate search still going could start another for a peak that is
  // gone.
  m_pendingCandidates.reset();
  m_candidatesFor.reset();
  m_selectedRow = -1;
  m_controls.Plot->SetMirroredEnvelope({});
}

void SpectrumWindow::ApplyArguments(const WindowArguments& arguments) {
  m_settings->SetGiven(arguments.Job, arguments.Given);
  if (!arguments.Job.FormulaTablePath.empty()) {
    // The table and its path change together: when loading throws, neither assignment is reached
    // and the former pair stays in use.
    try {
      m_context.Formulas = LoadGroupFormulaTable(arguments.Job.FormulaTablePath);
      m_context.FormulaTablePath = arguments.Job.FormulaTablePath;
    } catch (const FileError& error) {
      ShowMessage(FileErrorText(error));
    }
  }
  // Opened last, when the settings and the formula table given with it are in place.
  if (arguments.SpectrumPath) Open(*arguments.SpectrumPath);
}

// Gathers the boxes, the form and the tables into a request, or returns nothing with the reason in
// `problem`. It changes nothing in the window, so a refused run leaves the results shown.
// Annotating, finding features and copying a command all go through it.
std::optional<SpectrumRunRequest> SpectrumWindow::Request(QString& problem,
                                                          QStringList* warnings) const {
  problem.clear();
  if (m_path.empty()) {
    problem = QStringLiteral("Open a spectrum or a peak list first (File, Open).");
    return std::nullopt;
  }
  // The panel itself writes `problem` when a box cannot be read.
  std::optional<AnnotationJob> job = m_settings->Job(problem);
  if (!job) return std::nullopt;
  SpectrumRunRequest request;
  request.Path = m_path;
  request.PeakList = m_peakList;
  // RequestProblem tests this too; asked here first, the user gets a sentence about the boxes to
  // fill in.
  if (!job->Ppm && !job->Da) {
    problem = QStringLiteral("Give a tolerance in ppm, in Da or both.");
    return std::nullopt;
  }
  job->GroupMassTablePath = m_context.GroupMassTablePath;
  job->FormulaTablePath = m_context.FormulaTablePath;
  // No scans given means every spectrum.
  if (!m_peakList) job->Selection.Scans = ChosenScans();
  request.Job = std::move(*job);
  request.Form = m_context.Form();
  if (auto requestProblem = RequestProblem(request)) {
    problem = std::move(*requestProblem);
    // The form's limits are of what was typed into Form1, not of its file.
    if (!problem.startsWith(QStringLiteral("The box"))) problem.prepend(QStringLiteral("Form1: "));
    return std::nullopt;
  }
  // The run's settings, derived once here for everything it does (the
  // counted groups and their maxima are the same for every ion type).
  SearchSettings settings = DeriveSearchSettings(request.Form);

  // The box read as a file of rules is, for the line of an error; the job
  // holds the same rules without the blank lines and those of "#".
  CountRules rules;
  try {
    // The form's texts are Latin-1 bytes, so the box is put in the same encoding before its rules
    // are read against the form.
    std::istringstream box(Latin1Bytes(m_controls.Rules->toPlainText()));
    rules = ReadCountRules(box, Latin1Bytes(PanelBoxName(*FindRunSetting("rule"))), request.Form,
                           settings.GroupCount);
  } catch (const FileError& error) {
    problem = Latin1Text(error.what());
    return std::nullopt;
  }
  // Shared and constant: the request is copied for m_shownRun and again for the worker, and the
  // copies use one set of rules. An empty box leaves Rules as DeriveSearchSettings made it.
  if (!rules.empty()) settings.Rules = std::make_shared<const CountRules>(std::move(rules));
  // Before any search, so that the results shown stay.
  if (const auto nothing = NothingToFind(settings)) {
    problem = QStringLiteral("Form1: ") + Latin1Text(*nothing);
    return std::nullopt;
  }

  // Tested only when the box asks for the scores. FindFeatures, which needs the table whatever the
  // box says, makes its own test.
  if (request.Job.Isotopes == IsotopeScoring::On && m_context.FormulaTablePath.empty()) {
    problem = QStringLiteral(
                  "The isotope scores need a group-formula table: there is no %1 in %2, where "
                  "the form was read, and none was given with --formulas. Put one there, or "
                  "clear the box \"Rank by isotope fit\".")
                  .arg(QString::fromLatin1(GroupFormulaFileName), QDir::currentPath());
    return std::nullopt;
  }
  // The last argument names the table: the file that was loaded, or the usual file name when there
  // is none.
  const GroupFormulas formulas =
      MatchGroupFormulas(m_context.Formulas, request.Form, settings,
                         m_context.FormulaTablePath.empty() ? std::string(GroupFormulaFileName)
                                                            : m_context.FormulaTablePath);
  request.GroupFormulas = formulas.Rows;
  // Moved only now, because MatchGroupFormulas above still reads the settings.
  request.Settings = std::move(settings);
  // A caller that passes no list, such as the copying of a command, gets the request without the
  // warnings.
  if (warnings != nullptr) {
    for (const std::string& warning : formulas.Warnings) {
      warnings->append(QString::fromStdString(warning));
    }
  }
  return request;
}

// Turns the chosen rows into ranges of positions: spectra 9, 3, 5 and 4 become 3 to 5 and 9 to 9.
std::optional<std::vector<PositionRange>> SpectrumWindow::ChosenScans() const {
  // Chosen spectra, or every one: a run of all is a run without --scans.
  const QModelIndexList chosen = m_controls.Spectra->selectionModel()->selectedRows();
  if (chosen.isEmpty() || chosen.size() >= m_spectrumList->rowCount()) return std::nullopt;
  std::vector<std::size_t> positions;
  for (const QModelIndex& index : chosen)
    positions.push_back(m_spectrumList->Position(index.row()));
  // The view lists the chosen rows in no promised order, while the merging below compares each
  // position with the last range alone and so needs them ascending.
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

// Starts an annotation run with the boxes as they are. The old results go only once a request has
// been made, so a mistake in a box costs the user nothing.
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
  // Copied here, because the request itself is moved into the worker below.
  m_shownRun = *request;
  m_job = WorkerJob::Annotating;
  // The peak table is empty now, so this takes the old labels off the plot. It also enables or
  // disables the score box to suit the new run.
  ShowAnnotations();
  // The tables' warnings stay in view while the run goes, and after it.
  m_runWarnings = warnings.join(QLatin1Char(' '));
  m_controls.Status->setText(m_runWarnings.isEmpty() ? QStringLiteral("Annotating...")
                                                     : m_runWarnings);
  if (m_worker->Start(std::move(*request))) SetRunning(true);
}

// False during any job of the main worker, an export included, because writing the table needs
// that same worker.
bool SpectrumWindow::CanExportCsv() const { return m_exportable && !IsRunning(); }

// Asks the worker to stop. The buttons change when its end reaches OnFinished, not here.
void SpectrumWindow::Stop() {
  if (IsRunning()) m_worker->Stop();
}

// Speaks of the main worker alone: a candidate search does not keep the user from starting a run.
bool SpectrumWindow::IsRunning() const { return m_worker->IsRunning(); }

// Takes the annotated peaks of one batch. The model keeps them under their spectrum, and the plot
// is redrawn only when that spectrum is the one shown.
void SpectrumWindow::OnBatch(const AnnotatedBatch& batch) {
  if (m_dropRun) return;
  // Set before the test for an empty batch, so that a spectrum in which nothing was annotated
  // still shows how many peaks were searched.
  if (!m_peakList) m_spectrumList->SetPeakCount(batch.SpectrumPosition, batch.PeakCount);
  if (batch.Annotated.empty()) return;
  // Read before Append, after which the table may no longer be empty.
  const bool first = m_peakModel->rowCount() == 0;
  m_peakModel->Append(batch.SpectrumPosition, batch.Annotated);
  // Widths for the texts, once the first rows are in and again at the end:
  // the user's own widths stay while the run goes.
  if (first) m_controls.Peaks->resizeColumnsToContents();
  if (batch.SpectrumPosition == m_peakModel->ShownSpectrum()) ShowAnnotations();
}

// The one end of every job of the main worker. The controls go idle first, whatever the outcome,
// and each way out emits RunFinished, so that whoever waits for a run's end hears of dropped and
// failed ones too.
void SpectrumWindow::OnFinished(const SpectrumRunResult& result) {
  SetRunning(false);
  // Taken and reset in one step, so that no job is left marked as going.
  const WorkerJob job = std::exchange(m_job, WorkerJob::None);
  // The run's file is no longer open: its outcome, even a failure, says nothing about what is
  // shown. Clearing the flag here lets the next run's batches through.
  if (m_dropRun) {
    m_dropRun = false;
    emit RunFinished();
    return;
  }
  // These jobs leave the peak table and m_exportable alone, so an annotation can still be exported
  // after its export was stopped or has failed.
  if (job == WorkerJob::Exporting || job == WorkerJob::FindingFeatures) {
    const bool exporting = job == WorkerJob::Exporting;
    switch (result.Outcome) {
      case SpectrumRunOutcome::Complete:
      case SpectrumRunOutcome::SomeAtCapacity:
        // A features run's OnFeatures has said what it found.
        if (exporting) m_controls.Status->setText(QStringLiteral("Wrote ") + m_exportPath);
        break;
      case SpectrumRunOutcome::Stopped:
        m_controls.Status->setText(
            exporting ? QStringLiteral("Export stopped; nothing written to ") + m_exportPath
                      : QStringLiteral("Stopped; the features shown are as they were."));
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
      // Set only for a run that reached its end. ClearResults resets it when a run starts, so the
      // partial table of a stopped run is shown but cannot be exported.
      m_exportable = true;
      m_controls.Status->setText(peaks + QStringLiteral(" annotated."));
      break;
    case SpectrumRunOutcome::SomeAtCapacity:
      m_controls.Peaks->resizeColumnsToContents();
      // Stopping at the limit still completes the run, and its table may be exported.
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
  // The texts above have replaced the warnings shown since the start, so they are added again. A
  // stopped or failed run goes without them.
  if (!m_runWarnings.isEmpty() && ended) {
    m_controls.Status->setText(m_controls.Status->text() + QLatin1Char(' ') + m_runWarnings);
  }
  emit RunFinished();
}

// Sets the controls alone; whether a run goes is the worker's to say (IsRunning).
void SpectrumWindow::SetRunning(bool running) {
  m_controls.Annotate->setEnabled(!running);
  m_controls.FindFeatures->setEnabled(!running);
  m_controls.Stop->setEnabled(running);
  if (!running) {
    // A range of 0 to 1 at value 0 draws an empty bar, where 0 to 0 would draw a busy one.
    m_controls.Progress->setRange(0, 1);
    m_controls.Progress->setValue(0);
    m_controls.Progress->setFormat(QString());
  } else {
    m_controls.Progress->setRange(0, 0);  // busy until the first progress text
  }
}

// Switches the tables to a spectrum and asks the reader for its points. The old candidates go
// first, as they belong to a peak of the spectrum being left.
void SpectrumWindow::ShowSpectrum(std::size_t position) {
  m_candidateModel->Clear();
  m_candidatesFor.reset();
  m_selectedRow = -1;
  // Comes before ShowAnnotations, which takes its peaks from the model's shown spectrum.
  m_peakModel->ShowSpectrum(position);
  m_controls.Chromatogram->Mark(position);
  // The tables follow at once; the plot once the reader has the points.
  ShowAnnotations();
  m_reader->Read(position);
}

// Draws the points the reader has fetched and then the labels that ShowAnnotations held back until
// the plot caught up with the tables.
void SpectrumWindow::OnSpectrumRead(std::size_t position, const SpectrumSignal& signal) {
  // The user may have moved on while the points were read: an answer for a spectrum that is no
  // longer shown is dropped.
  if (position != m_peakModel->ShownSpectrum()) return;
  std::vector<PlotPeak> points;
  points.reserve(signal.Points.size());
  // Profile data is drawn as stored, a line, under the labels of the peaks
  // picked from it that the annotation searched.
  for (const Peak& point : signal.Points) points.push_back({point.Mz, point.Intensity});
  m_controls.Plot->SetSpectrum(std::move(points), signal.Profile);
  // SetSpectrum keeps the mirrored envelope, which here belongs to a candidate of the spectrum
  // before.
  m_controls.Plot->SetMirroredEnvelope({});
  // Set before the two calls below: the title is made from it, and ShowAnnotations compares it
  // with the shown spectrum before it draws.
  m_plotted = position;
  ShowPlotTitle();
  ShowAnnotations();
  emit SpectrumShown(position);
}

void SpectrumWindow::ShowPlotTitle() {
  // A spectrum of a run is named on its plot; a file's only spectrum, or a
  // peak list, needs no name.
  if (m_peakList || m_spectrumCount < 2 || !m_plotted) {
    m_controls.Plot->SetTitle(QString());
    return;
  }
  QString title = QStringLiteral("Spectrum %1 of %2").arg(*m_plotted).arg(m_spectrumCount);
  // The header is missing until the reader has summarised this spectrum; OnSummarised then calls
  // here again for the full title.
  if (const std::optional<SpectrumHeader>& header = m_spectrumList->Header(*m_plotted)) {
    if (!header->NativeId.empty()) {
      title += QStringLiteral(" (%1)").arg(QString::fromStdString(header->NativeId));
    }
    if (header->RetentionTime) {
      title += QStringLiteral(" at %1 min").arg(RetentionTimeText(*header->RetentionTime));
    }
  }
  m_controls.Plot->SetTitle(title);
}

namespace {

// The counted groups that every composition labelled holds alike, as many
// times each: a label need not repeat them. None when the labels are of
// fewer than two compositions, whose every group would be alike.
std::vector<int> GroupsHeldAlike(const std::vector<const AnnotatedCandidate*>& labelled,
                                 std::size_t groupCount) {
  // With counts of 5 and 4 in one composition and 6 and 4 in the other, the first group differs
  // and the second is alike, so the result is {1}.
  std::vector<int> alike;
  const auto differs = [&](const AnnotatedCandidate* c) {
    return c->Counts != labelled.front()->Counts;
  };
  // Labels that share one composition, as two charges of one molecule do, count as one composition
  // here and keep their whole names.
  if (labelled.empty() || std::none_of(labelled.begin(), labelled.end(), differs)) return alike;
  for (std::size_t group = 0; group < groupCount; ++group) {
    const std::int16_t count = labelled.front()->Counts[group];
    // A group that is 0 in all of them is passed over: the caption should name only groups that
    // are held.
    if (count > 0 && std::all_of(labelled.begin(), labelled.end(),
                                 [&](const auto* c) { return c->Counts[group] == count; })) {
      alike.push_back(static_cast<int>(group));
    }
  }
  return alike;
}

}  // namespace

// Rebuilds the plot's labels, the isotope marks and the caption from the peaks of the shown
// spectrum. It runs again whenever one of its sources changes: a batch for this spectrum, another
// spectrum, a new run or the least score.
void SpectrumWindow::ShowAnnotations() {
  const bool scored = m_shownRun && m_shownRun->Job.Isotopes == IsotopeScoring::On;
  // Without isotope scoring there is no score to compare, so the box is disabled and every best
  // candidate is labelled.
  m_controls.LabelScore->setEnabled(scored);
  const double leastScore = m_controls.LabelScore->value();
  std::vector<PlotIsotopeMark> isotopes;
  std::vector<const AnnotatedPeak*> labelled;
  std::vector<const AnnotatedCandidate*> compositions;
  for (const AnnotatedPeak& peak : m_peakModel->ShownPeaks()) {
    if (peak.IsotopeOf) {
      // An isotope peak is marked under its envelope and gets no label. Where a peak has no
      // intensity, 1 stands in, so that its stick has a height.
      isotopes.push_back({peak.Mz, peak.Intensity.value_or(1), peak.IsotopeOf->LowerMz});
    } else if (peak.Best) {
      const AnnotatedCandidate& best = peak.Candidates[*peak.Best];
      // With isotopes every peak has a best candidate, noise too: its
      // score says whether it is a molecule.
      if (scored && !(best.Score && *best.Score >= leastScore)) continue;
      // The two lists grow together, entry for entry: one is for the labels' places, the other for
      // comparing the compositions.
      labelled.push_back(&peak);
      compositions.push_back(&best);
    }
  }
  std::vector<std::string> names;
  if (m_shownRun) {
    const int groupCount = m_shownRun->Settings.GroupCount;
    // The names come from the run's own form. Form1 may have changed since, and the counts are in
    // the order of the groups searched.
    for (int k = 0; k < groupCount; ++k) names.push_back(m_shownRun->Form.Rows[k].Name);
  }
  const std::vector<int> alike = GroupsHeldAlike(compositions, names.size());
  std::vector<PlotLabel> labels;
  for (const AnnotatedPeak* peak : labelled) {
    const AnnotatedCandidate& best = peak->Candidates[*peak->Best];
    // Groups are zeroed in a copy, so the candidate in the table keeps its full composition.
    Hit shown;
    shown.Counts = best.Counts;
    for (const int group : alike) shown.Counts[static_cast<std::size_t>(group)] = 0;
    std::string composition;
    AppendCompositionName(composition, shown, names);
    QString text = Latin1Text(composition);
    if (!best.Ion.empty()) text += QLatin1Char(' ') + Latin1Text(best.Ion);
    labels.push_back({peak->Mz, peak->Intensity.value_or(1), text});
  }
  // Labels of a spectrum drawn, not of the one before it.
  if (m_plotted == m_peakModel->ShownSpectrum()) {
    m_controls.Plot->SetAnnotations(std::move(labels), std::move(isotopes));
  }

  QString caption = m_peakList
                        ? QStringLiteral("Peaks of the list")
                        : QStringLiteral("Peaks of spectrum %1").arg(m_peakModel->ShownSpectrum());
  if (!alike.empty()) {
    QStringList held;
    // The groups left off the labels are named once in the caption, as in "; every label also
    // holds HexNAc4". The first composition can speak for the rest, because these counts are equal
    // in each.
    for (const int group : alike) {
      held << Latin1Text(names[static_cast<std::size_t>(group)]) +
                  QString::number(compositions.front()->Counts[static_cast<std::size_t>(group)]);
    }
    caption += QStringLiteral("; every label also holds ") + held.join(QLatin1Char(' '));
  }
  m_controls.PeaksCaption->setText(caption);
}

// Zooms to the chosen peak and asks for its candidates. The former peak's candidates and envelope
// go first, so that they are not taken for the new one's while the search runs.
void SpectrumWindow::SelectPeak(const QModelIndex& index) {
  m_candidateModel->Clear();
  m_candidatesFor.reset();
  m_controls.Plot->SetMirroredEnvelope({});
  if (!index.isValid()) {
    m_selectedRow = -1;
    return;
  }
  // The view's row is its place in the sorted table; the model needs its own.
  m_selectedRow = m_peakSort->mapToSource(index).row();
  const AnnotatedPeak& peak = m_peakModel->Peak(m_selectedRow);
  // The size of the charge sets the isotope spacing; a negative ion's sign would turn the range
  // round. For charge 2 at m/z 1000 the plot shows 999.25 to 1003.25. A peak without a best
  // candidate is taken as singly charged.
  const double charge = peak.Best ? std::fabs(peak.Candidates[*peak.Best].Charge) : 1.0;
  // The envelope from one spacing below to six above, at the ion's charge.
  m_controls.Plot->ZoomTo(peak.Mz - 1.5 / charge, peak.Mz + 6.5 / charge);
  if (peak.CandidateCount == 0 || !m_shownRun) return;
  // The same peak is noted twice for two uses: m_candidatesFor stays, to recognise the answer,
  // while m_pendingCandidates is used up when the search starts.
  m_candidatesFor = CandidatesOf{m_peakModel->ShownSpectrum(), peak.Mz};
  m_pendingCandidates = m_candidatesFor;
  WorkOutCandidates();
}

// Starts the search for the peak waiting, or first stops the one going, whose end calls here
// again. Only the latest choice waits: of three peaks clicked quickly, the second may never be
// searched.
void SpectrumWindow::WorkOutCandidates() {
  if (m_candidateWorker->IsRunning()) {
    // The next is started when this one has stopped.
    m_candidateWorker->Stop();
    return;
  }
  // ClearResults may have emptied either while the old search was stopping.
  if (!m_pendingCandidates || !m_shownRun) return;
  // Emptied before the search starts; left in place, it would make the worker's end start the same
  // search again and again.
  const CandidatesOf wanted = *std::exchange(m_pendingCandidates, std::nullopt);
  // Searched with the shown run's request, so that the candidates agree with the peak table even
  // if the boxes have changed.
  m_candidateWorker->StartCandidates(*m_shownRun, wanted.Position, wanted.Mz);
}

// The position is compared as well as the m/z, since two spectra may hold a peak at the same m/z.
// For a peak list the m/z alone decides.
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
    // Making the row current calls SelectCandidate; the flags also highlight the whole row. When
    // no candidate is best, no envelope is drawn until the user chooses a row.
    m_controls.Candidates->selectionModel()->setCurrentIndex(
        best, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  emit CandidatesShown();
}

void SpectrumWindow::SelectCandidate(const QModelIndex& index) {
  // No row is current once the table is cleared. The envelope needs nothing here then: SelectPeak,
  // ClearResults and OnSpectrumRead each take it down themselves.
  if (!index.isValid()) return;
  const AnnotatedCandidate& chosen =
      m_candidateModel->Candidate(m_candidateSort->mapToSource(index).row());
  // Abundances go in as they are, since the plot scales them to the spectrum. A candidate without
  // an envelope clears the one drawn.
  std::vector<PlotPeak> predicted;
  for (const IsotopePeak& isotope : chosen.Envelope) {
    predicted.push_back({isotope.Mz, isotope.Abundance});
  }
  m_controls.Plot->SetMirroredEnvelope(std::move(predicted));
}

// Starts writing the table. True means that the export has begun, not that the file is there:
// OnFinished reports how it ended.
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
  // Runs the request of the table shown, not what the boxes say now.
  if (!m_worker->StartExport(*m_shownRun, FileNameBytes(path))) return false;
  SetRunning(true);
  m_controls.Status->setText(QStringLiteral("Exporting to ") + path + QStringLiteral("..."));
  return true;
}

// Written at once and not by the worker, so true means that the picture is on disk, and it can be
// taken while a run goes.
bool SpectrumWindow::ExportPicture(const QString& path) {
  QString error;
  if (!m_controls.Plot->ExportPicture(path, error)) {
    ShowMessage(error);
    return false;
  }
  m_controls.Status->setText(QStringLiteral("Wrote ") + path);
  return true;
}

// Tells whether a command that reads `path` would search the same form. The file is read again
// each time, since it and Form1 can both change after a run.
bool SpectrumWindow::FormFileHolds(const QString& path, const FormState& form) const {
  try {
    // The file as kestrin-report reads it: each name's mass from the table.
    GroupMassTable table;
    // Without a table of masses the empty one is applied.
    if (!m_context.GroupMassTablePath.empty()) {
      table = LoadGroupMassTable(m_context.GroupMassTablePath);
    }
    FormState read;
    (void)ReadForm(FileNameBytes(path), read, [&](int) { ApplyGroupMasses(table, read); });
    return SameSearch(read, form);
  } catch (const FileError&) {
    // A file that cannot be read counts as one that holds another form: the user is then offered
    // to save the run's form.
    return false;
  }
}

void SpectrumWindow::CopyCommandLine() {
  // The run whose table is shown, not the boxes' edits since; before any
  // run, the run Annotate would start.
  CopyCommandLineOf(m_shownRun, RunTable::AnnotatedPeaks);
}

void SpectrumWindow::CopyFeaturesCommandLine() {
  CopyCommandLineOf(m_featureRun, RunTable::Features);
}

// Copies the command for a run and sees to it that the form file it names holds that run's form.
// The user is asked before anything is saved; a refusal leaves the clipboard alone and gives the
// reason in the status.
void SpectrumWindow::CopyCommandLineOf(const std::optional<SpectrumRunRequest>& shown,
                                       RunTable table) {
  QString problem;
  // A run of a file opened earlier does not count: the command is then made from the boxes and the
  // file open now.
  std::optional<SpectrumRunRequest> request =
      shown && shown->Path == m_path ? shown : Request(problem);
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
    // Offers the form's present file first, or "form.dat" when it has none.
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
    // Tells the form's owner of the new file, if it asked to know.
    if (m_context.FormSaved) m_context.FormSaved(*path);
    // The command has to name the file just written, not the one whose form differs.
    form = *path;
  }
  // With no table path given, the command writes beside the searched file, under the name that
  // DefaultTablePath makes.
  const QString command = CommandLine(*request, form, {}, table);
  QApplication::clipboard()->setText(command);
  m_controls.Status->setText(QStringLiteral("Copied: ") + command);
}

// Builds the features table and the two plots that SelectFeature fills.
QWidget* SpectrumWindow::CreateFeaturesTab() {
  m_featureModel = new FeatureTableModel(this);
  m_controls.Features =
      SortedTable(m_featureModel, QStringLiteral("Features"), m_featureSort, *this,
                  [this](const QModelIndex& current) { SelectFeature(current); });
  m_controls.Traces = new TracePlot;
  m_controls.Traces->setObjectName(QStringLiteral("Traces"));
  m_controls.SummedSpectrum = new SpectrumPlot;
  m_controls.SummedSpectrum->setObjectName(QStringLiteral("SummedSpectrum"));
  // The table, then the chosen feature's traces and summed spectrum side
  // by side, each the tab's height.
  auto* tab = new QSplitter(Qt::Horizontal);
  tab->setChildrenCollapsible(false);
  tab->addWidget(m_controls.Features);
  tab->addWidget(m_controls.Traces);
  tab->addWidget(m_controls.SummedSpectrum);
  tab->setSizes({440, 280, 280});
  return tab;
}

// Starts a features run. Unlike Annotate it clears nothing: the annotation stays, and the features
// shown stay until OnFeatures brings new ones.
void SpectrumWindow::FindFeatures() {
  if (IsRunning()) return;
  QString problem;
  std::optional<SpectrumRunRequest> request = Request(problem);
  // Request asks for the formula table only when the isotope box is checked, but features are
  // scored on isotopes whatever the box says.
  if (request && m_context.FormulaTablePath.empty()) {
    problem = QStringLiteral(
                  "Features are scored on their isotope envelopes, which need a group-formula "
                  "table: there is no %1 in %2, where the form was read, and none was given "
                  "with --formulas.")
                  .arg(QString::fromLatin1(GroupFormulaFileName), QDir::currentPath());
    request.reset();
  }
  if (!request) {
    ShowMessage(problem);
    return;
  }
  // As kestrin-report --features scores them, whatever the box says.
  request->Job.Isotopes = IsotopeScoring::On;
  // Held apart from m_featureRun until the features arrive: a run that is stopped or fails leaves
  // the table shown paired with the request that made it.
  m_featureRunGoing = request;
  m_job = WorkerJob::FindingFeatures;
  m_controls.Status->setText(QStringLiteral("Finding features..."));
  if (m_worker->StartFeatures(std::move(*request))) SetRunning(true);
}

// Shows the features found. It comes before the run's OnFinished, which for this job leaves the
// status text written here.
void SpectrumWindow::OnFeatures(const FoundFeatures& found) {
  if (m_dropRun || !m_featureRunGoing) return;
  m_features = found;
  // The features and their request change together from here on; the export and the copied command
  // rely on the pair.
  m_featureRun = std::exchange(m_featureRunGoing, std::nullopt);
  // A copy, because CheckJob writes into the job it reads.
  AnnotationJob job = m_featureRun->Job;
  (void)CheckJob(job);  // reads the ion types, which the request has checked
  m_featureModel->SetFeatures(
      found.Found.Features,
      CountedGroupNames(m_featureRun->Form, DeriveSearchSettings(m_featureRun->Form)), job.Ions,
      job.MinScore);
  // Back to the order in which the run gave the features, whatever column the last table was
  // sorted by.
  m_featureSort->sort(-1);
  m_controls.Features->resizeColumnsToContents();
  // The plots still show a feature of the last table, so they are emptied until a row is chosen.
  m_controls.Traces->SetTraces({}, QString());
  m_controls.SummedSpectrum->SetSpectrum({}, false);
  m_controls.SummedSpectrum->SetMirroredEnvelope({});
  m_controls.SummedSpectrum->SetTitle(QString());
  m_controls.Tables->setCurrentIndex(1);
  QString text =
      Counted(static_cast<std::size_t>(m_featureModel->rowCount()), "feature", "features") +
      QStringLiteral(" found; ");
  // A negative number brings its own sign, so only the plus is added: 1.254 reads "+1.25 ppm".
  if (const std::optional<RunMassError>& error = found.Found.MassError) {
    text += QStringLiteral("mass error of the run: %1%2 ppm (median of %3).")
                .arg(error->Ppm >= 0 ? QStringLiteral("+") : QString())
                .arg(error->Ppm, 0, 'f', 2)
                .arg(Counted(error->Features, "feature", "features"));
  } else {
    text += QStringLiteral("too few confident features for the run's mass error.");
  }
  m_controls.Status->setText(text);
}

// Draws the chosen feature twice: each ion's intensity over the spectra, and the observed envelope
// above its predicted one.
void SpectrumWindow::SelectFeature(const QModelIndex& index) {
  if (!index.isValid() || !m_features) return;
  const Feature& feature = m_featureModel->FeatureAt(m_featureSort->mapToSource(index).row());
  // Decides the axis for every trace of the feature: minutes when it has an apex time, else
  // positions in the file.
  const bool timed = feature.RtApex.has_value();
  std::vector<PlotTrace> traces;
  const FeatureIon* strongest = nullptr;
  // Starts below 0, so that an ion whose trace sums to 0 can still be the strongest and give the
  // envelope its m/z.
  double strongestSum = -1;
  for (const FeatureIon& ion : feature.Ions) {
    PlotTrace trace{m_featureModel->IonText(ion), {}, ion.Trace};
    if (trace.Name.isEmpty()) trace.Name = QStringLiteral("charge %1").arg(ion.Charge);
    for (std::size_t k = 0; k < ion.Trace.size(); ++k) {
      // A trace starts at the feature's first spectrum. The sum is an index into the run's lists
      // of times and positions, not itself a position in the file.
      const std::size_t spectrum = feature.FirstSpectrum + k;
      const std::optional<double> minutes =
          spectrum < m_features->Minutes.size() ? m_features->Minutes[spectrum] : std::nullopt;
      // Without times, the spectrum's position in the file.
      trace.Times.push_back(
          timed && minutes ? *minutes : static_cast<double>(m_features->Positions.at(spectrum)));
    }
    double sum = 0;
    for (const double intensity : ion.Trace) sum += intensity;
    if (sum > strongestSum) {
      strongestSum = sum;
      strongest = &ion;
    }
    traces.push_back(std::move(trace));
  }
  m_controls.Traces->SetTraces(std::move(traces), timed ? QStringLiteral("Retention time (min)")
                                                        : QStringLiteral("Spectrum"));
  // The summed envelope at the m/z of its strongest ion.
  std::vector<PlotPeak> observed;
  std::vector<PlotPeak> predicted;
  if (strongest != nullptr) {
    // The m/z list and the two envelopes may differ in length, so each is drawn only as far as it
    // has a value for the peak.
    for (std::size_t k = 0; k < strongest->IsotopeMz.size(); ++k) {
      if (k < feature.ObservedEnvelope.size()) {
        observed.push_back({strongest->IsotopeMz[k], feature.ObservedEnvelope[k]});
      }
      if (k < feature.PredictedEnvelope.size()) {
        predicted.push_back({strongest->IsotopeMz[k], feature.PredictedEnvelope[k]});
      }
    }
  }
  // A feature without ions leaves both lists empty, which clears the plot.
  m_controls.SummedSpectrum->SetSpectrum(std::move(observed), false);
  m_controls.SummedSpectrum->SetMirroredEnvelope(std::move(predicted));
  // The composition is the row chosen; the plot names what was summed.
  m_controls.SummedSpectrum->SetTitle(
      strongest == nullptr ? QString()
                           : QStringLiteral("%1, summed over %2")
                                 .arg(m_featureModel->IonText(*strongest).isEmpty()
                                          ? QStringLiteral("charge %1").arg(strongest->Charge)
                                          : m_featureModel->IonText(*strongest),
                                      Counted(feature.Scans, "spectrum", "spectra")));
  emit FeatureShown();
}

// Writes the features from memory, with no new run, so unlike ExportCsv it has finished when it
// returns.
bool SpectrumWindow::ExportFeatures(const QString& path) {
  if (!m_features || !m_featureRun) {
    ShowMessage(
        QStringLiteral("There are no features to export: press Find features and let "
                       "it finish."));
    return false;
  }
  AnnotationJob job = m_featureRun->Job;
  (void)CheckJob(job);  // reads the ion types, which the request has checked
  try {
    std::ostringstream unused;
    FeatureTable table(
        FileNameBytes(path), unused,
        CountedGroupNames(m_featureRun->Form, DeriveSearchSettings(m_featureRun->Form)), job.Ions,
        job.MinScore);
    table.Commit(m_features->Found.Features);
  } catch (const FileError& error) {
    ShowMessage(FileErrorText(error));
    return false;
  }
  m_controls.Status->setText(QStringLiteral("Wrote ") + path);
  return true;
}

void SpectrumWindow::ExportFeaturesWithDialog() {
  const FileDialogRequest request{QStringLiteral("CSV table (*.csv)|*.csv"), 1,
                                  SuggestedName(QStringLiteral("-features.csv")),
                                  MissingExtension::FromFilter};
  // A cancelled dialog gives no path, and nothing is written.
  if (const auto path = m_context.System->AskSaveFileName(this, request)) ExportFeatures(*path);
}

void SpectrumWindow::OpenWithDialog() {
  const FileDialogRequest request{
      QStringLiteral("Spectra and peak lists (*.mzML *.mzXML *.mgf *.ms1 *.txt *.csv *.tsv)|"
                     "*.mzML;*.mzXML;*.mgf;*.ms1;*.txt;*.csv;*.tsv|All files (*)|*"),
      1, QString()};
  if (const auto path = m_context.System->AskOpenFileName(this, request)) Open(*path);
}

// Puts `ending` on the open file's name, beside that file. completeBaseName drops the last
// extension alone, as DefaultTablePath does, so "run.01.mzML" gives "run.01-annotated.csv" both
// here and in the copied command.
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
  // The spectrum's number goes into the name, as in "run-spectrum-12.png", so that pictures of
  // several spectra do not get the same name.
  const QString spectrum =
      m_peakList ? QString() : QStringLiteral("-spectrum-%1").arg(m_peakModel->ShownSpectrum());
  // The plot chooses the format by the extension, so a name typed without one has to take it from
  // the filter.
  const FileDialogRequest request{
      QStringLiteral("PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document "
                     "(*.pdf)|*.pdf"),
      1, SuggestedName(spectrum + QStringLiteral(".png")), MissingExtension::FromFilter};
  if (const auto path = m_context.System->AskSaveFileName(this, request)) ExportPicture(*path);
}

// Adds a note after the status text. While a file is opening the note waits in m_openNotes,
// because OnOpened replaces the whole text and would wipe it out.
void SpectrumWindow::AddToStatus(const QString& text) {
  if (m_opening) {
    m_openNotes << text;
    return;
  }
  const QString shown = m_controls.Status->text();
  m_controls.Status->setText(shown.isEmpty() ? text : shown + QStringLiteral(". ") + text);
}

void SpectrumWindow::ShowMessage(const QString& text) { m_context.System->ShowMessage(this, text); }

// Does two things: lets this window's menu shortcuts win over its text boxes, and makes Enter
// annotate from the rules box. Other events go on unchanged.
bool SpectrumWindow::eventFilter(QObject* watched, QEvent* event) {
  // The filter sees the whole application's events: the test of the window leaves the text boxes
  // of other windows their keys. isWidgetType has to come before the cast.
  if (event->type() == QEvent::ShortcutOverride && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    const QKeySequence pressed(static_cast<QKeyEvent*>(event)->keyCombination());
    for (const QMenu* menu : m_menus) {
      for (const QAction* action : menu->actions()) {
        // Left unaccepted, the override lets the shortcut go to the menu.
        if (!action->shortcut().isEmpty() && action->shortcut() == pressed) return true;
      }
    }
  }
  // The keypad's Enter carries KeypadModifier, which is masked out so that both keys count as
  // plain. Shift+Enter does not match and goes on to the box, where it starts a new line.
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

// A run still going is stopped without a question to the user.
void SpectrumWindow::closeEvent(QCloseEvent* event) {
  // The runs end with the window; the workers' threads are joined when they go.
  Stop();
  m_candidateWorker->Stop();
  event->accept();
}

}  // namespace kestrin
