// The study window on its real widgets: a study's matrix sorted, a
// glycan's bars, the heat map, the exports, a bad sheet, the way in from
// Form1, and the pictures for the user guide.
#include "ui/StudyWindow.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FakePlatform.h"
#include "Form1Fixture.h"
#include "QStringPrinting.h"
#include "core/ElementMasses.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"
#include "support/TempDir.h"
#include "ui/SettingsPanel.h"
#include "ui/StudyCharts.h"
#include "ui/StudyMatrixModel.h"
#include "ui/WindowArguments.h"

namespace kestrin::testing {
namespace {

// Three samples of two groups and three glycans, made by hand:
//   feature 1 Hex5HexNAc4        found in S1 (100) and S2 (9.5), filled in S3 (40)
//   feature 2 Hex5HexNAc4NeuAc1  found in S1 (300) and S2 (10.25), not in S3
//   feature 3 Hex3HexNAc4        found in S3 (60) alone
// so that S2's areas sort as numbers otherwise than as texts, and each
// sample's relative abundances are easily worked out: S1 25 and 75, S2
// 9.5 / 19.75 and 10.25 / 19.75, S3 40 and 60 percent.
Composition Counts(int hex, int hexNAc, int neuAc) {
  // The braces set every slot to 0, so groups past the first three stay at 0. The slots follow the
  // order of GroupNames in HandMadeStudy: Hex, HexNAc, NeuAc.
  Composition counts{};
  counts[0] = static_cast<std::int16_t>(hex);
  counts[1] = static_cast<std::int16_t>(hexNAc);
  counts[2] = static_cast<std::int16_t>(neuAc);
  return counts;
}

// What a glycan has the same in each sample. Its place in Glycans counts from 0 and is what
// Found() takes and ChosenGlycan() is compared with; the feature number in the tables and titles
// is that place plus 1.
struct Glycan {
  Composition Counts;
  const char* Formula;
  double RtApex;  // the study's time
};
// The times are deliberately out of step with the feature numbers: sorting by rt_apex puts feature
// 3 (8.0) before feature 1 (10.5) and feature 2 (12.25), so a test can tell a sorted row from a
// feature's own place.
const std::vector<Glycan> Glycans = {{Counts(5, 4, 0), "C62H104N4O46", 10.5},
                                     {Counts(5, 4, 1), "C73H121N5O54", 12.25},
                                     {Counts(3, 4, 0), "C50H84N4O36", 8.0}};

// One sample's own finding of a glycan, with a time and area that may differ from the study's.
// Score and error are optional, since a filled value can have neither; the table then leaves both
// cells empty.
StudyFeature Found(std::size_t glycan, double rt, double area, std::optional<double> score,
                   std::optional<double> error, std::vector<std::size_t> ions) {
  StudyFeature feature;
  feature.Counts = Glycans[glycan].Counts;
  feature.Formula = ParseFormula(Glycans[glycan].Formula);
  // Each number is a place in the study's IonTexts: 0 is [M-H]- with charge -1, and 1 is [M-2H]2-
  // with charge -2. The two lists must be kept in the same order.
  for (const std::size_t ion : ions) feature.Ions.push_back({ion, ion == 0 ? -1 : -2, {}});
  feature.RtApex = rt;
  // The ends lie 0.1 either side of the apex. Neither exported table has a column for them, so the
  // expected bytes do not depend on this width.
  feature.RtStart = rt - 0.1;
  feature.RtEnd = rt + 0.1;
  feature.Area = area;
  feature.IsotopeScore = score;
  feature.ErrorPpm = error;
  return feature;
}

// Builds a finished study directly, with no run read and no search made. The mzML paths are names
// alone: nothing is written at them here, and a test that needs such a file writes it itself.
std::shared_ptr<const StudyShown> HandMadeStudy(const std::string& folder) {
  auto study = std::make_shared<StudyShown>();
  study->Sheet.Path = folder + "/samples.tsv";
  study->Sheet.HasGroups = true;
  study->Sheet.Samples = {{2, "S1", "s1.mzML", folder + "/s1.mzML", "control"},
                          {3, "S2", "s2.mzML", folder + "/s2.mzML", "control"},
                          {4, "S3", "s3.mzML", folder + "/s3.mzML", "treated"}};
  study->GroupNames = {"Hex", "HexNAc", "NeuAc"};
  study->IonTexts = {"[M-H]-", "[M-2H]2-"};
  StudyResult& result = study->Result;
  // Runs, Corrections, Fills and the inner lists of found all go by sample, so each must have
  // three entries in the order of the sheet.
  result.Runs.resize(3);
  for (StudyRun& run : result.Runs) run.HasTimes = true;
  // Feature 2 is found here as both ions, which the long table joins as [M-H]-;[M-2H]2-, whereas
  // S2 below holds it as the second ion alone.
  result.Runs[0].Features = {Found(0, 10.5, 100, 0.95, 1.5, {0}),
                             Found(1, 12.25, 300, 0.9, -2, {0, 1})};
  result.Runs[1].Features = {Found(0, 10.6, 9.5, 0.85, 0.5, {0}),
                             Found(1, 12.3, 10.25, 0.7, 1.25, {1})};
  result.Runs[2].Features = {Found(2, 8.0, 60, 0.8, 0.25, {0})};
  result.Alignment.Corrections.resize(3);
  // found[g][s] is the place of glycan g among the features of run s, or nothing where that run
  // did not find it. Hex3HexNAc4 is place 0 of the third run, though it is the third glycan.
  // Hex5HexNAc4 has nothing for S3 here, because its value there comes from Fills.
  const std::vector<std::vector<std::optional<std::size_t>>> found = {
      {0, 0, std::nullopt}, {1, 1, std::nullopt}, {std::nullopt, std::nullopt, 0}};
  for (std::size_t g = 0; g < Glycans.size(); ++g) {
    AlignedFeature& aligned = result.Alignment.Features.emplace_back();
    // Feature numbers count from 1 while g counts from 0, so the fill for S3 below, which names
    // feature 1, belongs to Glycans[0].
    aligned.Number = g + 1;
    aligned.Counts = Glycans[g].Counts;
    aligned.Formula = ParseFormula(Glycans[g].Formula);
    // The aligned feature lists the first ion alone. The ions column of the long table follows
    // each sample's own finding instead: S2's feature 2 is written as [M-2H]2-.
    aligned.Ions = {{0, -1, {}}};
    aligned.RtApex = Glycans[g].RtApex;
    aligned.Found = found[g];
  }
  // A fill whose envelope held no peak to score.
  result.Fills = {{}, {}, {{1, Found(0, 10.4, 40, std::nullopt, std::nullopt, {0})}}};
  // This has to come last: the values are worked out from TableInput(), so the sheet, the names,
  // the alignment and the fills must already be in place.
  study->Values = MakeStudyValues(study->TableInput());
  return study;
}

// One row for each value a sample has, by sample and then by feature. A glycan with no value in a
// sample gets no row, so S1 and S2 lack feature 3 and S3 lacks feature 2. Relative abundance is
// the share of the sample's total area: S2 has 9.5 + 10.25 = 19.75, and 9.5 / 19.75 gives 48.101.
// The filled row ends with an empty score and error.
const std::string StudyTableBytes =
    "sample,group,feature,Hex,HexNAc,NeuAc,composition,formula,ions,rt_apex,area,"
    "relative_abundance,isotope_score,error_ppm,source\r\n"
    "S1,control,1,5,4,0,Hex5HexNAc4,C62H104N4O46,[M-H]-,10.5000,100,25.000,0.950,1.500,"
    "found\r\n"
    "S1,control,2,5,4,1,Hex5HexNAc4NeuAc1,C73H121N5O54,[M-H]-;[M-2H]2-,12.2500,300,75.000,"
    "0.900,-2.000,found\r\n"
    "S2,control,1,5,4,0,Hex5HexNAc4,C62H104N4O46,[M-H]-,10.6000,9.5,48.101,0.850,0.500,"
    "found\r\n"
    "S2,control,2,5,4,1,Hex5HexNAc4NeuAc1,C73H121N5O54,[M-2H]2-,12.3000,10.25,51.899,0.700,"
    "1.250,found\r\n"
    "S3,treated,1,5,4,0,Hex5HexNAc4,C62H104N4O46,[M-H]-,10.4000,40,40.000,,,filled\r\n"
    "S3,treated,3,3,4,0,Hex3HexNAc4,C50H84N4O36,[M-H]-,8.0000,60,60.000,0.800,0.250,"
    "found\r\n";

// One row for each glycan, with areas rather than shares. rt_apex is the study's time, so feature
// 1 shows 10.5000 although S2 found it at 10.6. A missing value leaves its cell empty but keeps
// its comma, as at the end of row 2; the filled 40 looks like any found area.
const std::string MatrixBytes =
    "feature,Hex,HexNAc,NeuAc,composition,formula,rt_apex,S1,S2,S3\r\n"
    "1,5,4,0,Hex5HexNAc4,C62H104N4O46,10.5000,100,9.5,40\r\n"
    "2,5,4,1,Hex5HexNAc4NeuAc1,C73H121N5O54,12.2500,300,10.25,\r\n"
    "3,3,4,0,Hex3HexNAc4,C50H84N4O36,8.0000,,,60\r\n";

// The column of the matrix as the window shows it, top to bottom.
QStringList ColumnShown(const QTableView& view, int column) {
  // The rows are read through the view's own model, so they come in the order the user sees after
  // a sort, not in the order of the features.
  QStringList texts;
  for (int row = 0; row < view.model()->rowCount(); ++row) {
    texts << view.model()->index(row, column).data().toString();
  }
  return texts;
}

// findChild() searches all levels below the chart and returns the first match, so a chart widget
// is expected to hold a single plot.
QCustomPlot& PlotOf(QWidget& chart) {
  auto* plot = chart.findChild<QCustomPlot*>();
  EXPECT_NE(plot, nullptr);
  return *plot;
}

// One set of bars as drawn: its legend name, colour, and (sample's place,
// height) pairs.
struct DrawnBars {
  QString Name;
  QRgb Colour;
  std::vector<std::pair<double, double>> Bars;
};

// Reads the bars back from the plot itself, in the order they were added to it. A set that holds
// no bars is still returned, with an empty list, which is how a group without the chosen glycan
// appears.
std::vector<DrawnBars> BarsDrawn(QWidget& chart) {
  QCustomPlot& plot = PlotOf(chart);
  std::vector<DrawnBars> drawn;
  for (int i = 0; i < plot.plottableCount(); ++i) {
    auto* bars = qobject_cast<QCPBars*>(plot.plottable(i));
    // Other kinds of plottable are passed over, so the result counts sets of bars and nothing
    // else.
    if (bars == nullptr) continue;
    DrawnBars& set = drawn.emplace_back();
    set.Name = bars->name();
    // QColor::rgb() sets the alpha byte to 0xFF. The mask drops it, so that the colour compares
    // equal to a plain value such as 0x0072B2.
    set.Colour = bars->brush().color().rgb() & 0xFFFFFF;
    // The container keeps its bars sorted by key, so they come out by the sample's place, which
    // counts from 1 in the sheet's order.
    for (auto it = bars->data()->constBegin(); it != bars->data()->constEnd(); ++it) {
      set.Bars.emplace_back(it->key, it->value);
    }
  }
  return drawn;
}

// The title is looked up by its object name, "Title". A chart without one gives an empty text,
// which fails a comparison with a glycan's name instead of stopping the test.
QString TitleOf(QWidget& chart) {
  auto* title = PlotOf(chart).findChild<QCPTextElement*>(QStringLiteral("Title"));
  return title != nullptr ? title->text() : QString();
}

// A shown window over a fake platform that records messages and dialogs. Members are destroyed in
// reverse order, so m_window, declared last, goes before the platform it points to and the folder
// it writes in.
class StudyWindowFixture : public ::testing::Test {
 protected:
  StudyWindowFixture() {
    StudyWindowContext context;
    context.System = &m_platform;
    // An empty form is enough, because these tests hand the window a finished study or stop at a
    // message before any run begins.
    context.Form = [] { return FormState{}; };
    m_window = std::make_unique<StudyWindow>(std::move(context));
    // The window must be shown so that the header and the rows are laid out; the clicks below are
    // aimed by that geometry.
    m_window->show();
  }

