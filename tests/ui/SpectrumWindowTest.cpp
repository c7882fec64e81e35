// The spectrum window on its real widgets: the example annotated and its
// tables beside kestrin-report's CSV, the exports, stopping, the keys, bad
// input, the pictures for the user guide, and the command line's way in.
#include "ui/SpectrumWindow.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QXmlStreamReader>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Form1Fixture.h"
#include "QStringPrinting.h"
#include "SpectrumRunFixtures.h"
#include "WindowWaits.h"
#include "ui/ChromatogramPlot.h"
#include "ui/FeatureTableModel.h"
#include "ui/PeakTableModel.h"
#include "ui/SpectrumPlot.h"
#include "ui/SystemPlatform.h"
#include "ui/TracePlot.h"
#include "ui/WindowArguments.h"

namespace kestrin::testing {
namespace {

const std::filesystem::path Examples = std::filesystem::path(KESTRIN_SOURCE_DIR) / "examples";
const QString Ions = QStringLiteral("[M-H]-,[M-2H]2-");
// For as long as a slow machine may need; a run of the example takes well
// under a second.
constexpr int RunTimeout = 120000;

// The words of a command line as CommandLine quotes them: plain words, and
// words between single quotes, each inner quote written '\''.
QStringList ShellWords(const QString& line) {
  QStringList words;
  QString word;
  bool inWord = false;
  bool quoted = false;
  for (qsizetype i = 0; i < line.size(); ++i) {
    const QChar c = line[i];
    if (quoted) {
      if (c == u'\'') {
        quoted = false;
      } else {
        word += c;
      }
    } else if (c == u'\'') {
      quoted = inWord = true;
    } else if (c == u'\\' && i + 1 < line.size()) {
      word += line[++i];
      inWord = true;
    } else if (c == u' ') {
      if (inWord) words << word;
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  if (inWord) words << word;
  return words;
}

QString Cell(const QAbstractItemModel& model, int row, int column) {
  return model.data(model.index(row, column)).toString();
}

// An mzML file whose run holds no spectrum.
const char* const EmptyMzml =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<mzML xmlns=\"http://psi.hupo.org/ms/mzml\" version=\"1.1.0\">\n"
    "  <fileDescription>\n    <fileContent>\n    </fileContent>\n  </fileDescription>\n"
    "  <instrumentConfigurationList count=\"1\">\n    <instrumentConfiguration id=\"IC\">\n"
    "      <cvParam cvRef=\"MS\" accession=\"MS:1000031\" name=\"instrument model\" "
    "value=\"\"/>\n"
    "    </instrumentConfiguration>\n  </instrumentConfigurationList>\n"
    "  <run id=\"run\" defaultInstrumentConfigurationRef=\"IC\">\n"
    "    <spectrumList count=\"0\">\n    </spectrumList>\n  </run>\n</mzML>\n";

// Eight residues of up to 100 each around 500 peaks of 6 to 8 kDa: a
// search of many seconds, half a minute in a debug build.
const char* const PeptideForm =
    "peptide 8 residues x100\r\n 1 , 8000 , 1000 \r\nG, 57.02146 , 100 , 0 \r\n"
    "A, 71.03711 , 100 , 0 \r\nS, 87.03203 , 100 , 0 \r\nP, 97.05276 , 100 , 0 \r\n"
    "V, 99.06841 , 100 , 0 \r\nT, 101.04768 , 100 , 0 \r\nL, 113.08406 , 100 , 0 \r\n"
    "N, 114.04293 , 100 , 0 \r\n";
std::string ManyPeaks() {
  std::string peaks;
  for (int i = 0; i < 500; ++i) peaks += std::to_string(6000 + i * 4) + ".0037\n";
  return peaks;
}

// Form1 started in a folder holding the example's tables, spectrum and
// form, and the spectrum window opened from it.
class WindowFixture : public Form1Fixture {
 protected:
  void SetUp() override {
    for (const char* name : {"groupformula.txt", "native-glycans.mzML", "native-glycans.dat"}) {
      WriteBytes(m_dir.File(name), ReadBytes((Examples / name).string()));
    }
    Start(ReadBytes((Examples / "groupmass.txt").string()));
    m_platform.Messages.clear();  // the start-up hint
  }
  // Form1 leaves its spectrum window open when it goes; the next test
  // starts without it.
  void TearDown() override {
    if (m_form != nullptr) delete m_form->OpenSpectrumWindow();
  }

  QString Folder() const { return QString::fromStdString(m_dir.Path().string()); }

  SpectrumWindow& Window() {
    if (m_window == nullptr) {
      m_window = &m_form->ShowSpectrumWindow();
      EXPECT_TRUE(QTest::qWaitForWindowActive(m_window));
    }
    return *m_window;
  }
  const SpectrumWindowControls& Controls() { return Window().Controls(); }

  // The example as the README runs it: its form, its spectrum, 10 ppm, the
  // two ion types and isotope scores.
  void OpenExample() {
    m_form->ReadFormFile(PathOf("native-glycans.dat"));
    ASSERT_TRUE(OpenToShown(Window(), PathOf("native-glycans.mzML")));
    Type(Controls().Ppm, QStringLiteral("10"));
    Type(Controls().Da, QString());
    Type(Controls().Ions->lineEdit(), Ions);
    if (!Controls().Isotopes->isChecked()) Click(Controls().Isotopes);
    ASSERT_EQ(m_platform.Messages, QStringList());
  }

  // Does `press` and waits for the run it starts to end; false when none
  // ended.
  bool RunToEnd(const std::function<void()>& press) {
    QSignalSpy finished(&Window(), &SpectrumWindow::RunFinished);
    press();
    // A run starts at once, and ends at the earliest when events run.
    if (!Window().IsRunning()) return false;
    return finished.count() > 0 || finished.wait(RunTimeout);
  }
  bool AnnotateToEnd() {
    return RunToEnd([this] { Click(Controls().Annotate); });
  }
  // The table File, Export CSV writes for the run shown; empty when there
  // is none to export.
  std::string ExportedCsv() {
    if (!Window().CanExportCsv()) return {};
    std::filesystem::remove(m_dir.File("exported.csv"));
    EXPECT_TRUE(RunToEnd([this] { Window().ExportCsv(PathOf("exported.csv")); }));
    return ReadBytes(m_dir.File("exported.csv"));
  }

  // Runs kestrin-report in the test's folder; its exit code and what it
  // wrote on standard error.
  std::pair<int, QString> RunReport(const QStringList& arguments) {
    QProcess report;
    report.setWorkingDirectory(Folder());
    report.start(QStringLiteral(KESTRIN_REPORT_PROGRAM), arguments);
    EXPECT_TRUE(report.waitForFinished(RunTimeout)) << report.errorString().toStdString();
    EXPECT_EQ(report.exitStatus(), QProcess::NormalExit);
    return {report.exitCode(), QString::fromLocal8Bit(report.readAllStandardError())};
  }
  // The table kestrin-report writes for the example at the README's settings.
  std::string ExampleReportCsv() {
    const auto [exit, error] =
        RunReport({"--spectrum", PathOf("native-glycans.mzML"), "--ppm", "10", "--ions", Ions,
                   "--isotopes", "--csv", PathOf("report.csv"), PathOf("native-glycans.dat")});
    EXPECT_EQ(exit, 0) << error.toStdString();
    return ReadBytes(m_dir.File("report.csv"));
  }

  SpectrumWindow* m_window = nullptr;
};

// The peak table's texts: for each row, the columns the CSV also has.
std::vector<QStringList> PeakRows(const QTableView& view) {
  const QAbstractItemModel& model = *view.model();
  std::vector<QStringList> rows;
  for (int row = 0; row < model.rowCount(); ++row) {
    QStringList texts;
    for (const int column : {PeakTableModel::MzColumn, PeakTableModel::IntensityColumn,
                             PeakTableModel::CompositionColumn, PeakTableModel::IonColumn,
                             PeakTableModel::ErrorPpmColumn, PeakTableModel::ScoreColumn}) {
      texts << Cell(model, row, column);
    }
    rows.push_back(texts);
  }
  return rows;
}

// The same from a CSV: each target's first row, its rank-1 candidate or
// the isotope peak it is.
std::vector<QStringList> FirstRowsOfTargets(const std::string& csv) {
  const std::vector<std::vector<std::string>> rows = CsvRows(csv);
  EXPECT_FALSE(rows.empty());
  if (rows.empty()) return {};
  const std::vector<std::string>& header = rows.front();
  const auto column = [&](const char* name) {
    const auto found = std::find(header.begin(), header.end(), name);
    EXPECT_NE(found, header.end()) << name;
    return static_cast<std::size_t>(found - header.begin());
  };
  const std::size_t targetMz = column("target_mz"), intensity = column("intensity"),
                    ion = column("ion"), ppm = column("error_ppm"), status = column("status"),
                    rank = column("rank"), score = column("isotope_score"),
                    composition = column("composition");
  std::vector<QStringList> firsts;
  std::string previous;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    const std::vector<std::string>& row = rows[r];
    if (row[targetMz] == previous) continue;
    previous = row[targetMz];
    const bool isotopePeak = row[status].starts_with("isotope ");
    EXPECT_TRUE(isotopePeak || row[rank] == "1") << row[targetMz];
    firsts.push_back(
        {Shown(row[targetMz]), QString::fromStdString(row[intensity]),
         isotopePeak ? ShownStatus(row[status]) : QString::fromStdString(row[composition]),
         QString::fromStdString(row[ion]), QString::fromStdString(row[ppm]),
         QString::fromStdString(row[score])});
  }
  return firsts;
}

using AnnotatedExample = WindowFixture;

TEST_F(AnnotatedExample, EachRowOfThePeakTableIsItsPeaksFirstRowOfTheCsv) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  EXPECT_EQ(m_platform.Messages, QStringList());
  const std::vector<QStringList> expected = FirstRowsOfTargets(ExampleReportCsv());
  ASSERT_EQ(expected.size(), 54u);  // the README's 40 isotope peaks, 8 glycans and 6 noise peaks
  EXPECT_EQ(PeakRows(*Controls().Peaks), expected);
  EXPECT_EQ(Controls().Status->text(), QStringLiteral("54 peaks annotated."));
}

// What kestrin-report warns of about the formula table stays in view: a
// counted group renamed in Form1 has no formula in it.
TEST_F(AnnotatedExample, TheFormulaTablesWarningsStayInTheStatusLine) {
  OpenExample();
  Type(m_form->Controls().Text1[4], QStringLiteral("SO3x"));
  ASSERT_TRUE(AnnotateToEnd());
  EXPECT_TRUE(Controls().Status->text().endsWith(
      QStringLiteral(" annotated. ") + Folder() +
      QStringLiteral("/groupformula.txt: no formula for SO3x: their compositions get no formula "
                     "and no isotope score")))
      << Controls().Status->text().toStdString();
}

TEST_F(AnnotatedExample, ExportsTheCsvKestrinReportWritesWithTheCopiedCommandLine) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  Window().CopyCommandLine();
  const QString command = QGuiApplication::clipboard()->text();
  const QString folder = Folder();
  EXPECT_EQ(command, "kestrin-report --spectrum " + folder +
                         "/native-glycans.mzML --ppm 10 --ions '[M-H]-,[M-2H]2-' --isotopes "
                         "--table " +
                         folder + "/groupmass.txt --formulas " + folder +
                         "/groupformula.txt --csv " + folder + "/native-glycans-annotated.csv " +
                         folder + "/native-glycans.dat");

