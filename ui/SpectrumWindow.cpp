#include "ui/SpectrumWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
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
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>
#include <sstream>

#include "annotation/SpectrumSource.h"
#include "annotation/TargetSearch.h"
#include "core/ElementMasses.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/PeakList.h"
#include "files/RuleFile.h"
#include "isotopes/EnvelopeCache.h"
#include "spectra/SpectrumFile.h"
#include "ui/AnnotationWorker.h"
#include "ui/PeakTableModel.h"
#include "ui/SpectrumPlot.h"
#include "ui/TextBytes.h"
#include "ui/WindowArguments.h"

namespace kestrin {
namespace {

// The ion types most runs use, offered in the drop-down; any list of the
// notation of --ions may be typed.
const char* const CommonIons[] = {
    "",       "[M+H]+",   "[M+Na]+", "[M+K]+",    "[M+NH4]+",        "[M+2H]2+",
    "[M-H]-", "[M-2H]2-", "[M+Cl]-", "[M+HCOO]-", "[M-H]-,[M-2H]2-", "[M+H]+,[M+Na]+,[M+2H]2+"};

// Wide enough for every column of both tables, candidates' included,
// beside the settings.
constexpr QSize DefaultSize(1280, 800);

enum SpectraColumn { PositionColumn, NativeIdColumn, LevelColumn, TimeColumn, PeaksColumn };

// An optional number of a box: nothing when it is empty, the problem when
// it is not a number of at least `least`.
std::optional<double> BoxNumber(const QLineEdit& box, double least, const QString& what,
                                QString& problem) {
  const QString text = box.text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  bool ok = false;
  const double value = text.toDouble(&ok);
  if (!ok || !std::isfinite(value) || value < least) {
    problem = std::isfinite(least)
                  ? QStringLiteral("The %1 must be a number of %2 or more, not \"%3\".")
                        .arg(what, QString::number(least), text)
                  : QStringLiteral("The %1 must be a number, not \"%2\".").arg(what, text);
  }
  return value;
}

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
  m_peakSort = new QSortFilterProxyModel(this);
  m_peakSort->setSourceModel(m_peakModel);
  m_peakSort->setSortRole(SortRole);
  m_controls.Peaks = new QTableView;
  m_controls.Peaks->setObjectName(QStringLiteral("Peaks"));
  m_controls.Peaks->setModel(m_peakSort);
  SetUpTable(*m_controls.Peaks);
  connect(m_controls.Peaks->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { SelectPeak(current); });
  plotAndTables->addWidget(m_controls.Peaks);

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

  SetRunning(false);
  resize(DefaultSize);
}

SpectrumWindow::~SpectrumWindow() = default;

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
  file->addSeparator();
  file->addAction(QStringLiteral("&Close"), QKeySequence(Qt::CTRL | Qt::Key_W), this,
                  &QWidget::close);
}