  const StudyWindowControls& Controls() const { return m_window->Controls(); }
  QString PathOf(const std::string& name) const { return QString::fromStdString(m_dir.File(name)); }
  void ShowHandMadeStudy() { m_window->ShowStudy(HandMadeStudy(m_dir.Path())); }
  // Sorts as a user would. The column is the model's, and the click goes to the header's viewport,
  // which is the widget that receives the mouse in a scroll area.
  void ClickHeader(int column) {
    QHeaderView* header = Controls().Matrix->horizontalHeader();
    // Aimed at the middle of the section, since a press near its edge would take hold of the
    // resize handle and not sort.
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
  }
  // The row is counted as shown, after any sort. visualRect() answers in viewport coordinates, so
  // the click is sent to the viewport and not to the view.
  void ClickRow(int row) {
    QTableView& view = *Controls().Matrix;
    const QRect cell = view.visualRect(view.model()->index(row, StudyMatrixModel::FeatureColumn));
    QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }
  // Runs the event loop until the window reports its work done, and returns false after 30
  // seconds. The spy hears only signals sent after it is made, so call this straight after
  // starting the work, before anything else handles events.
  bool WaitForWork() {
    QSignalSpy finished(m_window.get(), &StudyWindow::WorkFinished);
    return finished.wait(30000);
  }