  // File, Export CSV, through its dialog.
  m_platform.DialogAnswers = {PathOf("window.csv")};
  QAction* exportCsv = nullptr;
  for (QAction* action : Window().findChildren<QAction*>()) {
    if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_E)) exportCsv = action;
  }
  ASSERT_NE(exportCsv, nullptr);
  ASSERT_TRUE(RunToEnd([&] { exportCsv->trigger(); }));
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_EQ(Controls().Status->text(), QStringLiteral("Wrote ") + PathOf("window.csv"));
  // The dialog suggests the name the command line gives the table.
  ASSERT_FALSE(m_platform.Dialogs.empty());
  EXPECT_EQ(m_platform.Dialogs.back().Request.FileName, PathOf("native-glycans-annotated.csv"));
  const std::string exported = ReadBytes(m_dir.File("window.csv"));

  const QStringList words = ShellWords(command);
  ASSERT_FALSE(words.isEmpty());
  EXPECT_EQ(words.front(), QStringLiteral("kestrin-report"));
  const auto [exit, error] = RunReport(words.mid(1));
  ASSERT_EQ(exit, 0) << error.toStdString();
  const std::string written = ReadBytes(m_dir.File("native-glycans-annotated.csv"));
  ASSERT_FALSE(written.empty());
  EXPECT_EQ(exported, written);
}

bool IsPng(const QByteArray& bytes, QSize size) {
  return bytes.startsWith("\x89PNG\r\n\x1a\n") && QImage::fromData(bytes, "PNG").size() == size;
}

bool IsSvg(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  bool svgRoot = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"svg") svgRoot = true;
  }
  return !xml.hasError() && svgRoot;
}

