// The spectrum plot: its labels, zoom, envelopes and pictures, looked at
// through the QCustomPlot inside it.
#include "ui/SpectrumPlot.h"

#include <gtest/gtest.h>
#include <qcustomplot.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "support/TempDir.h"

// Names QStrings in gtest's messages by their text.
static void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace kestrin::testing {
namespace {

// Ten labelled peaks 2 m/z apart and of nearly the same height, far too
// close to label at full view, given in no order of height; and one alone
// at 1800.
const std::vector<PlotLabel> ClusterLabels = {
    {1000, 872, QStringLiteral("Hex3HexNAc4 [M+Na]+")},
    {1002, 884, QStringLiteral("Hex4HexNAc4 [M+Na]+")},
    {1004, 866, QStringLiteral("Hex5HexNAc4 [M+Na]+")},
    {1006, 890, QStringLiteral("Hex6HexNAc4 [M+Na]+")},
    {1008, 878, QStringLiteral("Hex7HexNAc4 [M+Na]+")},
    {1010, 900, QStringLiteral("Hex8HexNAc4 [M+Na]+")},
    {1012, 869, QStringLiteral("Hex9HexNAc4 [M+Na]+")},
    {1014, 881, QStringLiteral("Hex3HexNAc5 [M+Na]+")},
    {1016, 893, QStringLiteral("Hex4HexNAc5 [M+Na]+")},
    {1018, 875, QStringLiteral("Hex5HexNAc5 [M+Na]+")},
    {1800, 500, QStringLiteral("Hex9HexNAc2 [M+Na]+")},
};
// The labelled peaks, a small one at 1150 and one at 1400.
std::vector<PlotPeak> ClusterSpectrum() {
  std::vector<PlotPeak> peaks = {{1150, 20}, {1400, 90}};
  for (const PlotLabel& label : ClusterLabels) peaks.push_back({label.Mz, label.Intensity});
  return peaks;
}
// 1000 - 2 % of 800 to 1800 + 2 % of 800.
constexpr std::pair<double, double> ClusterFullRange = {984, 1816};

QCustomPlot& Canvas(SpectrumPlot& plot) {
  auto* canvas = plot.findChild<QCustomPlot*>();
  if (canvas == nullptr) throw std::logic_error("the plot has no QCustomPlot");
  return *canvas;
}

QRect LabelRect(const QCPItemText& item) {
  return QRectF(item.topLeft->pixelPosition(), item.bottomRight->pixelPosition()).toAlignedRect();
}

std::vector<const QCPItemText*> DrawnLabels(QCustomPlot& canvas) {
  std::vector<const QCPItemText*> drawn;
  for (int i = 0; i < canvas.itemCount(); ++i) {
    const auto* text = qobject_cast<QCPItemText*>(canvas.item(i));
    if (text != nullptr && text->visible()) drawn.push_back(text);
  }
  return drawn;
}

std::vector<std::pair<double, double>> Points(const QCPGraph& graph) {
  std::vector<std::pair<double, double>> points;
  for (auto p = graph.data()->constBegin(); p != graph.data()->constEnd(); ++p) {
    points.emplace_back(p->key, p->value);
  }
  return points;
}

// Every label drawn stands just above its stick and spans it, lies inside
// the plot and meets no other; and they are the ones VisibleLabels() names.
void ExpectLabelsApartAndInside(SpectrumPlot& plot, const std::vector<PlotLabel>& labels) {
  QCustomPlot& canvas = Canvas(plot);
  const std::vector<const QCPItemText*> drawn = DrawnLabels(canvas);
  QStringList texts;
  for (std::size_t i = 0; i < drawn.size(); ++i) {
    texts.push_back(drawn[i]->text());
    const QRect rect = LabelRect(*drawn[i]);
    EXPECT_TRUE(canvas.axisRect()->rect().contains(rect)) << drawn[i]->text().toStdString();
    const auto peak = std::find_if(labels.begin(), labels.end(), [&](const PlotLabel& label) {
      return label.Text == drawn[i]->text();
    });
    if (peak == labels.end()) {
      ADD_FAILURE() << "a label no peak has: " << drawn[i]->text().toStdString();
      continue;
    }
    const double x = canvas.xAxis->coordToPixel(peak->Mz);
    const double top = canvas.yAxis->coordToPixel(peak->Intensity);
    EXPECT_LE(rect.left(), x) << peak->Mz;
    EXPECT_GE(rect.left() + rect.width(), x) << peak->Mz;
    EXPECT_LT(rect.bottom(), top) << peak->Mz;
    EXPECT_GT(rect.bottom(), top - 6) << peak->Mz;
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_FALSE(rect.intersects(LabelRect(*drawn[j])))
          << drawn[i]->text().toStdString() << " meets " << drawn[j]->text().toStdString();
    }
    // No stick runs into the label.
    for (int g = 0; g < canvas.graphCount(); ++g) {
      for (const auto& [mz, intensity] : Points(*canvas.graph(g))) {
        const QPointF top(canvas.xAxis->coordToPixel(mz), canvas.yAxis->coordToPixel(intensity));
        if (top.x() >= rect.left() && top.x() <= rect.right()) {
          EXPECT_GT(top.y(), rect.bottom()) << drawn[i]->text().toStdString() << " hides " << mz;
        }
      }
    }
  }
  QStringList visible = plot.VisibleLabels();
  texts.sort();
  visible.sort();
  EXPECT_EQ(texts, visible);
}

std::optional<QString> TallestLabelIn(const std::vector<PlotLabel>& labels, double low,
                                      double high) {
  const PlotLabel* tallest = nullptr;
  for (const PlotLabel& label : labels) {
    if (label.Mz < low || label.Mz > high) continue;
    if (tallest == nullptr || label.Intensity > tallest->Intensity) tallest = &label;
  }
  if (tallest == nullptr) return std::nullopt;
  return tallest->Text;
}

QCPGraph* GraphNamed(QCustomPlot& canvas, const QString& name) {
  for (int i = 0; i < canvas.graphCount(); ++i) {
    if (canvas.graph(i)->name() == name) return canvas.graph(i);
  }
  throw std::logic_error("no graph " + name.toStdString());
}

// The graphs besides the spectrum that hold a point at `mz`.
std::vector<QCPGraph*> GraphsAt(QCustomPlot& canvas, double mz) {
  std::vector<QCPGraph*> graphs;
  for (int i = 0; i < canvas.graphCount(); ++i) {
    QCPGraph* graph = canvas.graph(i);
    if (graph->name() == u"peak") continue;
    const auto points = Points(*graph);
    if (std::any_of(points.begin(), points.end(), [&](const auto& p) { return p.first == mz; })) {
      graphs.push_back(graph);
    }
  }
  return graphs;
}

void ExpectRange(std::pair<double, double> actual, std::pair<double, double> expected) {
  EXPECT_DOUBLE_EQ(actual.first, expected.first);
  EXPECT_DOUBLE_EQ(actual.second, expected.second);
}

class PlotFixture : public ::testing::Test {
 protected:
  PlotFixture() {
    m_plot.resize(800, 500);
    m_plot.show();
  }
  void ShowCluster() {
    m_plot.SetSpectrum(ClusterSpectrum(), false);
    m_plot.SetAnnotations(ClusterLabels, {});
  }
  QCustomPlot& Canvas() { return testing::Canvas(m_plot); }
  QCPRange IntensityRange() { return Canvas().yAxis->range(); }
  QPoint PixelAt(double mz) {
    return QPoint(qRound(Canvas().xAxis->coordToPixel(mz)), Canvas().axisRect()->center().y());
  }

  SpectrumPlot m_plot;
};

using Labels = PlotFixture;

TEST_F(Labels, AtFullViewOnlyTheTallestOfACrowdIsLabelled) {
  ShowCluster();
  EXPECT_EQ(m_plot.VisibleLabels(), (QStringList{QStringLiteral("Hex8HexNAc4 [M+Na]+"),
                                                 QStringLiteral("Hex9HexNAc2 [M+Na]+")}));
  ExpectLabelsApartAndInside(m_plot, ClusterLabels);
}

// A lower peak's label over a taller neighbour's stick would hide it: it
// waits until the sticks are apart, and then stands above its own.
TEST_F(Labels, ALabelOverATallerStickWaitsUntilTheyAreApart) {
  const std::vector<PlotLabel> labels = {{1001, 300, QStringLiteral("Hex3HexNAc2 [M+Na]+")},
                                         {1000, 900, QStringLiteral("Hex5HexNAc2 [M+Na]+")}};
  m_plot.SetSpectrum({{1000, 900}, {1001, 300}, {1800, 100}}, false);
  m_plot.SetAnnotations(labels, {});
  EXPECT_EQ(m_plot.VisibleLabels(), QStringList{QStringLiteral("Hex5HexNAc2 [M+Na]+")});
  ExpectLabelsApartAndInside(m_plot, labels);
  m_plot.ZoomTo(999.5, 1003);
  EXPECT_EQ(m_plot.VisibleLabels(), (QStringList{QStringLiteral("Hex5HexNAc2 [M+Na]+"),
                                                 QStringLiteral("Hex3HexNAc2 [M+Na]+")}));
  ExpectLabelsApartAndInside(m_plot, labels);
}

TEST_F(Labels, EachHiddenLabelAppearsWhenZoomedInOnItsPeak) {
  ShowCluster();
  for (const PlotLabel& label : ClusterLabels) {
    m_plot.ZoomTo(label.Mz - 1, label.Mz + 1);
    EXPECT_EQ(m_plot.VisibleLabels(), QStringList{label.Text}) << label.Mz;
    ExpectLabelsApartAndInside(m_plot, ClusterLabels);
  }
}

TEST_F(Labels, PartWayInMoreAppearApartAndTheTallestAlwaysAmongThem) {
  ShowCluster();
  const std::pair<double, double> zooms[] = {{984, 1816}, {995, 1023}, {1003, 1013}, {990, 1200}};
  for (const auto& [low, high] : zooms) {
    m_plot.ZoomTo(low, high);
    ExpectLabelsApartAndInside(m_plot, ClusterLabels);
    const std::optional<QString> tallest = TallestLabelIn(ClusterLabels, low, high);
    ASSERT_TRUE(tallest.has_value());
    EXPECT_TRUE(m_plot.VisibleLabels().contains(*tallest)) << low << " to " << high;
  }
  m_plot.ZoomTo(995, 1023);
  EXPECT_GT(m_plot.VisibleLabels().size(), 1) << "the crowd is no longer hidden behind one";
}

TEST_F(Labels, AreCountedAgainWhenThePlotIsResized) {
  ShowCluster();
  m_plot.ZoomTo(995, 1023);
  m_plot.resize(1600, 500);
  QApplication::processEvents();
  const qsizetype wide = m_plot.VisibleLabels().size();
  ExpectLabelsApartAndInside(m_plot, ClusterLabels);
  m_plot.resize(450, 500);
  QApplication::processEvents();
  const qsizetype narrow = m_plot.VisibleLabels().size();
  ExpectLabelsApartAndInside(m_plot, ClusterLabels);
  EXPECT_LT(narrow, wide);
  EXPECT_TRUE(m_plot.VisibleLabels().contains(QStringLiteral("Hex8HexNAc4 [M+Na]+")));
}

TEST_F(Labels, ALabelAtTheEdgeMovesInsideRatherThanBeCutOff) {
  ShowCluster();
  // 1800 stands at the right edge: half its label would lie outside.
  m_plot.ZoomTo(1700, 1800.05);
  EXPECT_EQ(m_plot.VisibleLabels(), QStringList{QStringLiteral("Hex9HexNAc2 [M+Na]+")});
  ExpectLabelsApartAndInside(m_plot, ClusterLabels);
}

// A label whose box a taller neighbour's stick would run into stays
// hidden; zoomed in, there is room above the neighbour for it.
TEST_F(Labels, NoLabelHidesAStick) {
  const std::vector<PlotLabel> labels = {{1000, 300, QStringLiteral("Hex3HexNAc2 [M+Na]+")}};
  m_plot.SetSpectrum({{1000, 300}, {1001.5, 900}, {1400, 100}}, false);
  m_plot.SetAnnotations(labels, {});
  EXPECT_EQ(m_plot.VisibleLabels(), QStringList());
  m_plot.ZoomTo(995, 1005);
  EXPECT_EQ(m_plot.VisibleLabels(), QStringList{labels.front().Text});
  const QRect box = LabelRect(*DrawnLabels(Canvas()).front());
  const double neighbour = Canvas().xAxis->coordToPixel(1001.5);
  EXPECT_TRUE(neighbour < box.left() || neighbour > box.right()) << "a stick behind the label";
}

TEST_F(Labels, ReplacedAnnotationsLeaveNoOldLabelBehind) {
  ShowCluster();
  m_plot.SetAnnotations({{1400, 90, QStringLiteral("Hex5HexNAc2 [M+Na]+")}}, {});
  EXPECT_EQ(m_plot.VisibleLabels(), QStringList{QStringLiteral("Hex5HexNAc2 [M+Na]+")});
  EXPECT_EQ(DrawnLabels(Canvas()).size(), 1u);
  ExpectRange(m_plot.MzRange(), ClusterFullRange);
}

using Zoom = PlotFixture;

TEST_F(Zoom, ZoomToHoldsTheRangeWithinEverythingShown) {
  ShowCluster();
  struct Case {
    double Low, High;
    std::pair<double, double> Shown;
  };
  const Case cases[] = {
      {1100, 1200, {1100, 1200}},         {1200, 1100, {1100, 1200}},  // either order
      {0, 5000, ClusterFullRange},                                     // wider than everything
      {1790, 1850, {1756, 1816}},                                      // moved back inside, as wide
      {950, 1000, {984, 1034}},                                        // at the other end
      {1500, 1500, {1499.995, 1500.005}},                              // 0.01 m/z at the least
  };
  for (const Case& c : cases) {
    m_plot.ZoomTo(c.Low, c.High);
    ExpectRange(m_plot.MzRange(), c.Shown);
    m_plot.ShowAll();
    ExpectRange(m_plot.MzRange(), ClusterFullRange);
  }
}

TEST_F(Zoom, TellsOfEachNewRange) {
  ShowCluster();
  QSignalSpy changes(&m_plot, &SpectrumPlot::MzRangeChanged);
  m_plot.ZoomTo(1100, 1200);
  m_plot.ZoomTo(1100, 1200);
  m_plot.ShowAll();
  ASSERT_EQ(changes.size(), 2);
  EXPECT_EQ(changes[0], (QVariantList{1100.0, 1200.0}));
  EXPECT_EQ(changes[1], (QVariantList{984.0, 1816.0}));
}

TEST_F(Zoom, TheIntensityAxisFollowsThePeaksInView) {
  ShowCluster();
  // From 0 to the highest peak in view and some room above it for its label.
  const std::pair<double, double> views[] = {{984, 1816}, {1100, 1200}, {1390, 1410}};
  const double highest[] = {900, 20, 90};
  for (std::size_t i = 0; i < std::size(views); ++i) {
    m_plot.ZoomTo(views[i].first, views[i].second);
    EXPECT_EQ(IntensityRange().lower, 0) << i;
    EXPECT_GT(IntensityRange().upper, highest[i] * 1.02) << i;
    EXPECT_LT(IntensityRange().upper, highest[i] * 1.5) << i;
  }
}

TEST_F(Zoom, TheWheelZoomsTheMzAxisAlone) {
  ShowCluster();
  const QCPRange intensity = IntensityRange();
  // At the tallest peak, which stays in view, so the intensity axis stays.
  const QPointF at = PixelAt(1010);
  QWheelEvent forward(at, Canvas().mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Canvas(), &forward);
  const auto [low, high] = m_plot.MzRange();
  EXPECT_GT(low, ClusterFullRange.first);
  EXPECT_LT(high, ClusterFullRange.second);
  EXPECT_LT(low, 1010);
  EXPECT_GT(high, 1010);
  EXPECT_EQ(IntensityRange(), intensity);

  QWheelEvent back(at, Canvas().mapToGlobal(at), QPoint(), QPoint(0, -1200), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(&Canvas(), &back);
  ExpectRange(m_plot.MzRange(), ClusterFullRange);
}

// As the README says: a drag zooms to the box's m/z, the intensity
// following; a click alone changes nothing.
TEST_F(Zoom, ADragZoomsToTheMzOfItsBox) {
  ShowCluster();
  m_plot.ZoomTo(1100, 1200);
  const QPoint from = PixelAt(1150);
  const QPoint to = PixelAt(1175) + QPoint(0, 60);
  QTest::mouseClick(&Canvas(), Qt::LeftButton, Qt::NoModifier, from);
  ExpectRange(m_plot.MzRange(), {1100, 1200});
  QTest::mousePress(&Canvas(), Qt::LeftButton, Qt::NoModifier, from);
  QTest::mouseMove(&Canvas(), to);
  QTest::mouseRelease(&Canvas(), Qt::LeftButton, Qt::NoModifier, to);
  const auto [low, high] = m_plot.MzRange();
  // Pixels round: within a pixel's m/z of the box's ends.
  const double pixel = 100.0 / Canvas().axisRect()->width();
  EXPECT_NEAR(low, 1150, 2 * pixel);
  EXPECT_NEAR(high, 1175, 2 * pixel);
}

TEST_F(Zoom, ADoubleClickShowsEverythingAgain) {
  ShowCluster();
  const QCPRange fullIntensity = IntensityRange();
  m_plot.ZoomTo(1100, 1200);
  QTest::mouseDClick(&Canvas(), Qt::LeftButton, Qt::NoModifier, PixelAt(1150));
  ExpectRange(m_plot.MzRange(), ClusterFullRange);
  EXPECT_EQ(IntensityRange(), fullIntensity);
}

using Drawing = PlotFixture;

TEST_F(Drawing, CentroidsAsSticksProfileDataAsALine) {
  // In no order of m/z.
  const std::vector<PlotPeak> peaks = {{1000.01, 80}, {1000.02, 15}, {1000, 10}};
  for (const bool profile : {false, true}) {
    m_plot.SetSpectrum(peaks, profile);
    const QCPGraph* spectrum = GraphNamed(Canvas(), QStringLiteral("peak"));
    EXPECT_EQ(spectrum->lineStyle(), profile ? QCPGraph::lsLine : QCPGraph::lsImpulse);
    EXPECT_EQ(Points(*spectrum),
              (std::vector<std::pair<double, double>>{{1000, 10}, {1000.01, 80}, {1000.02, 15}}));
    EXPECT_EQ(Canvas().xAxis->label(), QStringLiteral("m/z"));
    EXPECT_EQ(Canvas().yAxis->label(), QStringLiteral("Intensity"));
  }
}

using Envelopes = PlotFixture;

TEST_F(Envelopes, TheMirroredEnvelopeIsScaledToTheObservedMonoisotopicPeak) {
  struct Case {
    const char* What;
    std::vector<PlotPeak> Spectrum;
    std::vector<PlotPeak> Predicted;
    std::vector<std::pair<double, double>> Drawn;
  };
  const Case cases[] = {
      {"at the same m/z",
       {{1000, 500}, {1001, 260}, {1002, 90}},
       {{1001, 0.35}, {1000, 0.5}, {1002, 0.15}},
       {{1000, -500}, {1001, -350}, {1002, -150}}},
      // Within a quarter of the spacing (0.125), not the taller M+1.
      {"nearby, charge 2",
       {{1000.1, 400}, {1000.5, 900}, {1001, 300}},
       {{1000, 0.4}, {1000.5, 0.4}, {1001, 0.2}},
       {{1000, -400}, {1000.5, -400}, {1001, -200}}},
      // None within 0.125 of 1000: the tallest predicted as tall as the
      // spectrum's highest.
      {"not observed",
       {{1000.5, 300}, {1200, 1000}},
       {{1000, 0.2}, {1000.5, 0.5}},
       {{1000, -400}, {1000.5, -1000}}},
      {"none predicted", {{1000, 500}}, {}, {}},
  };
  for (const Case& c : cases) {
    m_plot.SetSpectrum(c.Spectrum, false);
    m_plot.SetMirroredEnvelope(c.Predicted);
    const auto drawn = Points(*GraphNamed(Canvas(), QStringLiteral("predicted envelope")));
    ASSERT_EQ(drawn.size(), c.Drawn.size()) << c.What;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
      EXPECT_DOUBLE_EQ(drawn[i].first, c.Drawn[i].first) << c.What;
      EXPECT_DOUBLE_EQ(drawn[i].second, c.Drawn[i].second) << c.What;
    }
  }
}

TEST_F(Envelopes, TheMirroredEnvelopeFollowsANewSpectrumAndWidensTheView) {
  m_plot.SetSpectrum({{1000, 500}, {1001, 260}}, false);
  m_plot.SetMirroredEnvelope({{1000, 0.5}, {1001, 0.35}, {1002, 0.15}});
  // Everything: 1000 to 1002, and 0.5 m/z beside a range that narrow.
  ExpectRange(m_plot.MzRange(), {999.5, 1002.5});
  EXPECT_LT(IntensityRange().lower, -500);
  m_plot.SetSpectrum({{1000, 100}, {1001, 60}}, false);
  const auto drawn = Points(*GraphNamed(Canvas(), QStringLiteral("predicted envelope")));
  ASSERT_EQ(drawn.size(), 3u);
  EXPECT_DOUBLE_EQ(drawn[0].second, -100);
  EXPECT_DOUBLE_EQ(drawn[2].second, -30);
  EXPECT_LT(IntensityRange().lower, -100);
  EXPECT_GT(IntensityRange().lower, -200);
}

TEST_F(Envelopes, IsotopePeaksTakeTheColourOfTheirMonoisotopicPeak) {
  m_plot.SetSpectrum({{1000, 800}, {1001, 500}, {1002, 200}, {1050, 300}, {1100, 600}, {1101, 400}},
                     false);
  m_plot.SetAnnotations({{1000, 800, QStringLiteral("Hex5HexNAc4 [M+Na]+")},
                         {1100, 600, QStringLiteral("Hex6HexNAc4 [M+Na]+")}},
                        {{1001, 500, 1000}, {1002, 200, 1000}, {1101, 400, 1100}});
  const auto sticksAt = [&](double mz) -> QCPGraph* {
    for (QCPGraph* graph : GraphsAt(Canvas(), mz)) {
      if (graph->lineStyle() == QCPGraph::lsImpulse) return graph;
    }
    return nullptr;
  };
  const auto markedAt = [&](double mz) {
    const auto graphs = GraphsAt(Canvas(), mz);
    return std::any_of(graphs.begin(), graphs.end(), [](QCPGraph* graph) {
      return graph->scatterStyle().shape() != QCPScatterStyle::ssNone;
    });
  };
  for (const double mz : {1000.0, 1001.0, 1002.0, 1100.0, 1101.0}) {
    ASSERT_NE(sticksAt(mz), nullptr) << mz;
  }
  EXPECT_EQ(sticksAt(1001)->pen().color(), sticksAt(1000)->pen().color());
  EXPECT_EQ(sticksAt(1002)->pen().color(), sticksAt(1000)->pen().color());
  EXPECT_EQ(sticksAt(1101)->pen().color(), sticksAt(1100)->pen().color());
  EXPECT_NE(sticksAt(1100)->pen().color(), sticksAt(1000)->pen().color());
  const QColor unannotated = GraphNamed(Canvas(), QStringLiteral("peak"))->pen().color();
  EXPECT_NE(sticksAt(1000)->pen().color(), unannotated);
  EXPECT_EQ(sticksAt(1050), nullptr) << "an unannotated peak is drawn with the spectrum alone";
  EXPECT_TRUE(markedAt(1001));
  EXPECT_TRUE(markedAt(1002));
  EXPECT_TRUE(markedAt(1101));
  EXPECT_FALSE(markedAt(1000));
  EXPECT_FALSE(markedAt(1050));
}

// Each kind of stick drawn is named once, above the plot.
TEST_F(Envelopes, TheLegendNamesWhatIsDrawn) {
  m_plot.SetSpectrum({{1000, 800}, {1001, 500}, {1050, 300}}, false);
  EXPECT_EQ(m_plot.LegendEntries(), QStringList{"peak"});
  m_plot.SetAnnotations({{1000, 800, QStringLiteral("Hex5HexNAc4 [M+Na]+")}}, {{1001, 500, 1000}});
  m_plot.SetMirroredEnvelope({{1000, 0.6}, {1001, 0.3}});
  EXPECT_EQ(m_plot.LegendEntries(),
            QStringList({"peak", "annotated peak", "isotope peak", "predicted envelope"}));
  const QRect legend = Canvas().legend->outerRect();
  EXPECT_LE(legend.bottom(), Canvas().axisRect()->outerRect().top()) << "the legend hides no peak";
}

// The mirrored envelope is told apart from every observed one by colour.
TEST_F(Envelopes, PredictedAndObservedEnvelopesHaveDistinctColours) {
  std::vector<PlotPeak> peaks;
  std::vector<PlotLabel> labels;
  for (int i = 0; i < 5; ++i) {
    peaks.push_back({1000.0 + 100 * i, 500});
    labels.push_back({1000.0 + 100 * i, 500, QStringLiteral("X%1").arg(i)});
  }
  m_plot.SetSpectrum(peaks, false);
  m_plot.SetAnnotations(labels, {});
  m_plot.SetMirroredEnvelope({{1000, 1}});
  const QColor predicted =
      GraphNamed(Canvas(), QStringLiteral("predicted envelope"))->pen().color();
  for (const PlotLabel& label : labels) {
    for (QCPGraph* graph : GraphsAt(Canvas(), label.Mz)) {
      if (graph->name() == u"predicted envelope") continue;
      const QColor observed = graph->pen().color();
      // Apart in RGB by more than the palette's orange and vermilion are.
      const double apart =
          std::hypot(observed.red() - predicted.red(), observed.green() - predicted.green(),
                     observed.blue() - predicted.blue());
      EXPECT_GT(apart, 100) << label.Mz << " " << observed.name().toStdString();
    }
  }
}

using Export = PlotFixture;

bool IsPng(const QByteArray& bytes, QSize size) {
  return bytes.startsWith("\x89PNG\r\n\x1a\n") && QImage::fromData(bytes, "PNG").size() == size;
}

bool IsSvgWithLabel(const QByteArray& bytes) {
  QXmlStreamReader xml(bytes);
  bool svgRoot = false;
  bool label = false;
  while (!xml.atEnd()) {
    xml.readNext();
    if (xml.isStartElement() && xml.name() == u"svg") svgRoot = true;
    if (xml.isCharacters() && xml.text().contains(u"Hex8HexNAc4 [M+Na]+")) label = true;
  }
  return !xml.hasError() && svgRoot && label;
}

TEST_F(Export, WritesEachFormatByItsExtension) {
  ShowCluster();
  TempDir dir;
  // At the screen's device pixel ratio: 1 here, unless QT_SCALE_FACTOR says otherwise.
  const QSize size = Canvas().size() * m_plot.devicePixelRatioF();
  struct Case {
    const char* Name;
    std::function<bool(const QByteArray&)> Valid;
  };
  const Case cases[] = {
      {"plot.png", [&](const QByteArray& b) { return IsPng(b, size); }},
      {"plot.PNG", [&](const QByteArray& b) { return IsPng(b, size); }},
      {"plot.svg", IsSvgWithLabel},
      {"plot.Svg", IsSvgWithLabel},
      {"plot.pdf", [](const QByteArray& b) { return b.startsWith("%PDF-"); }},
  };
  for (const Case& c : cases) {
    const QString path = QString::fromStdString(dir.File(c.Name));
    QString error;
    ASSERT_TRUE(m_plot.ExportPicture(path, error)) << c.Name << ": " << error.toStdString();
    EXPECT_EQ(error, QString()) << c.Name;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.Name;
    EXPECT_TRUE(c.Valid(file.readAll())) << c.Name;
  }
  ExpectLabelsApartAndInside(m_plot, ClusterLabels);
}

TEST_F(Export, FailsWithTheFileAndTheCause) {
  ShowCluster();
  TempDir dir;
  const QString folder = QString::fromStdString(dir.File("missing"));
  struct Case {
    QString Path;
    QString Error;
  };
  const QString format = QStringLiteral(
      ": cannot save a picture in this format; the name must end in .png, .svg or .pdf");
  const QString missing = QStringLiteral(": cannot create it: No such file or directory");
  const auto inDir = [&](const char* name) { return QString::fromStdString(dir.File(name)); };
  const Case cases[] = {
      {inDir("plot.bmp"), inDir("plot.bmp") + format},
      {inDir("plot"), inDir("plot") + format},
      {inDir("plot.png.txt"), inDir("plot.png.txt") + format},
      {folder + "/plot.png", folder + "/plot.png" + missing},
      {folder + "/plot.svg", folder + "/plot.svg" + missing},
      {folder + "/plot.pdf", folder + "/plot.pdf" + missing},
  };
  for (const Case& c : cases) {
    QString error;
    EXPECT_FALSE(m_plot.ExportPicture(c.Path, error)) << c.Path.toStdString();
    EXPECT_EQ(error, c.Error);
    EXPECT_FALSE(QFile::exists(c.Path)) << c.Path.toStdString();
  }
  const QString unwritable = QString::fromStdString(dir.UnwritableFolder()) + "/plot.png";
  QString error;
  EXPECT_FALSE(m_plot.ExportPicture(unwritable, error));
  EXPECT_TRUE(error.startsWith(unwritable + ": cannot create it: ")) << error.toStdString();
}

using SpectrumPlotScreenshot = PlotFixture;

// A small glycan spectrum, negative mode: four labelled envelopes, one
// crowded out at full view, and the mirrored prediction of the tallest.
TEST_F(SpectrumPlotScreenshot, OfALabelledSpectrumWithAMirroredEnvelope) {
  std::vector<PlotPeak> peaks;
  for (int i = 0; i < 40; ++i) peaks.push_back({905.3 + 19.7 * i, 20.0 + (i * 37) % 90});
  const std::vector<PlotPeak> envelopes = {
      {958.663, 420},  {958.997, 380},   {959.332, 190},  {964.837, 610},  {965.338, 410},
      {965.840, 170},  {1110.384, 1000}, {1110.886, 950}, {1111.388, 480}, {1111.889, 150},
      {1183.413, 350}, {1183.915, 340},  {1184.417, 160}};
  peaks.insert(peaks.end(), envelopes.begin(), envelopes.end());
  m_plot.SetSpectrum(peaks, false);
  const std::vector<PlotLabel> labels = {
      {958.663, 420, QStringLiteral("Hex6HexNAc5NeuAc3 [M-3H]3-")},
      {964.837, 610, QStringLiteral("Hex5HexNAc4NeuAc1 [M-2H]2-")},
      {1110.384, 1000, QStringLiteral("Hex5HexNAc4NeuAc2 [M-2H]2-")},
      {1183.413, 350, QStringLiteral("Hex5HexNAc4NeuAc2Fuc1 [M-2H]2-")}};
  m_plot.SetAnnotations(labels, {{958.997, 380, 958.663},
                                 {959.332, 190, 958.663},
                                 {965.338, 410, 964.837},
                                 {965.840, 170, 964.837},
                                 {1110.886, 950, 1110.384},
                                 {1111.388, 480, 1110.384},
                                 {1111.889, 150, 1110.384},
                                 {1183.915, 340, 1183.413},
                                 {1184.417, 160, 1183.413}});
  m_plot.SetMirroredEnvelope(
      {{1110.384, 0.40}, {1110.886, 0.36}, {1111.388, 0.17}, {1111.889, 0.07}});
  ExpectLabelsApartAndInside(m_plot, labels);

  const QString folder = QStringLiteral(KESTRIN_SCREENSHOT_DIR);
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto save = [&](const QString& name) {
    const QPixmap picture = m_plot.grab();
    EXPECT_EQ(picture.deviceIndependentSize().toSize(), m_plot.size());
    EXPECT_TRUE(picture.save(folder + u'/' + name, "PNG")) << name.toStdString();
  };
  save(QStringLiteral("SpectrumPlot.png"));
  m_plot.ZoomTo(1108, 1114);
  EXPECT_EQ(m_plot.VisibleLabels(), QStringList{QStringLiteral("Hex5HexNAc4NeuAc2 [M-2H]2-")});
  save(QStringLiteral("SpectrumPlotEnvelope.png"));
}

}  // namespace
}  // namespace kestrin::testing