  TempDir m_dir;
  // Takes its path from m_dir, so it must be declared after it.
  CurrentDirectory m_cwd{m_dir.Path()};
  FakePlatform m_platform;
  std::unique_ptr<StudyWindow> m_window;
};

using StudyMatrix = StudyWindowFixture;

TEST_F(StudyMatrix, ShowsEveryGlycanBySampleAsTheMatrixFileWritesIt) {
  ShowHandMadeStudy();
  const QTableView& view = *Controls().Matrix;
  QStringList headers;
  for (int c = 0; c < view.model()->columnCount(); ++c) {
    headers << view.model()->headerData(c, Qt::Horizontal).toString();
  }
  // The window shows fewer columns than the matrix file, which also has one for each group and the
  // formula. The cells it does show carry the same text as the file, down to 10.5000 with its four
  // decimals.
  EXPECT_EQ(headers, QStringList({"feature", "composition", "rt_apex", "S1", "S2", "S3"}));
  const std::vector<QStringList> rows = {{"1", "Hex5HexNAc4", "10.5000", "100", "9.5", "40"},
                                         {"2", "Hex5HexNAc4NeuAc1", "12.2500", "300", "10.25", ""},
                                         {"3", "Hex3HexNAc4", "8.0000", "", "", "60"}};
  ASSERT_EQ(view.model()->rowCount(), 3);
  for (int r = 0; r < 3; ++r) {
    QStringList shown;
    for (int c = 0; c < view.model()->columnCount(); ++c) {
      shown << view.model()->index(r, c).data().toString();
    }
    EXPECT_EQ(shown, rows[static_cast<std::size_t>(r)]) << "row " << r;
  }
}

TEST_F(StudyMatrix, SortsByAClickedColumnAsNumbers) {
  ShowHandMadeStudy();
  // The sample columns start at FirstSampleColumn, so one further is S2, the column whose order
  // differs between numbers and texts.
  const int s2 = StudyMatrixModel::FirstSampleColumn + 1;
  // As texts "10.25" would come before "9.5"; an empty cell sorts after
  // every number.
  ClickHeader(s2);
  EXPECT_EQ(ColumnShown(*Controls().Matrix, s2), QStringList({"9.5", "10.25", ""}));
  EXPECT_EQ(ColumnShown(*Controls().Matrix, StudyMatrixModel::FeatureColumn),
            QStringList({"1", "2", "3"}));
  // The first click sorts upwards and the second on the same column turns it round, which gives
  // 12.25, 10.5, 8.0.
  ClickHeader(StudyMatrixModel::RtApexColumn);
  ClickHeader(StudyMatrixModel::RtApexColumn);
  EXPECT_EQ(ColumnShown(*Controls().Matrix, StudyMatrixModel::RtApexColumn),
            QStringList({"12.2500", "10.5000", "8.0000"}));
}

using StudyBars = StudyWindowFixture;

TEST_F(StudyBars, ShowTheChosenGlycansAbundanceBySampleColouredByGroup) {
  ShowHandMadeStudy();
  const QRgb blue = 0x0072B2, vermilion = 0xD55E00;
  // A Row of -1 means no click: that case checks what the chart shows as soon as the study is set.
  struct Case {
    int Row;  // clicked, in the matrix as sorted
    QString Title;
    std::vector<DrawnBars> Expected;
  };
  // Row 0 is chosen when the study is shown; then the rows as clicked.
  const std::vector<Case> cases = {
      {-1,
       "Hex5HexNAc4 (1)",
       {{"control", blue, {{1, 25}, {2, 9.5 / 19.75 * 100}}}, {"treated", vermilion, {{3, 40}}}}},
      {1,
       "Hex5HexNAc4NeuAc1 (2)",
       {{"control", blue, {{1, 75}, {2, 10.25 / 19.75 * 100}}}, {"treated", vermilion, {}}}},
      {2, "Hex3HexNAc4 (3)", {{"control", blue, {}}, {"treated", vermilion, {{3, 60}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Title.toStdString());
    if (c.Row >= 0) ClickRow(c.Row);
    EXPECT_EQ(TitleOf(*Controls().Bars), c.Title);
    const std::vector<DrawnBars> drawn = BarsDrawn(*Controls().Bars);
    // The sizes are asserted before the loops because both lists are read by the same index.
    ASSERT_EQ(drawn.size(), c.Expected.size());
    for (std::size_t g = 0; g < drawn.size(); ++g) {
      EXPECT_EQ(drawn[g].Name, c.Expected[g].Name);
      EXPECT_EQ(drawn[g].Colour, c.Expected[g].Colour);
      ASSERT_EQ(drawn[g].Bars.size(), c.Expected[g].Bars.size()) << drawn[g].Name.toStdString();
      for (std::size_t b = 0; b < drawn[g].Bars.size(); ++b) {
        EXPECT_EQ(drawn[g].Bars[b].first, c.Expected[g].Bars[b].first);
        // The places are whole numbers and compare exactly. The heights come from divisions, so
        // they are allowed a few units in the last place.
        EXPECT_DOUBLE_EQ(drawn[g].Bars[b].second, c.Expected[g].Bars[b].second);
      }
    }
    QCustomPlot& plot = PlotOf(*Controls().Bars);
    QStringList legend;
    for (int i = 0; i < plot.legend->itemCount(); ++i) {
      legend << qobject_cast<QCPPlottableLegendItem*>(plot.legend->item(i))->plottable()->name();
    }
    // Both groups stay in the legend for each glycan, even where one has no bars, as treated has
    // none for feature 2.
    EXPECT_EQ(legend, QStringList({"control", "treated"}));
  }
}

// After a sort the row clicked is no longer the feature's place: row 0 is feature 3 here. The
// window has to turn the shown row back into the study's own index, or the bars would be those of
// feature 1.
TEST_F(StudyBars, FollowTheGlycanOfTheSortedRowClicked) {
  ShowHandMadeStudy();
  ClickHeader(StudyMatrixModel::RtApexColumn);  // 8.0 (feature 3) comes first
  ClickRow(0);
  EXPECT_EQ(TitleOf(*Controls().Bars), QStringLiteral("Hex3HexNAc4 (3)"));
  // The index counts from 0, so feature 3 is 2.
  EXPECT_EQ(m_window->ChosenGlycan(), std::optional<std::size_t>(2));
}

using StudyHeat = StudyWindowFixture;

TEST_F(StudyHeat, ScalesEachGlycanToItsOwnRangeAndLabelsRowsAndSamples) {
  ShowHandMadeStudy();
  QCustomPlot& plot = PlotOf(*Controls().HeatMap);
  auto* map = qobject_cast<QCPColorMap*>(plot.plottable(0));
  ASSERT_NE(map, nullptr);
  ASSERT_EQ(map->data()->keySize(), 3);
  ASSERT_EQ(map->data()->valueSize(), 3);
  // Marks a sample without the glycan. Such a cell must stay apart from 0, which means the
  // glycan's smallest area.
  const double none = std::nan("");
  // Top to bottom, the features' order: 9.5 to 100, 10.25 to 300, 60 alone.
  const std::vector<std::vector<double>> rows = {
      {1, 0, (40 - 9.5) / (100 - 9.5)}, {1, 0, none}, {none, none, 1}};
  for (int r = 0; r < 3; ++r) {
    for (int k = 0; k < 3; ++k) {
      SCOPED_TRACE("row " + std::to_string(r) + ", sample " + std::to_string(k));
      const double expected = rows[static_cast<std::size_t>(r)][static_cast<std::size_t>(k)];
      // The colour map counts its values from the bottom up, while the features run from the top
      // down: row 0 is value index 2.
      const double cell = map->data()->cell(k, 2 - r);
      // NaN is unequal even to itself, so an empty cell needs a test of its own and cannot go
      // through the comparison below.
      if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(cell)) << cell;
      } else {
        EXPECT_DOUBLE_EQ(cell, expected);
      }
    }
  }
  // QCPAxisTicker is not a QObject, so qobject_cast cannot be used on it.
  auto* glycans = dynamic_cast<QCPAxisTickerText*>(plot.yAxis->ticker().data());
  auto* samples = dynamic_cast<QCPAxisTickerText*>(plot.xAxis->ticker().data());
  ASSERT_NE(glycans, nullptr);
  ASSERT_NE(samples, nullptr);
  // The ticks are kept by rising coordinate, which on this axis is bottom to top, so the labels
  // read in the reverse of the features' order.
  EXPECT_EQ(glycans->ticks().values(),
            QList<QString>({"Hex3HexNAc4 (3)", "Hex5HexNAc4NeuAc1 (2)", "Hex5HexNAc4 (1)"}));
  EXPECT_EQ(samples->ticks().values(), QList<QString>({"S1", "S2", "S3"}));
}

TEST_F(StudyHeat, ClickOnARowChoosesItsGlycan) {
  ShowHandMadeStudy();
  QCustomPlot& plot = PlotOf(*Controls().HeatMap);
  // coordToPixel() depends on the plot's present layout and axis ranges; the replot brings them up
  // to date before the click is aimed.
  plot.replot();
  // With three rows, the value 1 is the middle one, which is feature 2 whichever way the rows are
  // counted. The plot takes the mouse itself, so its own pixels are used with no viewport between.
  const QPoint feature2(static_cast<int>(plot.xAxis->coordToPixel(2)),
                        static_cast<int>(plot.yAxis->coordToPixel(1)));
  QTest::mouseClick(&plot, Qt::LeftButton, Qt::NoModifier, feature2);
  EXPECT_EQ(m_window->ChosenGlycan(), std::optional<std::size_t>(1));
  EXPECT_EQ(TitleOf(*Controls().Bars), QStringLiteral("Hex5HexNAc4NeuAc1 (2)"));
}

using StudyExport = StudyWindowFixture;

TEST_F(StudyExport, WritesBothTablesAsKestrinReportWritesThem) {
  ShowHandMadeStudy();
  const struct {
    StudyTable Table;
    const char* Name;
    const std::string& Bytes;
  } cases[] = {{StudyTable::Long, "study.csv", StudyTableBytes},
               {StudyTable::Matrix, "matrix.csv", MatrixBytes}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // True means that the export has begun, not that the file is there. The file and the status
    // text are looked at after WaitForWork(), which also ends one export before the next case
    // starts.
    ASSERT_TRUE(m_window->ExportTable(c.Table, PathOf(c.Name)));
    ASSERT_TRUE(WaitForWork());
    EXPECT_EQ(ReadBytes(m_dir.File(c.Name)), c.Bytes);
    EXPECT_EQ(Controls().Status->text(), QStringLiteral("Wrote ") + PathOf(c.Name));
  }
  // A success is told in the status line alone, with no message box.
  EXPECT_EQ(m_platform.Messages, QStringList());
}

TEST_F(StudyExport, ThroughTheMenuSuggestsNamesBesideTheSheet) {
  ShowHandMadeStudy();
  // Set before the action is triggered, because the fake platform answers the file dialog from
  // this list while trigger() is still running.
  m_platform.DialogAnswers = {PathOf("chosen.csv")};
  QAction* matrix = nullptr;
  for (QAction* action : m_window->findChildren<QAction*>()) {
    // The ampersand marks the shortcut letter and is part of the action's text, so it has to be in
    // the text compared.
    if (action->text() == QStringLiteral("Export &matrix...")) matrix = action;
  }
  ASSERT_NE(matrix, nullptr);
  matrix->trigger();
  ASSERT_TRUE(WaitForWork());
  EXPECT_EQ(ReadBytes(m_dir.File("chosen.csv")), MatrixBytes);
  ASSERT_EQ(m_platform.Dialogs.size(), 1u);
  // The suggestion is the sheet's name without its ending, plus "-matrix.csv", in the sheet's own
  // folder: samples.tsv gives samples-matrix.csv. The file is still written to the name the dialog
  // returned.
  EXPECT_EQ(m_platform.Dialogs[0].Request.FileName, PathOf("samples-matrix.csv"));
}

TEST_F(StudyExport, WritesThePicturesInEachFormatAndNamesABadOne) {
  ShowHandMadeStudy();
  for (const auto picture : {StudyWindow::Picture::Bars, StudyWindow::Picture::HeatMap}) {
    for (const char* name : {"picture.png", "picture.svg", "picture.pdf"}) {
      SCOPED_TRACE(name);
      // Both pictures use the same three names. Without the removal, the heat map's size check
      // could pass on a file left by the bars.
      QFile::remove(PathOf(name));
      // Unlike the tables, a picture is complete when the call returns, so the file is checked at
      // once without waiting.
      ASSERT_TRUE(m_window->ExportPicture(picture, PathOf(name)));
      EXPECT_GT(QFileInfo(PathOf(name)).size(), 0);
    }
  }
  const std::string png = ReadBytes(m_dir.File("picture.png"));
  // The first eight bytes of any PNG file. The files left after the loop are those of the heat
  // map, the last picture written.
  EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  EXPECT_EQ(ReadBytes(m_dir.File("picture.pdf")).substr(0, 5), "%PDF-");
  // The format is chosen by the name's ending. One outside the three gives false and a single
  // message that begins with the path.
  EXPECT_FALSE(m_window->ExportPicture(StudyWindow::Picture::Bars, PathOf("picture.gif")));
  EXPECT_EQ(m_platform.Messages,
            QStringList({PathOf("picture.gif") +
                         ": cannot save a picture in this format; the name must end in .png, "
                         ".svg or .pdf"}));
}

TEST_F(StudyExport, BeforeAnyStudyIsAMessage) {
  // Refused at once: no work is started, so there is nothing to wait for, and the last check makes
  // sure that no file was made.
  EXPECT_FALSE(m_window->ExportTable(StudyTable::Matrix, PathOf("matrix.csv")));
  EXPECT_EQ(m_platform.Messages,
            QStringList({"There is no complete study to export: open a sample sheet and let its "
                         "study finish."}));
  EXPECT_FALSE(QFileInfo::exists(PathOf("matrix.csv")));
}

using StudySheet = StudyWindowFixture;

TEST_F(StudySheet, ThatCannotBeReadIsAMessageNamingItsLineAndTheWindowStaysReady) {
  ShowHandMadeStudy();
  WriteBytes(m_dir.File("s1.mzML"), "");
  const struct {
    const char* Name;
    std::string Sheet;
    std::string Reason;
  } cases[] = {
      {"Repeated", "sample\tfile\nS1\ts1.mzML\nS1\ts1.mzML\n",
       ": line 3: the sample \"S1\" is named again (first on line 2)"},
      {"MissingFile", "sample\tfile\tgroup\nS1\ts1.mzML\tcontrol\nS2\tgone.mzML\tcontrol\n",
       ": line 3: the file \"gone.mzML\" of the sample \"S2\" does not exist (looked for as " +
           m_dir.File("gone.mzML") + ")"},
      {"BadHeader", "name\tpath\n",
       ": line 1: the header must be \"sample<TAB>file\" or \"sample<TAB>file<TAB>group\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // One window serves all the cases, so the messages of the case before must go, or the list
    // compared below would hold them too.
    m_platform.Messages.clear();
    const std::string sheet = m_dir.File(std::string(c.Name) + ".tsv");
    WriteBytes(sheet, c.Sheet);
    // False means that the sheet was not taken. The title and the three rows checked below are
    // still those of the hand-made study.
    EXPECT_FALSE(m_window->Open(QString::fromStdString(sheet)));
    EXPECT_EQ(m_platform.Messages, QStringList({QString::fromStdString(sheet + c.Reason)}));
    // Ready for another sheet, the study shown as it was.
    EXPECT_FALSE(m_window->IsRunning());
    EXPECT_TRUE(Controls().Run->isEnabled());
    EXPECT_EQ(Controls().Matrix->model()->rowCount(), 3);
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral("samples.tsv - Kestrin"));
  }
}

TEST_F(StudySheet, WithSettingsAStudyCannotUseIsAMessageBeforeAnyRun) {
  WriteBytes(m_dir.File("s1.mzML"), "");
  WriteBytes(m_dir.File("samples.tsv"), "sample\tfile\nS1\ts1.mzML\n");
  auto* ions = Controls().Settings->Box("ions");
  ASSERT_NE(ions, nullptr);
  // With no ion types the settings cannot make a study, although the sheet itself can be read.
  qobject_cast<QComboBox*>(ions)->setEditText(QString());
  // True although nothing runs: the sheet was read and taken, as the title and the sheet's label
  // show. The settings are refused afterwards, by a message, so the user can mend the box with the
  // sheet still open.
  EXPECT_TRUE(m_window->Open(PathOf("samples.tsv")));
  EXPECT_EQ(m_platform.Messages,
            QStringList({"The box \"Ion types\" is empty: a study names each feature's ion "
                         "types, so give them."}));
  EXPECT_FALSE(m_window->IsRunning());
  EXPECT_EQ(m_window->windowTitle(), QStringLiteral("samples.tsv - Kestrin"));
  EXPECT_EQ(Controls().Sheet->text(), QStringLiteral("samples.tsv: 1 sample"));
}

// The example study of six runs, as the README runs it: the window's study
// on its worker thread against kestrin-report --study's.
const std::filesystem::path Examples = std::filesystem::path(KESTRIN_SOURCE_DIR) / "examples";
// The same text goes into the window's box and onto the program's command line, so that both
// search for the same ions.
const QString ExampleIons = QStringLiteral("[M-H]-,[M-2H]2-,[M-3H]3-");
// For as long as a slow machine may need.
constexpr int StudyTimeout = 300000;

// A window set up with the example form and tables, so that it can run real studies. m_window is
// declared last and so destroyed first, while the platform it points to and the m_form its
// callback reads still exist.
class ExampleStudy : public ::testing::Test {
 protected:
  ExampleStudy() {
    // The mass table is loaded before the form because the callback passed to ReadForm applies it
    // to m_form while the form is being read.
    const GroupMassTable masses = LoadGroupMassTable((Examples / "groupmass.txt").string());
    (void)ReadForm((Examples / "lc-glycans.dat").string(), m_form,
                   [&](int) { ApplyGroupMasses(masses, m_form); });
    StudyWindowContext context;
    context.System = &m_platform;
    // The lambda returns by value, so each call hands out a copy of the form as it is at that
    // moment.
    context.Form = [this] { return m_form; };
    context.FormulaTablePath = (Examples / "groupformula.txt").string();
    // Reads the path from the context, so FormulaTablePath must be set first.
    context.Formulas = LoadGroupFormulaTable(context.FormulaTablePath);
    m_window = std::make_unique<StudyWindow>(std::move(context));
    m_window->show();
    qobject_cast<QComboBox*>(m_window->Controls().Settings->Box("ions"))->setEditText(ExampleIons);
  }

  QString Sheet() const {
    return QString::fromStdString((Examples / "study" / "SAMPLES.tsv").string());
  }
  QString PathOf(const std::string& name) const { return QString::fromStdString(m_dir.File(name)); }

  TempDir m_dir;
  FakePlatform m_platform;
  FormState m_form;
  std::unique_ptr<StudyWindow> m_window;
};

TEST_F(ExampleStudy, CountsItsRunsAndWritesWhatKestrinReportWrites) {
  // Made before Open() so that no signal can be missed, and used again for the exports: each
  // wait() returns at the next WorkFinished.
  QSignalSpy finished(m_window.get(), &StudyWindow::WorkFinished);
  // Keeps the bar's text at each change of its value. Only the last run's text is looked for, so
  // the test does not depend on how often the bar moves in between.
  QStringList progress;
  QObject::connect(m_window->Controls().Progress, &QProgressBar::valueChanged, m_window.get(),
                   [&] { progress << m_window->Controls().Progress->format(); });
  ASSERT_TRUE(m_window->Open(Sheet()));
  EXPECT_TRUE(m_window->IsRunning());
  ASSERT_TRUE(finished.wait(StudyTimeout));
  ASSERT_EQ(m_platform.Messages, QStringList());
  EXPECT_TRUE(progress.contains(QStringLiteral("run 6 of 6"))) << progress.join(u'|').toStdString();
  // Only the end of the text is compared, so the number of glycans found is not fixed here; the
  // next check asks for at least one row.
  EXPECT_TRUE(m_window->Controls().Status->text().endsWith(QStringLiteral(" in 6 samples.")))
      << m_window->Controls().Status->text().toStdString();
  EXPECT_GT(m_window->Matrix().rowCount(), 0);

  QProcess report;
  // The window's ppm is left as the panel starts with it, while the program is given 10. The files
  // can agree only as long as the panel's untouched settings amount to the same search.
  report.start(QStringLiteral(KESTRIN_REPORT_PROGRAM),
               {"--study", Sheet(), "--ppm", "10", "--ions", ExampleIons, "--formulas",
                QString::fromStdString((Examples / "groupformula.txt").string()), "--table",
                QString::fromStdString((Examples / "groupmass.txt").string()), "--study-table",
                PathOf("report-study.csv"), "--matrix", PathOf("report-matrix.csv"),
                QString::fromStdString((Examples / "lc-glycans.dat").string())});
  ASSERT_TRUE(report.waitForFinished(StudyTimeout));
  ASSERT_EQ(report.exitCode(), 0) << report.readAllStandardError().toStdString();
  for (const auto table : {StudyTable::Long, StudyTable::Matrix}) {
    const std::string name = table == StudyTable::Long ? "study.csv" : "matrix.csv";
    SCOPED_TRACE(name);
    ASSERT_TRUE(m_window->ExportTable(table, PathOf(name)));
    ASSERT_TRUE(finished.wait(StudyTimeout));
    const std::string written = ReadBytes(m_dir.File("report-" + name));
    // Without this, two files that are both empty would count as equal.
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(ReadBytes(m_dir.File(name)), written);
  }
}

TEST_F(ExampleStudy, StoppedKeepsTheStudyShownAndTheWindowAnswers) {
  // Gives the window a study to keep, with three rows and known bytes, so that any trace of the
  // stopped one would show.
  m_window->ShowStudy(HandMadeStudy(m_dir.Path()));
  QSignalSpy finished(m_window.get(), &StudyWindow::WorkFinished);
  ASSERT_TRUE(m_window->Open(Sheet()));
  // Clicked with the study just begun and before its end is awaited. Stopping is not immediate:
  // the window is idle again when WorkFinished arrives.
  QTest::mouseClick(m_window->Controls().Stop, Qt::LeftButton);
  ASSERT_TRUE(finished.wait(StudyTimeout));
  EXPECT_EQ(m_window->Controls().Status->text(),
            QStringLiteral("Stopped; nothing of this study is kept."));
  EXPECT_FALSE(m_window->IsRunning());
  EXPECT_TRUE(m_window->Controls().Run->isEnabled());
  EXPECT_EQ(m_window->Matrix().rowCount(), 3);
  // The export shows that the study behind the table was kept whole, not just the rows on screen.
  ASSERT_TRUE(m_window->ExportTable(StudyTable::Matrix, PathOf("matrix.csv")));
  ASSERT_TRUE(finished.wait(StudyTimeout));
  EXPECT_EQ(ReadBytes(m_dir.File("matrix.csv")), MatrixBytes);
}

TEST_F(ExampleStudy, ASheetOpenedWhileOneRunsIsTheStudyShown) {
  const std::string examples = (Examples / "study").string();
  // The sheet lies in the temporary folder but the runs do not, so it names them by full paths.
  WriteBytes(m_dir.File("two.tsv"), "sample\tfile\tgroup\nA\t" + examples +
                                        "/control1.mzML\tcontrol\nB\t" + examples +
                                        "/case1.mzML\tcase\n");
  QSignalSpy finished(m_window.get(), &StudyWindow::WorkFinished);
  ASSERT_TRUE(m_window->Open(Sheet()));
  // Opened while the first study is still running. The call is accepted, and the newer sheet takes
  // the older one's place.
  ASSERT_TRUE(m_window->Open(PathOf("two.tsv")));
  ASSERT_TRUE(finished.wait(StudyTimeout));
  // The study given up sends no WorkFinished of its own; the one signal belongs to the second
  // sheet.
  EXPECT_EQ(finished.size(), 1);
  EXPECT_EQ(m_platform.Messages, QStringList());
  EXPECT_EQ(m_window->windowTitle(), QStringLiteral("two.tsv - Kestrin"));
  EXPECT_TRUE(m_window->Controls().Status->text().endsWith(QStringLiteral(" in 2 samples.")))
      << m_window->Controls().Status->text().toStdString();
  // Makes sure that there are at least two sample columns before the header of the second is read.
  ASSERT_GT(m_window->Matrix().columnCount(), StudyMatrixModel::FirstSampleColumn + 1);
  EXPECT_EQ(m_window->Matrix().headerData(StudyMatrixModel::FirstSampleColumn + 1, Qt::Horizontal),
            QStringLiteral("B"));
}

TEST_F(ExampleStudy, RunsEachRunWithTheSettingsShown) {
  QSignalSpy finished(m_window.get(), &StudyWindow::WorkFinished);
  ASSERT_TRUE(m_window->Open(Sheet()));
  // The test needs the sheet taken, not its results, so the study is stopped and its end awaited
  // before the settings are changed.
  m_window->Stop();
  ASSERT_TRUE(finished.wait(StudyTimeout));
  SettingsPanel& panel = *m_window->Controls().Settings;
  qobject_cast<QLineEdit*>(panel.Box("ppm"))->setText(QStringLiteral("5"));
  qobject_cast<QLineEdit*>(panel.Box("min-score"))->setText(QStringLiteral("0.5"));
  qobject_cast<QCheckBox*>(panel.Box("recalibrate"))->setChecked(true);
  // A study scores its features whatever the box says.
  qobject_cast<QCheckBox*>(panel.Box("isotopes"))->setChecked(false);
  QString problem;
  // Builds what a run would be given from the sheet and the panel as they stand, without starting
  // one. If the settings cannot be used, the result is empty and problem says why.
  const std::optional<StudyRequest> request = m_window->Request(problem);
  ASSERT_TRUE(request) << problem.toStdString();
  EXPECT_EQ(request->Sheet.Samples.size(), 6u);
  EXPECT_EQ(request->Settings.Recalibrate, MassRecalibration::On);
  EXPECT_EQ(request->Settings.MinScore, 0.5);
  // The number typed as text in the ppm box arrives as the search's target tolerance.
  EXPECT_EQ(request->Settings.Request.Search.TargetTolerance.Ppm, std::optional<double>(5));
  EXPECT_TRUE(request->Settings.Request.Search.Isotopes.has_value());
  // The text of the ions box is split at its commas, in the order typed.
  EXPECT_EQ(request->IonTexts, std::vector<std::string>({"[M-H]-", "[M-2H]2-", "[M-3H]3-"}));
  // The names come from the example form, which has six groups, unlike the three of the hand-made
  // study.
  EXPECT_EQ(request->GroupNames,
            std::vector<std::string>({"Hex", "HexNAc", "dHex", "NeuAc", "NeuGc", "H2O"}));
}

using StudyFromForm1 = Form1Fixture;

TEST_F(StudyFromForm1, TheMenusOpenStudyOpensTheWindowAndAsksForASheet) {
  Start();
  QAction* open = m_form->findChild<QAction*>(QStringLiteral("OpenStudy"));
  ASSERT_NE(open, nullptr);
  EXPECT_TRUE(m_form->actions().contains(open));
  // With this policy Qt builds the right-click menu from the widget's own actions, which is why
  // the action must be among them as well as exist.
  EXPECT_EQ(m_form->contextMenuPolicy(), Qt::ActionsContextMenu);
  open->trigger();
  ASSERT_NE(m_form->OpenStudyWindow(), nullptr);
  EXPECT_TRUE(m_form->OpenStudyWindow()->isVisible());
  // The window is shown and a file is asked for by the one trigger. Save is false because the
  // dialog is for opening.
  ASSERT_EQ(m_platform.Dialogs.size(), 1u);
  EXPECT_FALSE(m_platform.Dialogs[0].Save);
  EXPECT_EQ(m_platform.Dialogs[0].Request.Filter,
            QStringLiteral("Sample sheets (*.tsv *.txt)|*.tsv;*.txt|All files (*)|*"));
}

// As main() opens the window for "kestrin --study SHEET [options] FORM":
// Form1 reads the form and the tables, and the study window runs the
// sheet's study with the options as its settings.
TEST_F(StudyFromForm1, TheCommandLinesStudyRunsWithItsSettings) {
  const auto example = [](const char* name) {
    return QString::fromStdString((Examples / name).string());
  };
  WindowArguments parsed;
  // nullopt means that the arguments were understood. The form's file stands last, after the
  // options, as on the real command line.
  ASSERT_EQ(ParseWindowArguments({"--study", example("study/SAMPLES.tsv"), "--ppm", "10", "--ions",
                                  ExampleIons, "--formulas", example("groupformula.txt"), "--table",
                                  example("groupmass.txt"), example("lc-glycans.dat")},
                                 parsed),
            std::nullopt);
  // Made here and not by the fixture's Start(), because this form has to start with the parsed
  // arguments.
  m_form = std::make_unique<Form1>(m_platform);
  m_form->Start(parsed);
  StudyWindow* window = m_form->OpenStudyWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->windowTitle(), QStringLiteral("SAMPLES.tsv - Kestrin"));
  EXPECT_EQ(qobject_cast<QComboBox*>(window->Controls().Settings->Box("ions"))->currentText(),
            ExampleIons);
  // Start() returns with the study still running. This is checked before the spy is made, because
  // the window, and so its signal, cannot be reached any earlier.
  ASSERT_TRUE(window->IsRunning());
  QSignalSpy finished(window, &StudyWindow::WorkFinished);
  ASSERT_TRUE(finished.wait(StudyTimeout));
  // The one message is Form1's own hint about the mass table; the study adds none.
  EXPECT_EQ(m_platform.Messages,
            QStringList({"You can edit the file groupmass.txt to automate mass entry"}));
  EXPECT_TRUE(window->Controls().Status->text().endsWith(QStringLiteral(" in 6 samples.")))
      << window->Controls().Status->text().toStdString();
}

using StudyScreenshot = ExampleStudy;

const QString ScreenshotFolder = QStringLiteral(KESTRIN_SCREENSHOT_DIR);

// The example study with the glycan the cases hold twice as much of
// chosen, at a device pixel ratio of 1, and of 2 as on a high-density
// screen: every widget painted afresh at twice the pixels, the plots' own
// buffers too.
TEST_F(StudyScreenshot, OfTheExampleStudy) {
  QSignalSpy finished(m_window.get(), &StudyWindow::WorkFinished);
  ASSERT_TRUE(m_window->Open(Sheet()));
  ASSERT_TRUE(finished.wait(StudyTimeout));
  QTableView& matrix = *m_window->Controls().Matrix;
  // The row is looked for by its composition in the table as shown, so the test does not depend on
  // the feature's number or on the sort.
  int row = 0;
  while (row < matrix.model()->rowCount() &&
         matrix.model()->index(row, StudyMatrixModel::CompositionColumn).data().toString() !=
             QStringLiteral("Hex5HexNAc4NeuAc1H2O1")) {
    ++row;
  }
  // Stops here if the search ran past the last row, where there would be no cell to click.
  ASSERT_LT(row, matrix.model()->rowCount());
  QTest::mouseClick(matrix.viewport(), Qt::LeftButton, Qt::NoModifier,
                    matrix.visualRect(matrix.model()->index(row, 0)).center());

  // The plots' replots queued by the layout done.
  QCoreApplication::processEvents();
  ASSERT_TRUE(QDir().mkpath(ScreenshotFolder));
  const QPixmap picture = m_window->grab();
  // grab() makes a pixmap at the screen's own pixel ratio; its size is divided by that ratio
  // before it is compared with the window's.
  EXPECT_EQ(picture.deviceIndependentSize().toSize(), m_window->size());
  EXPECT_TRUE(picture.save(ScreenshotFolder + QStringLiteral("/Study.png"), "PNG"));

  const QList<QCustomPlot*> plots = m_window->findChildren<QCustomPlot*>();
  // The bars and the heat map. A plot missed here would be painted from a buffer of the old
  // resolution and look blurred in the larger picture.
  ASSERT_EQ(plots.size(), 2);
  for (QCustomPlot* plot : plots) {
    plot->setBufferDevicePixelRatio(2);
    plot->replot();
  }
  // Twice the pixels with a ratio of 2 leaves the logical size equal to the window's, so render()
  // fills the pixmap exactly: a window 1000 wide would give 2000 pixels.
  QPixmap sharp(m_window->size() * 2);
  sharp.setDevicePixelRatio(2);
  // A new pixmap's contents are undefined until it is filled.
  sharp.fill(Qt::white);
  m_window->render(&sharp);
  EXPECT_EQ(sharp.size(), m_window->size() * 2);
  EXPECT_TRUE(sharp.save(ScreenshotFolder + QStringLiteral("/Study@2x.png"), "PNG"));
}

}  // namespace
}  // namespace kestrin::testing