TEST_F(AnnotatedExample, ExportsThePlotAsPngSvgAndPdf) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  const QSize size = Controls().Plot->size() * Controls().Plot->devicePixelRatioF();
  struct Case {
    const char* Name;
    std::function<bool(const QByteArray&)> Valid;
  };
  const Case cases[] = {
      {"plot.png", [&](const QByteArray& b) { return IsPng(b, size); }},
      {"plot.svg", IsSvg},
      {"plot.pdf", [](const QByteArray& b) { return b.startsWith("%PDF"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_TRUE(Window().ExportPicture(PathOf(c.Name)));
    EXPECT_EQ(m_platform.Messages, QStringList());
    QFile file(PathOf(c.Name));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(c.Valid(file.readAll()));
  }
}

// A long run and a small one: each form read into Form1 and its peak list
// opened, as a user would.
class Runs : public WindowFixture {
 protected:
  void OpenLongRun() {
    WriteBytes(m_dir.File("peptide.dat"), PeptideForm);
    WriteBytes(m_dir.File("many.txt"), ManyPeaks());
    m_form->ReadFormFile(PathOf("peptide.dat"));
    ASSERT_TRUE(OpenToShown(Window(), PathOf("many.txt")));
    Type(Controls().Ppm, QString());
    Type(Controls().Da, QStringLiteral("0.000005"));
    Type(Controls().Ions->lineEdit(), QString());
    if (Controls().Isotopes->isChecked()) Click(Controls().Isotopes);
  }
  void OpenSmallRun() {
    WriteBytes(m_dir.File("form.dat"), TwoGroupForm);
    WriteBytes(m_dir.File("peaks.txt"), TwoPeaks);
    // A form file's rows leave the rows below them as they were: Clear
    // Form first, as kestrin-report starts from an empty form.
    Click(m_form->Controls().Command3);
    m_form->ReadFormFile(PathOf("form.dat"));
    ASSERT_TRUE(OpenToShown(Window(), PathOf("peaks.txt")));
    Type(Controls().Ppm, QString());
    Type(Controls().Da, QStringLiteral("0.7"));
    Type(Controls().Ions->lineEdit(), QStringLiteral("[M+H]+,[M-H]-"));
    if (Controls().Isotopes->isChecked()) Click(Controls().Isotopes);
  }

  // Starts the long run and checks that it goes, the Annotate button
  // disabled and Enter starting no other.
  void StartLongRun() {
    QSignalSpy finished(&Window(), &SpectrumWindow::RunFinished);
    Click(Controls().Annotate);
    QTest::qWait(300);
    ASSERT_EQ(finished.count(), 0) << "the run ended before it could be stopped";
    EXPECT_TRUE(Window().IsRunning());
    EXPECT_FALSE(Controls().Annotate->isEnabled());
    EXPECT_TRUE(Controls().Stop->isEnabled());
    Controls().Ppm->setFocus();
    QTest::keyClick(Controls().Ppm, Qt::Key_Return);
    EXPECT_EQ(finished.count(), 0);
    EXPECT_TRUE(Window().IsRunning());
  }

  // Does `stop` during the long run: the run ends (within a second; the
  // bound is far wider, for a loaded machine), having written nothing, and
  // the window is ready for the next.
  void StopLongRun(const std::function<void()>& stop) {
    StartLongRun();
    QSignalSpy finished(&Window(), &SpectrumWindow::RunFinished);
    QElapsedTimer stopping;
    stopping.start();
    stop();
    ASSERT_TRUE(finished.count() > 0 || finished.wait(30000)) << "the run did not stop";
    EXPECT_LT(stopping.elapsed(), 5000);
    EXPECT_EQ(finished.count(), 1);
    EXPECT_FALSE(Window().IsRunning());
    EXPECT_TRUE(Controls().Annotate->isEnabled());
    EXPECT_FALSE(Controls().Stop->isEnabled());
    EXPECT_FALSE(Window().CanExportCsv());
    EXPECT_EQ(m_platform.Messages, QStringList());
    EXPECT_EQ(Controls().Status->text(), QStringLiteral("Stopped; 0 peaks annotated before."));
  }
};

TEST_F(Runs, StopEndsALongRunAndTheNextRunIsWhole) {
  OpenLongRun();
  {
    SCOPED_TRACE("the Stop button");
    StopLongRun([this] { Click(Controls().Stop); });
  }
  {
    SCOPED_TRACE("Esc in the rules box");
    StopLongRun([this] {
      Controls().Rules->setFocus();
      QTest::keyClick(Controls().Rules, Qt::Key_Escape);
    });
  }
  {
    SCOPED_TRACE("Esc in the peak table");
    StopLongRun([this] {
      Controls().Peaks->setFocus();
      QTest::keyClick(Controls().Peaks, Qt::Key_Escape);
    });
  }
  OpenSmallRun();
  ASSERT_TRUE(AnnotateToEnd());
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_EQ(ExportedCsv(), TwoPeaksCsv);
  EXPECT_EQ(Window().PeakModel().rowCount(), 2);
}

TEST_F(Runs, ClosingTheWindowStopsItsRun) {
  OpenLongRun();
  StartLongRun();
  const QPointer<SpectrumWindow> window = &Window();
  QElapsedTimer closing;
  closing.start();
  window->close();
  m_window = nullptr;
  // The window goes once its run has ended.
  EXPECT_TRUE(WaitUntil([&] { return window.isNull(); }, 30000));
  EXPECT_LT(closing.elapsed(), 5000);
  EXPECT_EQ(m_form->OpenSpectrumWindow(), nullptr);
}

// A run that has ended but whose end the window has not yet heard of,
// when another file is opened: nothing of it reaches the new file's tables.
TEST_F(Runs, OpeningAnotherFileDropsTheRunStillToBeHeardOf) {
  OpenSmallRun();
  WriteBytes(m_dir.File("other.txt"), "1200.5,10\n");
  QSignalSpy finished(&Window(), &SpectrumWindow::RunFinished);
  Window().Annotate();
  // The run's results wait in the event queue.
  QThread::msleep(1000);
  ASSERT_TRUE(OpenToShown(Window(), PathOf("other.txt")));
  ASSERT_TRUE(finished.count() > 0 || finished.wait(RunTimeout));
  EXPECT_EQ(Window().PeakModel().rowCount(), 0);
  EXPECT_FALSE(Window().CanExportCsv());
  EXPECT_EQ(Controls().Plot->VisibleLabels(), QStringList());
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("other.txt - Kestrin"));
  EXPECT_TRUE(Controls().Annotate->isEnabled());
}

using Keys = WindowFixture;

// Enter annotates wherever the focus is, as a dialog's default button
// would; in the rules box it inserts no line (Shift+Enter does).
TEST_F(Keys, EnterAnnotatesWhereverTheFocusIs) {
  OpenExample();
  const std::string expected = ExampleReportCsv();
  struct Case {
    const char* Name;
    std::function<QWidget*()> Focus;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
  };
  const Case cases[] = {
      {"ppm box", [&] { return Controls().Ppm; }, Qt::Key_Return, Qt::NoModifier},
      {"ion types", [&] { return Controls().Ions; }, Qt::Key_Return, Qt::NoModifier},
      {"rules box", [&] { return Controls().Rules; }, Qt::Key_Return, Qt::NoModifier},
      {"rules box, keypad", [&] { return Controls().Rules; }, Qt::Key_Enter, Qt::KeypadModifier},
      {"peak table", [&] { return Controls().Peaks; }, Qt::Key_Return, Qt::NoModifier},
      {"candidate table", [&] { return Controls().Candidates; }, Qt::Key_Return, Qt::NoModifier},
      {"spectra list", [&] { return Controls().Spectra; }, Qt::Key_Return, Qt::NoModifier},
      {"isotope errors", [&] { return Controls().IsotopeErrors; }, Qt::Key_Enter,
       Qt::KeypadModifier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    QWidget* focus = c.Focus();
    focus->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), focus);
    EXPECT_TRUE(RunToEnd([&] { QTest::keyClick(focus, c.Key, c.Modifiers); }));
    EXPECT_EQ(ExportedCsv(), expected);
    EXPECT_EQ(Controls().Rules->toPlainText(), QString());
    EXPECT_EQ(m_platform.Messages, QStringList());
  }

  // Rules of several lines are still typed with Shift+Enter between them.
  Controls().Rules->setFocus();
  QTest::keyClicks(Controls().Rules, QStringLiteral("HexNAc >= 2"));
  QTest::keyClick(Controls().Rules, Qt::Key_Return, Qt::ShiftModifier);
  QTest::keyClicks(Controls().Rules, QStringLiteral("Hex >= 3"));
  EXPECT_FALSE(Window().IsRunning());
  EXPECT_FALSE(Window().IsRunning());
  EXPECT_EQ(Controls().Rules->toPlainText(), QStringLiteral("HexNAc >= 2\nHex >= 3"));
}

// What a text box does on a desktop whose keys are those of GNOME or KDE
// (Qt's X11 key scheme: Ctrl+E the end of the line, and more): it claims
// the keys of its scheme before any shortcut. The offscreen platform's
// scheme claims none of the menu's, so each box here claims them all.
class ClaimsShortcuts : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::ShortcutOverride) event->accept();
    return false;
  }
};

// The File menu's shortcuts reach the menu wherever the focus is: a line
// edit takes Ctrl+E as its own (the end of the line) unless the window
// comes first.
TEST_F(Keys, TheMenusShortcutsWorkWhereverTheFocusIs) {
  OpenExample();
  ClaimsShortcuts claims;
  for (QWidget* box : Window().findChildren<QWidget*>()) box->installEventFilter(&claims);
  struct Case {
    const char* Name;
    std::function<QWidget*()> Focus;
  };
  const Case cases[] = {
      {"ppm box", [&] { return Controls().Ppm; }},
      {"ion types", [&] { return Controls().Ions; }},
      {"rules box", [&] { return Controls().Rules; }},
      {"peak table", [&] { return Controls().Peaks; }},
  };
  const struct {
    QKeySequence Keys;
    const char* Filter;  // the start of the dialog's filter
  } shortcuts[] = {{QKeySequence(Qt::CTRL | Qt::Key_E), "CSV table"},
                   {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), "PNG picture"},
                   {QKeySequence(Qt::CTRL | Qt::Key_O), "Spectra and peak lists"}};
  for (const Case& c : cases) {
    for (const auto& shortcut : shortcuts) {
      SCOPED_TRACE(std::string(c.Name) + ", " + shortcut.Filter);
      c.Focus()->setFocus();
      ASSERT_TRUE(c.Focus()->hasFocus());
      m_platform.Dialogs.clear();
      QTest::keySequence(QApplication::focusWidget(), shortcut.Keys);
      ASSERT_EQ(m_platform.Dialogs.size(), 1u);
      EXPECT_TRUE(m_platform.Dialogs.front().Request.Filter.startsWith(shortcut.Filter));
    }
  }
  EXPECT_EQ(m_platform.Messages, QStringList());
}

