// A run in the spectrum window, on its real widgets: the file opened and
// read on the reader's thread while the window answers, the chromatogram,
// and the spectrum shown chosen by a click on it and by the Page keys.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "FakePlatform.h"
#include "QStringPrinting.h"
#include "WindowWaits.h"
#include "support/MemorySpectra.h"
#include "support/TempDir.h"
#include "ui/ChromatogramPlot.h"
#include "ui/PeakTableModel.h"
#include "ui/SpectrumListModel.h"
#include "ui/SpectrumPlot.h"
#include "ui/SpectrumWindow.h"

namespace kestrin::testing {
namespace {

// Five survey spectra half a minute apart, and a fragment spectrum between
// the second and the fourth; each spectrum's peaks are its own.
std::vector<StoredSpectrum> SixSpectra() {
  return {
      {{"scan=1", 1, 60.0}, {{400, 10}, {500, 30}}},
      {{"scan=2", 1, 90.0}, {{410, 50}, {510, 70}}},
      {{"scan=3", 2, 95.0}, {{200, 1000}}},
      {{"scan=4", 1, 120.0}, {{420, 200}, {520, 100}}},
      {{"scan=5", 1, 150.0}, {{430, 60}}},
      {{"scan=6", 1, 180.0}, {{440, 5}, {540, 15}}},
  };
}

// Each spectrum's points as the plot draws them.
std::vector<PlotPeak> PointsOf(std::size_t position) {
  const std::vector<StoredSpectrum> run = SixSpectra();
  std::vector<PlotPeak> points;
  for (const Peak& peak : run[position - 1].Peaks) points.push_back({peak.Mz, peak.Intensity});
  return points;
}

// The spectra of `run`, the peaks of each taking `delay` to read, as a
// slow disk or a large profile spectrum takes them.
class SlowSpectra : public MemorySpectra {
 public:
  SlowSpectra(std::vector<StoredSpectrum> run, std::chrono::milliseconds delay)
      : MemorySpectra(std::move(run)), m_delay(delay) {}
  std::vector<Peak> Peaks(std::size_t position) override {
    std::this_thread::sleep_for(m_delay);
    return MemorySpectra::Peaks(position);
  }

 private:
  std::chrono::milliseconds m_delay;
};

SpectraOpener OpenerOf(std::vector<StoredSpectrum> run) {
  return [run](const std::string&) -> std::unique_ptr<SpectrumSource> {
    return std::make_unique<MemorySpectra>(run);
  };
}

// The spectrum window on its own, its spectra files opened by the test.
class RunView : public ::testing::Test {
 protected:
  void Make(SpectraOpener opener) {
    SpectrumWindowContext context;
    context.System = &m_platform;
    context.Form = [] { return FormState{}; };
    context.OpenSpectra = std::move(opener);
    m_window = std::make_unique<SpectrumWindow>(std::move(context));
    m_window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
  }
  // Makes the window, opens the run and waits until the reader has gone
  // through it.
  void OpenRun() {
    Make(OpenerOf(SixSpectra()));
    ASSERT_TRUE(OpenToShown(*m_window, QStringLiteral("run.mzML")));
    ASSERT_TRUE(WaitUntil([this] { return Controls().Chromatogram->Points().size() == 5; }));
    ASSERT_EQ(m_platform.Messages, QStringList());
  }
  const SpectrumWindowControls& Controls() const { return m_window->Controls(); }

  // Does `press` and checks that the spectrum at `position` comes to be
  // shown: its points on the plot, named above them, marked on the
  // chromatogram, the list's current row and the peak table's.
  void ExpectShows(const std::function<void()>& press, std::size_t position, const QString& title) {
    press();
    EXPECT_TRUE(WaitUntil([&] { return Controls().Plot->Spectrum() == PointsOf(position); }))
        << "spectrum " << position << " is not drawn";
    EXPECT_EQ(Controls().Plot->Title(), title);
    EXPECT_EQ(Controls().Chromatogram->Marked(), position);
    EXPECT_EQ(Controls().Spectra->currentIndex().row(), static_cast<int>(position) - 1);
    EXPECT_EQ(m_window->PeakModel().ShownSpectrum(), position);
    EXPECT_EQ(Controls().PeaksCaption->text(),
              QStringLiteral("Peaks of spectrum %1").arg(position));
  }