QWidget* SpectrumWindow::CreateSettings() {
  auto* panel = new QWidget;
  auto* layout = new QVBoxLayout(panel);
  auto* form = new QFormLayout;
  SpectrumWindowControls& c = m_controls;
  const auto named = [](QWidget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  c.Ppm = new QLineEdit(QStringLiteral("10"));
  c.Da = new QLineEdit;
  form->addRow(QStringLiteral("Tolerance, &ppm:"), named(c.Ppm, "Ppm"));
  form->addRow(QStringLiteral("Tolerance, &Da:"), named(c.Da, "Da"));
  c.Ions = new QComboBox;
  c.Ions->setEditable(true);
  // Many lists begin with another ("[M-H]-" and "[M-H]-,[M-2H]2-"): an
  // inline completion would run a list the user did not type.
  c.Ions->setCompleter(nullptr);
  for (const char* ions : CommonIons) c.Ions->addItem(QString::fromLatin1(ions));
  c.Ions->setInsertPolicy(QComboBox::NoInsert);
  c.Ions->setToolTip(QStringLiteral(
      "Ion types as kestrin-report's --ions takes them; empty for the form's own charge"));
  form->addRow(QStringLiteral("&Ion types:"), named(c.Ions, "Ions"));
  c.Isotopes = new QCheckBox(QStringLiteral("Rank by isotope fit"));
  c.Isotopes->setChecked(true);
  form->addRow(QStringLiteral("I&sotopes:"), named(c.Isotopes, "Isotopes"));
  c.IsotopeErrors = new QSpinBox;
  c.IsotopeErrors->setRange(0, 3);
  form->addRow(QStringLiteral("Isotope &errors:"), named(c.IsotopeErrors, "IsotopeErrors"));
  connect(c.Isotopes, &QCheckBox::toggled, c.IsotopeErrors, &QWidget::setEnabled);
  c.MsLevel = new QSpinBox;
  c.MsLevel->setRange(1, 99);
  form->addRow(QStringLiteral("MS &level:"), named(c.MsLevel, "MsLevel"));
  c.MinIntensity = new QLineEdit;
  c.MinIntensity->setPlaceholderText(QStringLiteral("every peak"));
  form->addRow(QStringLiteral("&Minimum intensity:"), named(c.MinIntensity, "MinIntensity"));
  c.Top = new QLineEdit;
  c.Top->setPlaceholderText(QStringLiteral("every peak"));
  form->addRow(QStringLiteral("&Top N peaks:"), named(c.Top, "Top"));
  layout->addLayout(form);

  auto* rulesLabel = new QLabel(QStringLiteral("&Rules between counts, one a line:"));
  c.Rules = new QPlainTextEdit;
  c.Rules->setObjectName(QStringLiteral("Rules"));
  c.Rules->setPlaceholderText(
      QStringLiteral("NeuAc + NeuGc <= HexNAc - 2\n(Shift+Enter starts the next line)"));
  c.Rules->setTabChangesFocus(true);
  // A text box takes Enter before any shortcut sees it; here Enter
  // annotates as everywhere else in the window.
  c.Rules->installEventFilter(this);
  rulesLabel->setBuddy(c.Rules);
  layout->addWidget(rulesLabel);
  layout->addWidget(c.Rules, 1);

  auto* spectraLabel = new QLabel(QStringLiteral("Spectra (choose none for all):"));
  c.Spectra = new QTableWidget(0, 5);
  c.Spectra->setObjectName(QStringLiteral("Spectra"));
  c.Spectra->setHorizontalHeaderLabels({QStringLiteral("#"), QStringLiteral("Native id"),
                                        QStringLiteral("MS"), QStringLiteral("RT (min)"),
                                        QStringLiteral("Peaks")});
  c.Spectra->setSelectionBehavior(QAbstractItemView::SelectRows);
  c.Spectra->setSelectionMode(QAbstractItemView::ExtendedSelection);
  c.Spectra->setEditTriggers(QAbstractItemView::NoEditTriggers);
  c.Spectra->verticalHeader()->hide();
  c.Spectra->verticalHeader()->setDefaultSectionSize(c.Spectra->fontMetrics().height() + 6);
  c.Spectra->setWordWrap(false);
  c.Spectra->horizontalHeader()->setStretchLastSection(true);
  connect(c.Spectra, &QTableWidget::currentCellChanged, this, [this](int row) {
    if (row < 0 || m_spectra == nullptr) return;
    ShowSpectrum(static_cast<std::size_t>(
        m_controls.Spectra->item(row, PositionColumn)->text().toULongLong()));
  });
  layout->addWidget(spectraLabel);
  layout->addWidget(c.Spectra, 2);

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
  std::vector<std::vector<QString>> rows;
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
      for (std::size_t position = 1; position <= spectra->Count(); ++position) {
        const SpectrumHeader header = spectra->Header(position);
        const std::size_t peaks = spectra->Peaks(position).size();
        rows.push_back(
            {QString::number(position), QString::fromStdString(header.NativeId),
             header.MsLevel > 0 ? QString::number(header.MsLevel) : QString(),
             header.RetentionTime ? QString::number(*header.RetentionTime / 60, 'f', 2) : QString(),
             QString::number(peaks)});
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
  m_spectra = std::move(spectra);
  m_listPeaks = std::move(listPeaks);
  m_annotated.clear();
  m_peakModel->Clear();
  m_candidateModel->Clear();
  m_selectedRow = -1;
  m_csv.clear();
  setWindowTitle(Title(m_path));

  QTableWidget& list = *m_controls.Spectra;
  list.setRowCount(0);
  list.setEnabled(!m_peakList);
  for (const std::vector<QString>& row : rows) {
    const int r = list.rowCount();
    list.insertRow(r);
    for (int column = 0; column < static_cast<int>(row.size()); ++column) {
      list.setItem(r, column, new QTableWidgetItem(row[static_cast<std::size_t>(column)]));
    }
  }
  list.resizeColumnsToContents();
  m_controls.Status->setText(m_peakList ? Counted(m_listPeaks.size(), "peak", "peaks")
                                        : Counted(m_spectra->Count(), "spectrum", "spectra"));
  if (m_peakList) {
    ShowSpectrum(0);
  } else {
    // Showing the first spectrum: the list's current row.
    list.setCurrentCell(0, 0, QItemSelectionModel::NoUpdate);
    ShowSpectrum(1);
  }
  return true;
}

void SpectrumWindow::ApplyArguments(const WindowArguments& arguments) {
  if (arguments.Ppm || arguments.Da) {
    m_controls.Ppm->setText(arguments.Ppm ? QString::number(*arguments.Ppm) : QString());
    m_controls.Da->setText(arguments.Da ? QString::number(*arguments.Da) : QString());
  }
  if (arguments.IonsText) m_controls.Ions->setEditText(*arguments.IonsText);
  m_controls.Isotopes->setChecked(arguments.Isotopes);
  m_controls.IsotopeErrors->setValue(arguments.IsotopeErrors);
  if (arguments.FormulasPath) {
    try {
      m_context.Formulas = LoadGroupFormulaTable(FileNameBytes(*arguments.FormulasPath));
      m_context.FormulaTablePath = FileNameBytes(*arguments.FormulasPath);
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
  SpectrumRunRequest request;
  request.Path = m_path;
  request.PeakList = m_peakList;
  request.Ppm = BoxNumber(*m_controls.Ppm, 0, QStringLiteral("tolerance in ppm"), problem);
  if (problem.isEmpty())
    request.Da = BoxNumber(*m_controls.Da, 0, QStringLiteral("tolerance in Da"), problem);
  if (problem.isEmpty() && !request.Ppm && !request.Da) {
    problem = QStringLiteral("Give a tolerance in ppm, in Da or both.");
  }
  if (!problem.isEmpty()) return std::nullopt;

  request.IonsText = Latin1Bytes(m_controls.Ions->currentText().trimmed());
  try {
    if (!request.IonsText.empty()) request.Ions = ParseIonTypes(request.IonsText);
  } catch (const NotationError& error) {
    problem = QString::fromStdString(error.what());
    return std::nullopt;
  }
  request.Form = m_context.Form();
  const SearchSettings settings = DeriveSearchSettings(
      request.Ions.empty() ? request.Form : ChargedAs(request.Form, request.Ions.front()));

  // The box is read as a file of rules is: one a line, blank lines and
  // lines of "#" skipped, an error naming its line.
  CountRules rules;
  try {
    std::istringstream box(Latin1Bytes(m_controls.Rules->toPlainText()));
    rules = ReadCountRules(box, "Rules", request.Form, settings.GroupCount);
  } catch (const FileError& error) {
    problem = Latin1Text(error.what());
    return std::nullopt;
  }
  if (!rules.empty()) request.Rules = std::make_shared<const CountRules>(std::move(rules));
  // After the rules, as kestrin-report checks them.
  if (const auto limits = SearchLimitsProblem(request.Form, request.Ions)) {
    const QString form = m_context.FormPath ? m_context.FormPath() : QString();
    problem = (form.isEmpty() ? QString() : form + QStringLiteral(": ")) +
              QString::fromStdString(*limits);
    return std::nullopt;
  }

  request.Isotopes = m_controls.Isotopes->isChecked();
  request.IsotopeErrors = request.Isotopes ? m_controls.IsotopeErrors->value() : 0;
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
  request.GroupMassTablePath = m_context.GroupMassTablePath;
  request.FormulaTablePath = m_context.FormulaTablePath;

  request.Selection.MsLevel = m_controls.MsLevel->value();
  request.Selection.MinIntensity =
      BoxNumber(*m_controls.MinIntensity, -HUGE_VAL, QStringLiteral("minimum intensity"), problem);
  if (const auto top = BoxNumber(*m_controls.Top, 1, QStringLiteral("top N"), problem)) {
    if (*top != std::floor(*top)) problem = QStringLiteral("The top N must be a whole number.");
    request.Selection.Top = static_cast<int>(std::min(*top, 1e9));
  }
  if (!problem.isEmpty()) return std::nullopt;
  // Chosen spectra, or every one: a run of all is a run without --scans.
  const QModelIndexList chosen = m_controls.Spectra->selectionModel()->selectedRows();
  if (!m_peakList && !chosen.isEmpty() && chosen.size() < m_controls.Spectra->rowCount()) {
    std::vector<std::size_t> positions;
    for (const QModelIndex& index : chosen) {
      positions.push_back(
          m_controls.Spectra->item(index.row(), PositionColumn)->text().toULongLong());
    }
    std::sort(positions.begin(), positions.end());
    std::vector<PositionRange> ranges;
    for (const std::size_t position : positions) {
      if (!ranges.empty() && ranges.back().Last + 1 == position) {
        ranges.back().Last = position;
      } else {
        ranges.push_back({position, position});
      }
    }
    request.Selection.Scans = std::move(ranges);
  }
  return request;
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
  m_annotated.clear();
  m_peakModel->Clear();
  m_candidateModel->Clear();
  m_selectedRow = -1;
  m_csv.clear();
  m_controls.Plot->SetMirroredEnvelope({});
  ShowAnnotations();
  // The tables' warnings stay in view while the run goes, and after it.
  m_runWarnings = warnings.join(QLatin1Char(' '));
  m_controls.Status->setText(m_runWarnings.isEmpty() ? QStringLiteral("Annotating...")
                                                     : m_runWarnings);
  if (m_worker->Start(std::move(*request))) SetRunning(true);
}

void SpectrumWindow::Stop() {
  if (IsRunning()) m_worker->Stop();
}

bool SpectrumWindow::IsRunning() const { return m_worker->IsRunning(); }

void SpectrumWindow::OnBatch(const AnnotatedBatch& batch) {
  if (m_dropRun || batch.Annotated.empty()) return;
  std::vector<AnnotatedPeak>& kept = m_annotated[batch.SpectrumPosition];
  kept.insert(kept.end(), batch.Annotated.begin(), batch.Annotated.end());
  const bool first = m_peakModel->rowCount() == 0;
  m_peakModel->Append(batch.Annotated);
  // Widths for the texts, once the first rows are in and again at the end:
  // the user's own widths stay while the run goes.
  if (first) m_controls.Peaks->resizeColumnsToContents();
  if (batch.SpectrumPosition == m_shownPosition) ShowAnnotations();
}

void SpectrumWindow::OnFinished(const SpectrumRunResult& result) {
  SetRunning(false);
  if (m_dropRun) {
    m_dropRun = false;
    emit RunFinished();
    return;
  }
  const QString peaks = Counted(static_cast<std::size_t>(m_peakModel->rowCount()), "peak", "peaks");
  switch (result.Outcome) {
    case SpectrumRunOutcome::Complete:
      m_controls.Peaks->resizeColumnsToContents();
      m_csv = result.Csv;
      m_controls.Status->setText(peaks + QStringLiteral(" annotated."));
      break;
    case SpectrumRunOutcome::SomeAtCapacity:
      m_controls.Peaks->resizeColumnsToContents();
      m_csv = result.Csv;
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
  m_shownPosition = position;
  m_controls.Plot->SetSpectrum(std::move(peaks), profile);
  m_controls.Plot->SetMirroredEnvelope({});
  ShowAnnotations();
}

void SpectrumWindow::ShowAnnotations() {
  std::vector<PlotLabel> labels;
  std::vector<PlotIsotopeMark> isotopes;
  const auto found = m_annotated.find(m_shownPosition);
  if (found != m_annotated.end()) {
    for (const AnnotatedPeak& peak : found->second) {
      const double intensity = peak.Intensity.value_or(1);
      if (peak.IsotopeOf) {
        isotopes.push_back({peak.Mz, intensity, peak.IsotopeOf->LowerMz});
      } else if (peak.Best) {
        const AnnotatedCandidate& best = peak.Candidates[*peak.Best];
        QString text = Latin1Text(best.Composition);
        if (!best.Ion.empty()) text += QLatin1Char(' ') + Latin1Text(best.Ion);
        labels.push_back({peak.Mz, intensity, text});
      }
    }
  }
  m_controls.Plot->SetAnnotations(std::move(labels), std::move(isotopes));
}

void SpectrumWindow::SelectPeak(const QModelIndex& index) {
  m_candidateModel->Clear();
  m_controls.Plot->SetMirroredEnvelope({});
  if (!index.isValid()) {
    m_selectedRow = -1;
    return;
  }
  m_selectedRow = m_peakSort->mapToSource(index).row();
  const AnnotatedPeak& peak = m_peakModel->Peak(m_selectedRow);
  if (!m_peakList && peak.SpectrumPosition != m_shownPosition) {
    for (int row = 0; row < m_controls.Spectra->rowCount(); ++row) {
      if (m_controls.Spectra->item(row, PositionColumn)->text().toULongLong() ==
          peak.SpectrumPosition) {
        m_controls.Spectra->setCurrentCell(row, 0, QItemSelectionModel::NoUpdate);
      }
    }
    ShowSpectrum(peak.SpectrumPosition);
  }
  m_candidateModel->SetPeak(peak);
  m_controls.Candidates->resizeColumnsToContents();
  const double charge = peak.Best ? std::fabs(peak.Candidates[*peak.Best].Charge) : 1.0;
  // The envelope from one spacing below to six above, at the ion's charge.
  m_controls.Plot->ZoomTo(peak.Mz - 1.5 / charge, peak.Mz + 6.5 / charge);
  if (peak.Best) {
    // The best candidate's row chosen, which draws its envelope.
    const QModelIndex best =
        m_candidateSort->mapFromSource(m_candidateModel->index(static_cast<int>(*peak.Best), 0));
    m_controls.Candidates->selectionModel()->setCurrentIndex(
        best, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
}

void SpectrumWindow::SelectCandidate(const QModelIndex& index) {
  if (!index.isValid() || m_selectedRow < 0) return;
  const AnnotatedPeak& peak = m_peakModel->Peak(m_selectedRow);
  ShowEnvelope(peak, static_cast<std::size_t>(m_candidateSort->mapToSource(index).row()));
}

void SpectrumWindow::ShowEnvelope(const AnnotatedPeak& peak, std::size_t candidate) {
  const AnnotatedCandidate& chosen = peak.Candidates[candidate];
  std::vector<PlotPeak> predicted;
  if (chosen.IonOfEnvelope) {
    EnvelopeCache cache(chosen.IonOfEnvelope->Mz);
    if (const Envelope* envelope =
            cache.IonEnvelope(chosen.IonOfEnvelope->Formula, chosen.IonOfEnvelope->Charge)) {
      for (const IsotopePeak& isotope : envelope->Peaks) {
        predicted.push_back({isotope.Mz, isotope.Abundance});
      }
    }
  }
  m_controls.Plot->SetMirroredEnvelope(std::move(predicted));
}

bool SpectrumWindow::ExportCsv(const QString& path) {
  if (m_csv.isEmpty()) {
    ShowMessage(
        QStringLiteral("There is no complete annotation to export: press Annotate and "
                       "let it finish."));
    return false;
  }
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(m_csv) != m_csv.size() || !file.commit()) {
    ShowMessage(path + QStringLiteral(": cannot write it: ") + file.errorString());
    return false;
  }
  m_controls.Status->setText(QStringLiteral("Wrote ") + path);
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

void SpectrumWindow::CopyCommandLine() {
  QString problem;
  const std::optional<SpectrumRunRequest> request = Request(problem);
  if (!request) {
    ShowMessage(problem);
    return;
  }
  QString form = m_context.FormPath ? m_context.FormPath() : QString();
  if (form.isEmpty()) form = QStringLiteral("FORM.dat");
  const QString command = CommandLine(*request, form);
  QApplication::clipboard()->setText(command);
  m_controls.Status->setText(QStringLiteral("Copied: ") + command);
}

void SpectrumWindow::OpenWithDialog() {
  const FileDialogRequest request{
      QStringLiteral("Spectra and peak lists (*.mzML *.mzXML *.mgf *.ms1 *.txt *.csv *.tsv)|"
                     "*.mzML;*.mzXML;*.mgf;*.ms1;*.txt;*.csv;*.tsv|All files (*.*)|*.*"),
      1, QString()};
  if (const auto path = m_context.System->AskOpenFileName(this, request)) Open(*path);
}

void SpectrumWindow::ExportCsvWithDialog() {
  const FileDialogRequest request{QStringLiteral("CSV table (*.csv)|*.csv"), 1, QString()};
  if (const auto path = m_context.System->AskSaveFileName(this, request)) ExportCsv(*path);
}

void SpectrumWindow::ExportPictureWithDialog() {
  const FileDialogRequest request{
      QStringLiteral("PNG picture (*.png)|*.png|SVG drawing (*.svg)|*.svg|PDF document "
                     "(*.pdf)|*.pdf"),
      1, QString()};
  if (const auto path = m_context.System->AskSaveFileName(this, request)) ExportPicture(*path);
}

void SpectrumWindow::ShowMessage(const QString& text) { m_context.System->ShowMessage(this, text); }

bool SpectrumWindow::eventFilter(QObject* watched, QEvent* event) {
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
  // The run ends with the window; the worker's thread is joined when it goes.
  Stop();
  event->accept();
}

}  // namespace kestrin