using Dialogs = WindowFixture;

// Runs `ask` on the real platform layer while `inDialog` looks into the
// file dialog it opens, then cancels it.
std::optional<QString> WithRealDialog(const std::function<std::optional<QString>()>& ask,
                                      const std::function<void(QFileDialog&)>& inDialog) {
  bool looked = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      ADD_FAILURE() << "no file dialog";
      return;
    }
    looked = true;
    inDialog(*dialog);
  });
  const std::optional<QString> chosen = ask();
  EXPECT_TRUE(looked);
  return chosen;
}

// What the Open dialog lists in examples/: the spectra and the peak lists.
TEST_F(Dialogs, TheOpenDialogListsSpectraAndPeakLists) {
  m_platform.Dialogs.clear();
  QTest::keySequence(&Window(), QKeySequence::Open);
  ASSERT_EQ(m_platform.Dialogs.size(), 1u);
  const FileDialogRequest request = m_platform.Dialogs.front().Request;
  SystemPlatform system;
  QStringList listed;
  WithRealDialog([&] { return system.AskOpenFileName(&Window(), request); },
                 [&](QFileDialog& dialog) {
                   dialog.setDirectory(QString::fromStdString(Examples.string()));
                   auto* view = dialog.findChild<QListView*>(QStringLiteral("listView"));
                   ASSERT_NE(view, nullptr);
                   // The folder is read on a thread of the dialog's model.
                   EXPECT_TRUE(QTest::qWaitFor(
                       [&] { return view->model()->rowCount(view->rootIndex()) > 0; }));
                   QTest::qWait(200);
                   for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row) {
                     const QModelIndex index = view->model()->index(row, 0, view->rootIndex());
                     if (view->model()->flags(index) & Qt::ItemIsEnabled) {
                       listed << index.data().toString();
                     }
                   }
                   dialog.reject();
                 });
  listed.sort();
  QStringList expected;
  for (const auto& entry : std::filesystem::directory_iterator(Examples)) {
    const std::string extension = entry.path().extension().string();
    if (entry.is_directory() || extension == ".mzML" || extension == ".mzXML" ||
        extension == ".mgf" || extension == ".txt" || extension == ".csv" || extension == ".tsv") {
      expected << QString::fromStdString(entry.path().filename().string());
    }
  }
  expected.sort();
  EXPECT_TRUE(expected.contains(QStringLiteral("native-glycans.mzML")));
  EXPECT_EQ(listed, expected);
}

// A picture's name typed without an extension takes the chosen format's;
// the dialog suggests the file's name and its spectrum.
TEST_F(Dialogs, APictureNameWithoutExtensionTakesTheChosenFormats) {
  OpenExample();
  m_platform.Dialogs.clear();
  QTest::keySequence(&Window(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  ASSERT_EQ(m_platform.Dialogs.size(), 1u);
  const FileDialogRequest request = m_platform.Dialogs.front().Request;
  EXPECT_EQ(request.FileName, PathOf("native-glycans-spectrum-1.png"));
  SystemPlatform system;
  const std::optional<QString> chosen = WithRealDialog(
      [&] { return system.AskSaveFileName(&Window(), request); },
      [&](QFileDialog& dialog) {
        // The second format, chosen as a user chooses it.
        auto* formats = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        ASSERT_NE(formats, nullptr);
        QTest::keyClick(formats, Qt::Key_Down);
        ASSERT_EQ(formats->currentText(), QStringLiteral("SVG drawing (*.svg)"));
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(QStringLiteral("plot"));
        QTest::keyClick(name, Qt::Key_Return);
      });
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(*chosen, PathOf("plot.svg"));
  EXPECT_TRUE(Window().ExportPicture(*chosen));
  EXPECT_EQ(m_platform.Messages, QStringList());
}

using BadInput = WindowFixture;

// Each a message naming the file, or the setting, and the cause; the
// window stays as it was, its file open and its results kept.
TEST_F(BadInput, IsAMessageAndTheWindowStaysAsItWas) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  const std::string csv = ExportedCsv();
  ASSERT_FALSE(csv.empty());
  const std::vector<QStringList> peaks = PeakRows(*Controls().Peaks);
  const QStringList labels = Controls().Plot->VisibleLabels();
  const QString title = QStringLiteral("native-glycans.mzML - Kestrin");
  ASSERT_EQ(Window().windowTitle(), title);

  WriteBytes(m_dir.File("empty.mzML"), EmptyMzml);
  WriteBytes(m_dir.File("bad.txt"), "1305.6\n12x\n");
  // Hex's maximum beyond the search's limits.
  std::string huge = ReadBytes(m_dir.File("native-glycans.dat"));
  huge.replace(huge.find("Hex, 162.0528 , 9 "), 18, "Hex, 162.0528 , 40000 ");
  WriteBytes(m_dir.File("huge.dat"), huge);
  // kestrin-report's own words for that form: "kestrin-report: FORM: problem".
  auto [exit, hugeError] =
      RunReport({"--spectrum", PathOf("native-glycans.mzML"), "--ppm", "10", "--ions", Ions,
                 "--isotopes", "--csv", PathOf("huge.csv"), PathOf("huge.dat")});
  EXPECT_EQ(exit, 2);
  ASSERT_TRUE(hugeError.startsWith("kestrin-report: ") && hugeError.endsWith('\n'))
      << hugeError.toStdString();
  hugeError = hugeError.mid(16).chopped(1);

  struct Case {
    const char* Name;
    std::function<void()> Do;
    QString Message;
  };
  const auto annotate = [this] { Click(Controls().Annotate); };
  const Case cases[] = {
      {"a file that is not there", [&] { OpenToShown(Window(), PathOf("missing.mzML")); },
       PathOf("missing.mzML") + ": cannot open it: No such file or directory"},
      {"a file of no spectrum", [&] { OpenToShown(Window(), PathOf("empty.mzML")); },
       PathOf("empty.mzML") + ": the file holds no spectrum"},
      {"a peak list with a bad line", [&] { OpenToShown(Window(), PathOf("bad.txt")); },
       PathOf("bad.txt") + ": line 2: the m/z \"12x\" is not a number"},
      {"a tolerance that is not a number",
       [&] {
         Type(Controls().Ppm, QStringLiteral("ten"));
         annotate();
       },
       "The box \"Tolerance, ppm\" must be a number, not \"ten\"."},
      {"a minimum intensity that is not a number",
       [&] {
         Type(Controls().MinIntensity, QStringLiteral("lots"));
         annotate();
       },
       "The box \"Minimum intensity\" must be a number, not \"lots\"."},
      {"a top N that is not whole",
       [&] {
         Type(Controls().Top, QStringLiteral("2.5"));
         annotate();
       },
       "The box \"Top N peaks\" must be a whole number, not \"2.5\"."},
      {"ion types that do not read",
       [&] {
         Type(Controls().Ions->lineEdit(), QStringLiteral("[M-H]-,[M+Xx]-"));
         annotate();
       },
       "The box \"Ion types\": the ion type \"[M+Xx]-\" cannot be read at character 4: unknown "
       "element \"Xx\"."},
      {"an ion list that does not read",
       [&] {
         Type(Controls().Ions->lineEdit(), QStringLiteral("[M-H]-,"));
         annotate();
       },
       "The box \"Ion types\": the ion list \"[M-H]-,\" cannot be read at character 8: expected "
       "an ion type."},
      {"a rule that does not read",
       [&] {
         Controls().Rules->setPlainText(QStringLiteral("# at least two\nHexNAc >= 2\nHex <= \n"));
         annotate();
       },
       "The box \"Rules between counts, one a line\": line 3: the rule \"Hex <= \" cannot be read "
       "at character 8: the rule ends where a group name or a whole number belongs"},
      {"a form beyond the limits",
       [&] {
         m_form->ReadFormFile(PathOf("huge.dat"));
         annotate();
       },
       // Named as what Form1 holds, where it was typed, not as the file.
       "Form1: " + hugeError.section(QStringLiteral(": "), 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_platform.Messages.clear();
    c.Do();
    EXPECT_EQ(m_platform.Messages, QStringList{c.Message});
    EXPECT_FALSE(Window().IsRunning());
    EXPECT_EQ(Window().windowTitle(), title);
    EXPECT_EQ(Controls().Spectra->model()->rowCount(), 1);
    EXPECT_TRUE(Window().CanExportCsv());
    EXPECT_EQ(PeakRows(*Controls().Peaks), peaks);
    EXPECT_EQ(Controls().Plot->VisibleLabels(), labels);
    // As it was, for the next case.
    Type(Controls().Ppm, QStringLiteral("10"));
    Type(Controls().MinIntensity, QString());
    Type(Controls().Top, QString());
    Type(Controls().Ions->lineEdit(), Ions);
    Controls().Rules->clear();
    m_form->ReadFormFile(PathOf("native-glycans.dat"));
  }
  m_platform.Messages.clear();
  ASSERT_TRUE(AnnotateToEnd());
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_EQ(ExportedCsv(), csv);
}

using Title = WindowFixture;

TEST_F(Title, IsTheOpenFilesNameThenKestrin) {
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("Spectrum - Kestrin"));
  WriteBytes(m_dir.File("peaks.txt"), TwoPeaks);
  // File, Open, through its dialog.
  m_platform.DialogAnswers = {PathOf("native-glycans.mzML")};
  QAction* open = nullptr;
  for (QAction* action : Window().findChildren<QAction*>()) {
    if (action->shortcut() == QKeySequence::Open) open = action;
  }
  ASSERT_NE(open, nullptr);
  QSignalSpy opened(&Window(), &SpectrumWindow::OpenFinished);
  open->trigger();
  ASSERT_TRUE(opened.wait(RunTimeout));
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("native-glycans.mzML - Kestrin"));
  EXPECT_EQ(Controls().Status->text(), QStringLiteral("1 spectrum"));
  ASSERT_TRUE(OpenToShown(Window(), PathOf("peaks.txt")));
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("peaks.txt - Kestrin"));
  EXPECT_EQ(Controls().Status->text(), QStringLiteral("2 peaks"));
  EXPECT_EQ(m_platform.Messages, QStringList());
}