  // Clicks the chromatogram where its time axis is at `minutes`.
  void ClickAt(double minutes) {
    ChromatogramPlot& plot = *Controls().Chromatogram;
    const QRect area = plot.PlotArea();
    const auto [low, high] = plot.TimeRange();
    const int x = area.left() + qRound((minutes - low) / (high - low) * area.width());
    const QPoint point(x, area.center().y());
    // Where a user's click lands: the plot's canvas.
    QWidget* canvas = plot.childAt(point);
    ASSERT_NE(canvas, nullptr);
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->mapFrom(&plot, point));
  }

  TempDir m_dir;
  CurrentDirectory m_cwd{m_dir.Path()};
  FakePlatform m_platform;
  std::unique_ptr<SpectrumWindow> m_window;
};

TEST_F(RunView, TheChromatogramIsEachSurveySpectrumsTotalAndBasePeakIntensity) {
  OpenRun();
  EXPECT_TRUE(Controls().Chromatogram->isVisible());
  // The fragment spectrum, scan=3, is left out.
  const std::vector<ChromatogramPoint> expected = {
      {1, 1.0, 40, 30}, {2, 1.5, 120, 70}, {4, 2.0, 300, 200}, {5, 2.5, 60, 60}, {6, 3.0, 20, 15}};
  EXPECT_EQ(Controls().Chromatogram->Points(), expected);
  EXPECT_EQ(Controls().Chromatogram->Marked(), 1u);
  EXPECT_EQ(Controls().Plot->Spectrum(), PointsOf(1));
  EXPECT_EQ(Controls().Plot->Title(), QStringLiteral("Spectrum 1 of 6 (scan=1) at 1.00 min"));
  EXPECT_EQ(Controls().Status->text(), QStringLiteral("6 spectra"));
  // The list's rows as the reader gave them.
  const QAbstractItemModel& list = *Controls().Spectra->model();
  QStringList rows;
  for (int row = 0; row < list.rowCount(); ++row) {
    QStringList cells;
    for (int column = 0; column < list.columnCount(); ++column) {
      cells << list.data(list.index(row, column)).toString();
    }
    rows << cells.join(u'|');
  }
  EXPECT_EQ(rows, QStringList({"1|scan=1|1|1.00|", "2|scan=2|1|1.50|", "3|scan=3|2|1.58|",
                               "4|scan=4|1|2.00|", "5|scan=5|1|2.50|", "6|scan=6|1|3.00|"}));
}

TEST_F(RunView, AClickOnTheChromatogramShowsTheSurveySpectrumNearestInTime) {
  OpenRun();
  struct Case {
    double Minutes;
    std::size_t Shown;
    const char* Title;
  };
  const Case cases[] = {
      {2.1, 4, "Spectrum 4 of 6 (scan=4) at 2.00 min"},
      {1.2, 1, "Spectrum 1 of 6 (scan=1) at 1.00 min"},
      // Nearer the fragment spectrum's time than any other's.
      {1.6, 2, "Spectrum 2 of 6 (scan=2) at 1.50 min"},
      {1.8, 4, "Spectrum 4 of 6 (scan=4) at 2.00 min"},
      {3.0, 6, "Spectrum 6 of 6 (scan=6) at 3.00 min"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Minutes);
    ExpectShows([&] { ClickAt(c.Minutes); }, c.Shown, QString::fromLatin1(c.Title));
  }
  // Choosing a spectrum to show chooses none for a run.
  EXPECT_TRUE(Controls().Spectra->selectionModel()->selectedRows().isEmpty());
}

TEST_F(RunView, PageDownAndPageUpStepBetweenSpectraWhereverTheFocusIs) {
  OpenRun();
  struct Case {
    const char* Name;
    QWidget* Focus;
  };
  const Case cases[] = {
      {"the tolerance box", Controls().Ppm},         {"the rules box", Controls().Rules},
      {"the MS level box", Controls().MsLevel},      {"the ion types box", Controls().Ions},
      {"the list of spectra", Controls().Spectra},   {"the peak table", Controls().Peaks},
      {"the chromatogram", Controls().Chromatogram},
  };
  const auto press = [](QWidget* focus, Qt::Key key) {
    return [focus, key] { QTest::keyClick(focus, key); };
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    c.Focus->setFocus();
    ASSERT_TRUE(WaitUntil([&] { return c.Focus->hasFocus(); }));
    // Held at the first spectrum, then through the fragment spectrum.
    ExpectShows(press(c.Focus, Qt::Key_PageUp), 1, "Spectrum 1 of 6 (scan=1) at 1.00 min");
    ExpectShows(press(c.Focus, Qt::Key_PageDown), 2, "Spectrum 2 of 6 (scan=2) at 1.50 min");
    ExpectShows(press(c.Focus, Qt::Key_PageDown), 3, "Spectrum 3 of 6 (scan=3) at 1.58 min");
    ExpectShows(press(c.Focus, Qt::Key_PageUp), 2, "Spectrum 2 of 6 (scan=2) at 1.50 min");
    ExpectShows(press(c.Focus, Qt::Key_PageUp), 1, "Spectrum 1 of 6 (scan=1) at 1.00 min");
  }
  // Held at the last.
  for (int step = 0; step < 6; ++step) QTest::keyClick(Controls().Ppm, Qt::Key_PageDown);
  ExpectShows(press(Controls().Ppm, Qt::Key_PageDown), 6, "Spectrum 6 of 6 (scan=6) at 3.00 min");
}

// A chromatogram needs a run: more than one spectrum, with times.
TEST_F(RunView, AFileOfOneSpectrumOrWithoutTimesHasNoChromatogram) {
  WriteBytes(m_dir.File("peaks.txt"), "400,10\n500,30\n");
  struct Case {
    const char* Name;
    std::vector<StoredSpectrum> Spectra;
    QString Path;
    QString Title;
  };
  const Case cases[] = {
      {"one spectrum", {{{"scan=1", 1, 60.0}, {{400, 10}, {500, 30}}}}, "one.mzML", ""},
      {"spectra without times",
       {{{"scan=1", 1}, {{400, 10}, {500, 30}}}, {{"scan=2", 1}, {{410, 50}}}},
       "untimed.mzML",
       "Spectrum 1 of 2 (scan=1)"},
      {"a peak list", {}, QString::fromStdString(m_dir.File("peaks.txt")), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    m_window.reset();
    Make(OpenerOf(c.Spectra));
    ASSERT_TRUE(OpenToShown(*m_window, c.Path));
    EXPECT_EQ(m_platform.Messages, QStringList());
    const QAbstractItemModel& list = *Controls().Spectra->model();
    // Until the reader has gone through every spectrum.
    ASSERT_TRUE(WaitUntil([&] {
      return list.rowCount() == 0 ||
             !list.data(list.index(list.rowCount() - 1, SpectrumListModel::NativeIdColumn))
                  .toString()
                  .isEmpty();
    }));
    QTest::qWait(50);
    EXPECT_FALSE(Controls().Chromatogram->isVisible());
    EXPECT_TRUE(Controls().Chromatogram->Points().empty());
    EXPECT_EQ(Controls().Plot->Spectrum(), PointsOf(1));
    EXPECT_EQ(Controls().Plot->Title(), c.Title);
  }
}

// The longest the window's event loop waits between two turns from `start`
// until `done` holds: how long the window could not answer.
qint64 LongestHeldUp(const std::function<void()>& start, const std::function<bool()>& done) {
  QElapsedTimer since;
  qint64 longest = 0;
  QTimer heartbeat;
  heartbeat.setInterval(5);
  QObject::connect(&heartbeat, &QTimer::timeout,
                   [&] { longest = std::max(longest, since.restart()); });
  since.start();
  heartbeat.start();
  start();
  EXPECT_TRUE(WaitUntil(done));
  longest = std::max(longest, since.elapsed());
  return longest;
}

// Opening takes two seconds and each spectrum half of one, read after
// read: the window answers all the while.
TEST_F(RunView, TheWindowAnswersWhileASlowFileIsOpenedAndRead) {
  using namespace std::chrono_literals;
  Make([](const std::string&) {
    std::this_thread::sleep_for(2s);
    return std::unique_ptr<SpectrumSource>(std::make_unique<SlowSpectra>(SixSpectra(), 500ms));
  });
  QSignalSpy opened(m_window.get(), &SpectrumWindow::OpenFinished);
  const qint64 opening = LongestHeldUp([&] { m_window->Open(QStringLiteral("run.mzML")); },
                                       [&] {
                                         return Controls().Chromatogram->Points().size() == 5 &&
                                                Controls().Plot->Spectrum() == PointsOf(1);
                                       });
  const qint64 stepping = LongestHeldUp([&] { QTest::keyClick(Controls().Ppm, Qt::Key_PageDown); },
                                        [&] { return Controls().Plot->Spectrum() == PointsOf(2); });
  ASSERT_EQ(opened.count(), 1);
  EXPECT_EQ(m_platform.Messages, QStringList());
  // Less than a spectrum's reading, let alone the file's opening, with
  // room for a loaded machine.
  EXPECT_LT(opening, 400);
  EXPECT_LT(stepping, 400);
}

}  // namespace
}  // namespace kestrin::testing