// With isotopes, noise peaks have a best candidate too, of score 0: they
// are labelled only below the score chosen.
TEST_F(AnnotatedExample, PeaksAreLabelledFromTheChosenScore) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  SpectrumPlot& plot = *Controls().Plot;
  EXPECT_DOUBLE_EQ(Controls().LabelScore->value(), 0.5);
  // 1197.33183 alone: Hex4HexNAc2NeuAc4Sulf2H2O1 [M-2H]2- of score 0.000.
  plot.ZoomTo(1190, 1205);
  EXPECT_EQ(plot.VisibleLabels(), QStringList());
  Controls().LabelScore->setValue(0);
  plot.ZoomTo(1190, 1205);
  ASSERT_EQ(plot.VisibleLabels().size(), 1);
  EXPECT_TRUE(plot.VisibleLabels().front().startsWith(QStringLiteral("Hex4HexNAc2NeuAc4Sulf2")))
      << plot.VisibleLabels().front().toStdString();
}

using Selection = WindowFixture;

// The row of the peak table at `mz`, in the view's order.
int RowAt(const QTableView& view, const QString& mz) {
  const QAbstractItemModel& model = *view.model();
  for (int row = 0; row < model.rowCount(); ++row) {
    if (Cell(model, row, PeakTableModel::MzColumn) == mz) return row;
  }
  ADD_FAILURE() << "no row of m/z " << mz.toStdString();
  return 0;
}

void ClickRow(QTableView& view, int row) {
  const QModelIndex index = view.model()->index(row, 0);
  view.scrollTo(index);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
}

// Clicks a peak of candidates and waits until they are in their table.
void ClickPeakOfCandidates(SpectrumWindow& window, QTableView& view, int row) {
  QSignalSpy shown(&window, &SpectrumWindow::CandidatesShown);
  ClickRow(view, row);
  EXPECT_TRUE(shown.count() > 0 || shown.wait(RunTimeout)) << "no candidates came";
}

// The envelope drawn below the axis starts at `mz` (where the candidate's
// ion's monoisotopic peak lies, within the group masses' rounding) with
// the observed peak's height, its peaks one isotope spacing apart.
void ExpectMirroredEnvelopeAt(const SpectrumPlot& plot, double mz, double charge,
                              double observedIntensity) {
  const std::vector<PlotPeak>& envelope = plot.MirroredEnvelope();
  ASSERT_GE(envelope.size(), 3u);
  EXPECT_NEAR(envelope[0].Mz, mz, 0.005);
  EXPECT_NEAR(envelope[0].Intensity, -observedIntensity, observedIntensity * 1e-9);
  for (std::size_t i = 1; i < envelope.size(); ++i) {
    EXPECT_NEAR(envelope[i].Mz - envelope[i - 1].Mz, 1.00335 / charge, 0.002);
    EXPECT_LT(envelope[i].Intensity, 0);
  }
}

TEST_F(Selection, APeakZoomsToItsEnvelopeAndACandidateRedrawsTheMirror) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  SpectrumPlot& plot = *Controls().Plot;
  QTableView& peaks = *Controls().Peaks;
  QTableView& candidates = *Controls().Candidates;
  EXPECT_TRUE(plot.MirroredEnvelope().empty());

  // 1110.38423 and its six isotope peaks, up to 1113.3925.
  ClickPeakOfCandidates(Window(), peaks, RowAt(peaks, QStringLiteral("1110.38423")));
  const auto [low, high] = plot.MzRange();
  EXPECT_LT(low, 1110.38423);
  EXPECT_GT(high, 1113.3925);
  EXPECT_LT(high - low, 6);
  // Without the water every composition of the form holds.
  EXPECT_EQ(plot.VisibleLabels(), QStringList{QStringLiteral("Hex5HexNAc4NeuAc2 [M-2H]2-")});
  ASSERT_EQ(candidates.model()->rowCount(), 1);
  EXPECT_EQ(Cell(*candidates.model(), 0, CandidateTableModel::CompositionColumn),
            QStringLiteral("Hex5HexNAc4NeuAc2H2O1"));
  ExpectMirroredEnvelopeAt(plot, 1110.38422, 2, 45000);

  // A peak of two candidates, the first drawn until the other is chosen.
  ClickPeakOfCandidates(Window(), peaks, RowAt(peaks, QStringLiteral("1483.00186")));
  ASSERT_EQ(candidates.model()->rowCount(), 2);
  EXPECT_EQ(Cell(*candidates.model(), 0, CandidateTableModel::CompositionColumn),
            QStringLiteral("Hex3HexNAc6dHex2NeuAc3Sulf1H2O1"));
  EXPECT_EQ(Cell(*candidates.model(), 1, CandidateTableModel::CompositionColumn),
            QStringLiteral("Hex6HexNAc4dHex2NeuAc3H2O1"));
  ExpectMirroredEnvelopeAt(plot, 1482.99482, 2, 1113);
  EXPECT_EQ(candidates.currentIndex().row(), 0) << "the candidate drawn is the one chosen";
  ClickRow(candidates, 1);
  ExpectMirroredEnvelopeAt(plot, 1483.01622, 2, 1113);
  ClickRow(candidates, 0);
  ExpectMirroredEnvelopeAt(plot, 1482.99482, 2, 1113);

  // An isotope peak has no candidate and draws no envelope.
  ClickRow(peaks, RowAt(peaks, QStringLiteral("1110.88587")));
  EXPECT_EQ(candidates.model()->rowCount(), 0);
  EXPECT_TRUE(plot.MirroredEnvelope().empty());
}

using TwoSpectra = WindowFixture;

// The README's second example: two spectra, no ion types, no isotopes.
// The spectra chosen are those annotated, and the command line says so;
// the tables follow the spectrum chosen.
TEST_F(TwoSpectra, TheChosenSpectrumIsAnnotatedAndTheTablesFollowIt) {
  for (const char* name : {"serum-glycans.mzML", "permethylated-glycans.dat"}) {
    WriteBytes(m_dir.File(name), ReadBytes((Examples / name).string()));
  }
  m_form->ReadFormFile(PathOf("permethylated-glycans.dat"));
  ASSERT_TRUE(OpenToShown(Window(), PathOf("serum-glycans.mzML")));
  Type(Controls().Ions->lineEdit(), QString());
  if (Controls().Isotopes->isChecked()) Click(Controls().Isotopes);
  QTableView& spectra = *Controls().Spectra;
  ASSERT_EQ(spectra.model()->rowCount(), 2);
  // Opening reads no spectrum's peaks: they are counted by the run.
  EXPECT_EQ(spectra.model()->data(spectra.model()->index(0, 4)).toString(), QString());
  const auto clickSpectrum = [&](int row) {
    QTest::mouseClick(spectra.viewport(), Qt::LeftButton, {},
                      spectra.visualRect(spectra.model()->index(row, 1)).center());
  };
  EXPECT_EQ(Controls().Status->text(), QStringLiteral("2 spectra"));

  // The second spectrum chosen with a click, which also shows it.
  clickSpectrum(1);
  ASSERT_TRUE(AnnotateToEnd());
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_EQ(Controls().Plot->VisibleLabels().size(), 5);
  Window().CopyCommandLine();
  const QString command = QGuiApplication::clipboard()->text();
  EXPECT_EQ(command, "kestrin-report --spectrum " + PathOf("serum-glycans.mzML") +
                         " --ppm 10 --scans 2 --table " + PathOf("groupmass.txt") + " --csv " +
                         PathOf("serum-glycans-annotated.csv") + " " +
                         PathOf("permethylated-glycans.dat"));
  const auto [exit, error] = RunReport(ShellWords(command).mid(1));
  ASSERT_EQ(exit, 0) << error.toStdString();
  const std::string expected = ReadBytes(m_dir.File("serum-glycans-annotated.csv"));
  EXPECT_EQ(ExportedCsv(), expected);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), '\n'), 6);  // the header and 5 peaks

  // None chosen: every spectrum. The tables show the spectrum on the plot,
  // the second, until the first is chosen; their peaks are counted.
  spectra.clearSelection();
  ASSERT_TRUE(AnnotateToEnd());
  EXPECT_EQ(Window().PeakModel().PeakCount(), 13u);
  EXPECT_EQ(spectra.currentIndex().row(), 1);
  EXPECT_EQ(Window().PeakModel().rowCount(), 5);
  EXPECT_EQ(Controls().PeaksCaption->text().section(u';', 0, 0),
            QStringLiteral("Peaks of spectrum 2"));
  QStringList counts;
  for (int row = 0; row < 2; ++row) {
    counts << spectra.model()->data(spectra.model()->index(row, 4)).toString();
  }
  EXPECT_FALSE(counts.contains(QString())) << "each spectrum's peaks counted by the run";
  clickSpectrum(0);
  EXPECT_EQ(Window().PeakModel().rowCount(), 8);
  EXPECT_EQ(Controls().PeaksCaption->text().section(u';', 0, 0),
            QStringLiteral("Peaks of spectrum 1"));
  ClickPeakOfCandidates(Window(), *Controls().Peaks,
                        RowAt(*Controls().Peaks, QStringLiteral("2792.37880")));
  EXPECT_EQ(Cell(*Controls().Candidates->model(), 0, CandidateTableModel::CompositionColumn),
            QStringLiteral("pmHex5pmHexNAc4pmNeuAc2pmEnd+Na1"));
  EXPECT_EQ(m_platform.Messages, QStringList());
}

using SpectrumScreenshot = WindowFixture;

const QString ScreenshotFolder = QStringLiteral(KESTRIN_SCREENSHOT_DIR);

// The window as it is shown, at a device pixel ratio of 1, and of 2 as on
// a high-density screen: every widget painted afresh at twice the pixels,
// the plot's own buffer too.
void SaveScreenshots(SpectrumWindow& window, const QString& name) {
  ASSERT_TRUE(QDir().mkpath(ScreenshotFolder));
  const QPixmap picture = window.grab();
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), window.size());
  EXPECT_TRUE(picture.save(ScreenshotFolder + u'/' + name + ".png", "PNG")) << name.toStdString();

  auto* canvas = window.Controls().Plot->findChild<QCustomPlot*>();
  ASSERT_NE(canvas, nullptr);
  const double ratio = canvas->bufferDevicePixelRatio();
  canvas->setBufferDevicePixelRatio(2);
  canvas->replot();
  QPixmap sharp(window.size() * 2);
  sharp.setDevicePixelRatio(2);
  sharp.fill(Qt::white);
  window.render(&sharp);
  canvas->setBufferDevicePixelRatio(ratio);
  canvas->replot();
  EXPECT_EQ(sharp.size(), window.size() * 2);
  EXPECT_TRUE(sharp.save(ScreenshotFolder + u'/' + name + "@2x.png", "PNG")) << name.toStdString();
}

TEST_F(SpectrumScreenshot, OfTheAnnotatedExampleAndOneEnvelope) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  SaveScreenshots(Window(), QStringLiteral("Spectrum"));
  ClickPeakOfCandidates(Window(), *Controls().Peaks,
                        RowAt(*Controls().Peaks, QStringLiteral("1110.38423")));
  ASSERT_FALSE(Controls().Plot->MirroredEnvelope().empty());
  SaveScreenshots(Window(), QStringLiteral("SpectrumEnvelope"));
}

using CommandLineStart = WindowFixture;

// As main() opens the window for "kestrin --spectrum FILE [options] FORM":
// Form1 reads the form, and the window takes the rest.
TEST_F(CommandLineStart, OpensTheWindowReadyAndEnterAnnotates) {
  WindowArguments parsed;
  const QStringList arguments = {
      "--spectrum", PathOf("native-glycans.mzML"), "--ppm", "10", "--ions", Ions,
      "--isotopes", PathOf("native-glycans.dat")};
  ASSERT_EQ(ParseWindowArguments(arguments, parsed), std::nullopt);
  // A Form1 started afresh as main() starts it: no box holds the spectrum
  // window up, the hint about groupmass.txt is in its status line.
  m_form = std::make_unique<Form1>(m_platform);
  m_form->Start(parsed);
  EXPECT_EQ(m_platform.Messages, QStringList());
  m_window = m_form->OpenSpectrumWindow();
  ASSERT_NE(m_window, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_window));
  // The file opens on the reader's thread; the hint waits for what it says.
  ASSERT_TRUE(WaitUntil([this] { return Controls().Spectra->model()->rowCount() == 1; }));
  EXPECT_EQ(Controls().Status->text(),
            QStringLiteral("1 spectrum. You can edit the file groupmass.txt to automate mass "
                           "entry"));
  EXPECT_EQ(Window().windowTitle(), QStringLiteral("native-glycans.mzML - Kestrin"));
  EXPECT_EQ(Controls().Ppm->text(), QStringLiteral("10"));
  EXPECT_EQ(Controls().Da->text(), QString());
  EXPECT_EQ(Controls().Ions->currentText(), Ions);
  EXPECT_TRUE(Controls().Isotopes->isChecked());
  EXPECT_EQ(Controls().Spectra->model()->rowCount(), 1);
  EXPECT_FALSE(Window().IsRunning());

  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus->window(), m_window);
  ASSERT_TRUE(RunToEnd([&] { QTest::keyClick(focus, Qt::Key_Return); }));
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_EQ(ExportedCsv(), ExampleReportCsv());
}

// The run's settings: the command line of the table shown, the form
// checked before any search, the settings remembered.
using RunSettings = WindowFixture;

// Runs the copied command, as a user pastes it into a shell: its table.
std::string RunCopiedCommand(const std::function<std::pair<int, QString>(const QStringList&)>& run,
                             const std::string& csvPath) {
  const QStringList words = ShellWords(QGuiApplication::clipboard()->text());
  EXPECT_FALSE(words.isEmpty());
  if (words.isEmpty()) return {};
  const auto [exit, error] = run(words.mid(1));
  EXPECT_EQ(exit, 0) << error.toStdString();
  return ReadBytes(csvPath);
}

TEST_F(RunSettings, TheCopiedCommandOfAFormChangedInFormOneOffersToSaveItAndMakesTheTableShown) {
  OpenExample();
  // Hex at most 3, typed into Form1 after its form was read.
  Type(m_form->Controls().Text3[0], QStringLiteral("3"));
  ASSERT_TRUE(AnnotateToEnd());
  const std::string shown = ExportedCsv();
  ASSERT_FALSE(shown.empty());

  // Declined: nothing copied, and the status line says why.
  QGuiApplication::clipboard()->clear();
  Window().CopyCommandLine();
  ASSERT_EQ(m_platform.Questions.size(), 1);
  EXPECT_TRUE(m_platform.Questions.front().startsWith(PathOf("native-glycans.dat") +
                                                      QStringLiteral(" holds another form")))
      << m_platform.Questions.front().toStdString();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), QString());
  EXPECT_TRUE(Controls().Status->text().startsWith(QStringLiteral("Not copied: ")));

  // Saved: the command reads the saved form and writes the table shown.
  m_platform.YesNoAnswers = {true};
  m_platform.DialogAnswers = {PathOf("hex3.dat")};
  Window().CopyCommandLine();
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_TRUE(
      QGuiApplication::clipboard()->text().endsWith(QStringLiteral(" ") + PathOf("hex3.dat")));
  EXPECT_EQ(RunCopiedCommand([this](const QStringList& a) { return RunReport(a); },
                             m_dir.File("native-glycans-annotated.csv")),
            shown);

  // The form is now in that file: no question the next time.
  m_platform.Questions.clear();
  Window().CopyCommandLine();
  EXPECT_EQ(m_platform.Questions, QStringList());
}

TEST_F(RunSettings, TheCopiedCommandIsOfTheRunShownNotOfTheBoxesEditedSince) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  Type(Controls().Ppm, QStringLiteral("3"));
  Type(Controls().Ions->lineEdit(), QStringLiteral("[M-H]-"));
  Window().CopyCommandLine();
  const QString command = QGuiApplication::clipboard()->text();
  EXPECT_TRUE(command.contains(QStringLiteral(" --ppm 10 --ions '[M-H]-,[M-2H]2-' ")))
      << command.toStdString();
  EXPECT_EQ(RunCopiedCommand([this](const QStringList& a) { return RunReport(a); },
                             m_dir.File("native-glycans-annotated.csv")),
            ExportedCsv());
}

// What can find nothing is said before any search; the results shown stay.
TEST_F(RunSettings, AFormThatCanFindNothingIsAMessageAndTheResultsStay) {
  OpenExample();
  ASSERT_TRUE(AnnotateToEnd());
  const std::string csv = ExportedCsv();
  const std::vector<QStringList> peaks = PeakRows(*Controls().Peaks);
  struct Case {
    const char* Name;
    std::function<void()> Do;
    QString Message;
  };
  const std::vector<Case> cases = {
      {"a cleared form", [&] { Click(m_form->Controls().Command3); },
       "Form1: The form counts no group: its first row has no mass, so no composition can be "
       "found."},
      // Hex is counted 0 to 9.
      {"a rule beyond the counts",
       [&] { Controls().Rules->setPlainText(QStringLiteral("Hex >= 10")); },
       "Form1: No composition within the form's counts keeps the rule \"Hex >= 10\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_platform.Messages.clear();
    c.Do();
    Click(Controls().Annotate);
    EXPECT_EQ(m_platform.Messages, QStringList{c.Message});
    EXPECT_FALSE(Window().IsRunning());
    EXPECT_EQ(ExportedCsv(), csv);
    EXPECT_EQ(PeakRows(*Controls().Peaks), peaks);
    Controls().Rules->clear();
    m_form->ReadFormFile(PathOf("native-glycans.dat"));
  }
}

// Isotope scores without a formula table would score nothing.
class WithoutFormulaTable : public WindowFixture {
 protected:
  void SetUp() override {
    for (const char* name : {"native-glycans.mzML", "native-glycans.dat"}) {
      WriteBytes(m_dir.File(name), ReadBytes((Examples / name).string()));
    }
    Start(ReadBytes((Examples / "groupmass.txt").string()));
    m_platform.Messages.clear();
  }
};

TEST_F(WithoutFormulaTable, IsotopeScoresAreAMessageNamingTheTableLookedFor) {
  OpenExample();
  Click(Controls().Annotate);
  EXPECT_FALSE(Window().IsRunning());
  EXPECT_EQ(m_platform.Messages,
            QStringList{QStringLiteral("The isotope scores need a group-formula table: there is "
                                       "no groupformula.txt in ") +
                        Folder() +
                        QStringLiteral(", where the form was read, and none was given with "
                                       "--formulas. Put one there, or clear the box \"Rank by "
                                       "isotope fit\".")});
  m_platform.Messages.clear();
  Click(Controls().Isotopes);
  EXPECT_TRUE(AnnotateToEnd());
  EXPECT_EQ(m_platform.Messages, QStringList());
}

TEST_F(RunSettings, AreRememberedBetweenWindowsUnderTheirOptionsNames) {
  ASSERT_TRUE(OpenToShown(Window(), PathOf("native-glycans.mzML")));
  Type(Controls().Ppm, QStringLiteral("5"));
  Type(Controls().Da, QStringLiteral("0.002"));
  Type(Controls().Ions->lineEdit(), QStringLiteral("[M+Na]+"));
  Click(Controls().Isotopes);
  Controls().MsLevel->setValue(2);
  Type(Controls().Top, QStringLiteral("40"));
  Controls().Rules->setPlainText(QStringLiteral("Hex >= 3"));
  delete m_form->OpenSpectrumWindow();
  m_window = nullptr;

  QSettings stored(m_platform.SettingsPath, QSettings::IniFormat);
  EXPECT_EQ(stored.value(QStringLiteral("SpectrumWindow/ppm")).toString(), QStringLiteral("5"));
  EXPECT_EQ(stored.value(QStringLiteral("SpectrumWindow/ions")).toString(),
            QStringLiteral("[M+Na]+"));

  EXPECT_EQ(Controls().Ppm->text(), QStringLiteral("5"));
  EXPECT_EQ(Controls().Da->text(), QStringLiteral("0.002"));
  EXPECT_EQ(Controls().Ions->currentText(), QStringLiteral("[M+Na]+"));
  EXPECT_FALSE(Controls().Isotopes->isChecked());
  EXPECT_FALSE(Controls().IsotopeErrors->isEnabled());
  EXPECT_EQ(Controls().MsLevel->value(), 2);
  EXPECT_EQ(Controls().Top->text(), QStringLiteral("40"));
  EXPECT_EQ(Controls().MinIntensity->text(), QString());
  EXPECT_EQ(Controls().Rules->toPlainText(), QStringLiteral("Hex >= 3"));
}

}  // namespace
}  // namespace kestrin::testing

namespace kestrin::testing {
namespace {

using WindowFeatures = WindowFixture;

// The column of `name` in a CSV's header.
std::size_t ColumnOf(const std::vector<std::string>& header, const char* name) {
  const auto found = std::find(header.begin(), header.end(), name);
  EXPECT_NE(found, header.end()) << name;
  return static_cast<std::size_t>(found - header.begin());
}

// The example run's features found in the window with the README's
// settings but its rules: the copied command writes the table Export
// features writes, the table sorts by area, and a feature chosen draws
// its ions' traces within its elution and its summed envelope mirrored.
TEST_F(WindowFeatures, AreFoundSortedDrawnAndExportedAsKestrinReportWritesThem) {
  for (const char* name : {"lc-glycans.mzML", "lc-glycans.dat"}) {
    WriteBytes(m_dir.File(name), ReadBytes((Examples / name).string()));
  }
  m_form->ReadFormFile(PathOf("lc-glycans.dat"));
  ASSERT_TRUE(OpenToShown(Window(), PathOf("lc-glycans.mzML")));
  Type(Controls().Ppm, QStringLiteral("10"));
  Type(Controls().Da, QString());
  Type(Controls().Ions->lineEdit(), Ions);
  auto* recalibrate = Window().findChild<QCheckBox*>(QStringLiteral("recalibrate"));
  ASSERT_NE(recalibrate, nullptr);
  if (!recalibrate->isChecked()) Click(recalibrate);
  EXPECT_TRUE(Controls().Chromatogram->isVisible());

  ASSERT_TRUE(RunToEnd([this] { Click(Controls().FindFeatures); }));
  ASSERT_EQ(m_platform.Messages, QStringList());
  const QString status = Controls().Status->text();
  EXPECT_TRUE(status.contains(QStringLiteral(" features found; mass error of the run: ")))
      << status.toStdString();

  Window().CopyFeaturesCommandLine();
  const QString command = QGuiApplication::clipboard()->text();
  EXPECT_EQ(command, "kestrin-report --spectrum " + PathOf("lc-glycans.mzML") +
                         " --ppm 10 --ions '[M-H]-,[M-2H]2-' --table " + PathOf("groupmass.txt") +
                         " --formulas " + PathOf("groupformula.txt") +
                         " --recalibrate --features " + PathOf("lc-glycans-features.csv") + " " +
                         PathOf("lc-glycans.dat"));
  const std::string expected =
      RunCopiedCommand([this](const QStringList& arguments) { return RunReport(arguments); },
                       m_dir.File("lc-glycans-features.csv"));
  ASSERT_FALSE(expected.empty());
  m_platform.DialogAnswers = {PathOf("window-features.csv")};
  QAction* exportFeatures = nullptr;
  for (QAction* action : Window().findChildren<QAction*>()) {
    if (action->text() == QStringLiteral("Export f&eatures...")) exportFeatures = action;
  }
  ASSERT_NE(exportFeatures, nullptr);
  exportFeatures->trigger();
  ASSERT_FALSE(m_platform.Dialogs.empty());
  EXPECT_EQ(m_platform.Dialogs.back().Request.FileName, PathOf("lc-glycans-features.csv"));
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_EQ(ReadBytes(m_dir.File("window-features.csv")), expected);

  // The table's rows, sorted by a click on the area's header, as the
  // written table's areas sort.
  const std::vector<std::vector<std::string>> rows = CsvRows(expected);
  ASSERT_GT(rows.size(), 2u);
  const std::vector<std::string>& header = rows.front();
  const std::size_t area = ColumnOf(header, "area"), composition = ColumnOf(header, "composition"),
                    ions = ColumnOf(header, "ions"), start = ColumnOf(header, "rt_start"),
                    end = ColumnOf(header, "rt_end");
  std::vector<std::vector<std::string>> byArea(rows.begin() + 1, rows.end());
  std::stable_sort(byArea.begin(), byArea.end(), [&](const auto& a, const auto& b) {
    return std::stod(a[area]) < std::stod(b[area]);
  });
  QTableView& features = *Controls().Features;
  ASSERT_EQ(features.model()->rowCount(), static_cast<int>(byArea.size()));
  QHeaderView& columns = *features.horizontalHeader();
  QTest::mouseClick(columns.viewport(), Qt::LeftButton, {},
                    QPoint(columns.sectionViewportPosition(FeatureTableModel::AreaColumn) +
                               columns.sectionSize(FeatureTableModel::AreaColumn) / 2,
                           columns.height() / 2));
  if (columns.sortIndicatorOrder() == Qt::DescendingOrder) {
    std::reverse(byArea.begin(), byArea.end());
  }
  QStringList shown, written;
  for (int row = 0; row < features.model()->rowCount(); ++row) {
    shown << Cell(*features.model(), row, FeatureTableModel::CompositionColumn) + ' ' +
                 Cell(*features.model(), row, FeatureTableModel::AreaColumn);
    written << QString::fromStdString(byArea[static_cast<std::size_t>(row)][composition] + ' ' +
                                      byArea[static_cast<std::size_t>(row)][area]);
  }
  EXPECT_EQ(shown, written);

  // The largest feature chosen.
  const int largest =
      columns.sortIndicatorOrder() == Qt::DescendingOrder ? 0 : features.model()->rowCount() - 1;
  const std::vector<std::string>& chosen = byArea[static_cast<std::size_t>(largest)];
  QSignalSpy drawn(&Window(), &SpectrumWindow::FeatureShown);
  ClickRow(features, largest);
  ASSERT_EQ(drawn.count(), 1);
  QStringList traceNames;
  for (const PlotTrace& trace : Controls().Traces->Traces()) {
    traceNames << trace.Name;
    ASSERT_FALSE(trace.Times.empty());
    // Within the elution, as its four decimals give it.
    EXPECT_GE(trace.Times.front(), std::stod(chosen[start]) - 5e-5);
    EXPECT_LE(trace.Times.back(), std::stod(chosen[end]) + 5e-5);
  }
  EXPECT_EQ(traceNames, QString::fromStdString(chosen[ions]).split(u';'));
  EXPECT_EQ(Controls().Traces->LegendEntries(), traceNames);
  EXPECT_FALSE(Controls().SummedSpectrum->Spectrum().empty());
  EXPECT_FALSE(Controls().SummedSpectrum->MirroredEnvelope().empty());
  // Named by the ion whose m/z it is drawn at, one of the feature's.
  const QString title = Controls().SummedSpectrum->Title();
  EXPECT_TRUE(traceNames.contains(title.section(QStringLiteral(", "), 0, 0)))
      << title.toStdString();
  EXPECT_TRUE(title.endsWith(QStringLiteral(", summed over %1 spectra")
                                 .arg(QString::fromStdString(chosen[ColumnOf(header, "scans")]))))
      << title.toStdString();
}

}  // namespace
}  // namespace kestrin::testing

namespace kestrin::testing {
namespace {

// The run view for the user guide: the example run, its features found,
// the largest chosen, and the spectrum at its apex chosen on the
// chromatogram.
TEST_F(SpectrumScreenshot, OfTheRunViewWithAFeatureChosen) {
  for (const char* name : {"lc-glycans.mzML", "lc-glycans.dat"}) {
    WriteBytes(m_dir.File(name), ReadBytes((Examples / name).string()));
  }
  m_form->ReadFormFile(PathOf("lc-glycans.dat"));
  ASSERT_TRUE(OpenToShown(Window(), PathOf("lc-glycans.mzML")));
  Type(Controls().Ppm, QStringLiteral("10"));
  Type(Controls().Da, QString());
  Type(Controls().Ions->lineEdit(), Ions);
  ASSERT_TRUE(RunToEnd([this] { Click(Controls().FindFeatures); }));
  ASSERT_EQ(m_platform.Messages, QStringList());
  QTableView& features = *Controls().Features;
  features.sortByColumn(FeatureTableModel::AreaColumn, Qt::DescendingOrder);
  ClickRow(features, 0);
  const QString apex = Cell(*features.model(), 0, FeatureTableModel::ApexColumn);
  // The survey spectrum nearest the apex, as a click there chooses it.
  const std::vector<ChromatogramPoint>& points = Controls().Chromatogram->Points();
  ASSERT_FALSE(points.empty());
  const auto nearest =
      std::min_element(points.begin(), points.end(), [&](const auto& a, const auto& b) {
        return std::abs(a.Minutes - apex.toDouble()) < std::abs(b.Minutes - apex.toDouble());
      });
  QSignalSpy shown(&Window(), &SpectrumWindow::SpectrumShown);
  for (std::size_t step = 1; step < nearest->Position; ++step) {
    QTest::keyClick(Controls().Ppm, Qt::Key_PageDown);
  }
  ASSERT_TRUE(WaitUntil([&] {
    return Window().PeakModel().ShownSpectrum() == nearest->Position &&
           Controls().Plot->Title().startsWith(
               QStringLiteral("Spectrum %1 ").arg(nearest->Position));
  }));
  QTest::qWait(200);
  SaveScreenshots(Window(), QStringLiteral("RunView"));
}

}  // namespace
}  // namespace kestrin::testing
