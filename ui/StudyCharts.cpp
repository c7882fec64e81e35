#include "ui/StudyCharts.h"

#include <qcustomplot.h>

#include <QFontMetrics>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ui/PlotPicture.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// Groups in the colours of Okabe and Ito's palette, which readers with any
// common colour blindness tell apart, in the order the sheet names them.
constexpr std::array<QRgb, 7> GroupColours = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7,
                                              0xE69F00, 0x56B4E9, 0xF0E442};
// Cells of a glycan neither found nor filled in a sample.
const QColor NoValueColour(215, 215, 215);
// Sample names slant under the axis when they do not fit side by side.
constexpr double SlantDegrees = 45;
// Pixels between two upright names.
constexpr int NameGap = 6;

QString SampleText(const std::string& bytes) { return QString::fromUtf8(bytes); }

QString GroupText(const std::string& group) {
  return group.empty() ? QStringLiteral("no group") : SampleText(group);
}

// The samples' names under the x axis, sample k at k + 1.
void LabelSamples(QCPAxis& axis, const StudyValues& values) {
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  for (std::size_t k = 0; k < values.Samples.size(); ++k) {
    ticker->addTick(static_cast<double>(k + 1), SampleText(values.Samples[k].Name));
  }
  axis.setTicker(ticker);
  axis.setRange(0.5, static_cast<double>(values.Samples.size()) + 0.5);
  axis.grid()->setVisible(false);
}

// Upright names while the widest fits the room each sample has on the
// axis, slanted otherwise; for the plot's present size.
void SlantSampleNames(QCustomPlot& plot) {
  QCPAxis& axis = *plot.xAxis;
  auto* ticker = dynamic_cast<QCPAxisTickerText*>(axis.ticker().data());
  if (ticker == nullptr || ticker->ticks().isEmpty()) return;
  const QFontMetrics metrics(axis.tickLabelFont());
  int widest = 0;
  for (const QString& name : ticker->ticks()) {
    widest = std::max(widest, metrics.horizontalAdvance(name));
  }
  const double room = axis.axisRect()->width() / static_cast<double>(ticker->ticks().size());
  axis.setTickLabelRotation(widest + NameGap > room ? SlantDegrees : 0);
}

QCustomPlot* MakePlot(QWidget& owner) {
  auto* plot = new QCustomPlot(&owner);
  plot->setObjectName(QStringLiteral("Plot"));
  auto* layout = new QVBoxLayout(&owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot);
  // Each layout, at every size, sees whether the sample names fit upright;
  // slanted, they take height from the axes rather than width, so the
  // layout after a change keeps it.
  QObject::connect(plot, &QCustomPlot::afterLayout, plot, [plot] {
    const double before = plot->xAxis->tickLabelRotation();
    SlantSampleNames(*plot);
    if (plot->xAxis->tickLabelRotation() != before) plot->replot(QCustomPlot::rpQueuedReplot);
  });
  return plot;
}

// The title row above a plot's axes.
QCPTextElement* AddTitle(QCustomPlot& plot) {
  plot.plotLayout()->insertRow(0);
  auto* title = new QCPTextElement(&plot, QString());
  title->setObjectName(QStringLiteral("Title"));
  plot.plotLayout()->addElement(0, 0, title);
  return title;
}

}  // namespace

QString GlycanLabel(const StudyGlycan& glycan) {
  return QStringLiteral("%1 (%2)").arg(Latin1Text(glycan.Composition)).arg(glycan.Number);
}

StudyBarChart::StudyBarChart(QWidget* parent) : QWidget(parent), m_plot(MakePlot(*this)) {
  setObjectName(QStringLiteral("BarChart"));
  AddTitle(*m_plot);
  m_plot->yAxis->setLabel(QStringLiteral("Relative abundance (%)"));
  // The legend in a row of its own between the title and the bars, where
  // it hides none of them.
  m_plot->plotLayout()->insertRow(1);
  m_plot->plotLayout()->addElement(1, 0, m_plot->legend);
  m_plot->plotLayout()->setRowStretchFactor(1, 0.001);
  m_plot->legend->setFillOrder(QCPLegend::foColumnsFirst);
  m_plot->legend->setBorderPen(Qt::NoPen);
  m_plot->legend->setVisible(true);
  Show({}, std::nullopt);
}

void StudyBarChart::Show(const StudyValues& values, std::optional<std::size_t> glycan) {
  m_plot->clearPlottables();
  LabelSamples(*m_plot->xAxis, values);
  const StudyGlycan* shown = glycan ? &values.Glycans.at(*glycan) : nullptr;
  auto* title = qobject_cast<QCPTextElement*>(m_plot->plotLayout()->element(0, 0));
  title->setText(shown ? GlycanLabel(*shown) : QStringLiteral("Choose a glycan in the matrix"));

  double highest = 0;
  const std::vector<std::string> groups = StudyGroups(values);
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // One set of bars a group: a legend entry and a colour each.
    auto* bars = new QCPBars(m_plot->xAxis, m_plot->yAxis);
    bars->setName(GroupText(groups[g]));
    const QColor colour = QColor::fromRgb(GroupColours[g % GroupColours.size()]);
    bars->setBrush(colour);
    bars->setPen(QPen(colour.darker(130)));
    bars->setWidth(0.7);
    if (shown == nullptr) continue;
    QVector<double> keys;
    QVector<double> heights;
    for (std::size_t k = 0; k < values.Samples.size(); ++k) {
      const std::optional<double>& percent = shown->RelativeAbundances[k];
      if (values.Samples[k].Group != groups[g] || !percent) continue;
      keys.push_back(static_cast<double>(k + 1));
      heights.push_back(*percent);
      highest = std::max(highest, *percent);
    }
    bars->setData(keys, heights, true);
  }
  // Room above the highest bar, and an axis from 0 when there is none.
  m_plot->yAxis->setRange(0, highest > 0 ? highest * 1.1 : 1);
  m_plot->replot();
}

bool StudyBarChart::ExportPicture(const QString& path, QString& error) {
  m_plot->replot();
  return SavePlotPicture(*m_plot, path, QStringLiteral("Relative abundance by sample"), error);
}

StudyHeatMap::StudyHeatMap(QWidget* parent) : QWidget(parent), m_plot(MakePlot(*this)) {
  setObjectName(QStringLiteral("HeatMap"));
  AddTitle(*m_plot)->setText(
      QStringLiteral("Areas, each glycan from its least (0) to its greatest (1); grey: none"));
  auto* map = new QCPColorMap(m_plot->xAxis, m_plot->yAxis);
  map->setName(QStringLiteral("Matrix"));
  // Viridis: its lightness grows evenly from 0 to 1, readers with any
  // common colour blindness read it alike, and its top is no white that
  // would pass for the background.
  QCPColorGradient gradient;
  gradient.setColorStops({{0.0, QColor(0x44, 0x01, 0x54)},
                          {0.25, QColor(0x3B, 0x52, 0x8B)},
                          {0.5, QColor(0x21, 0x90, 0x8C)},
                          {0.75, QColor(0x5D, 0xC8, 0x63)},
                          {1.0, QColor(0xFD, 0xE7, 0x25)}});
  gradient.setNanHandling(QCPColorGradient::nhNanColor);
  gradient.setNanColor(NoValueColour);
  // Each cell a block of its own colour, as the matrix's cells are.
  map->setInterpolate(false);
  auto* scale = new QCPColorScale(m_plot);
  scale->setObjectName(QStringLiteral("Scale"));
  scale->setLabel(QStringLiteral("Scaled area"));
  m_plot->plotLayout()->addElement(1, 1, scale);
  // The map takes its gradient and range from its scale from now on.
  map->setColorScale(scale);
  scale->setGradient(gradient);
  scale->setDataRange(QCPRange(0, 1));
  // The scale as tall as the cells.
  auto* margins = new QCPMarginGroup(m_plot);
  m_plot->axisRect()->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  scale->setMarginGroup(QCP::msBottom | QCP::msTop, margins);
  m_plot->yAxis->grid()->setVisible(false);
  connect(m_plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
    if (m_rows == 0 || !m_plot->axisRect()->rect().contains(event->pos())) return;
    const double y = m_plot->yAxis->pixelToCoord(event->position().y());
    const long row = std::lround(y);
    // Rows are drawn from the top: glycan 0 at the highest y.
    if (row < 0 || row >= static_cast<long>(m_rows)) return;
    emit GlycanClicked(m_rows - 1 - static_cast<std::size_t>(row));
  });
  Show({});
}

void StudyHeatMap::Show(const StudyValues& values) {
  auto* map = qobject_cast<QCPColorMap*>(m_plot->plottable(0));
  const std::size_t rows = values.Glycans.size();
  const std::size_t columns = values.Samples.size();
  m_rows = rows;
  QCPColorMapData* data = map->data();
  data->setSize(static_cast<int>(columns), static_cast<int>(rows));
  data->setRange(QCPRange(1, static_cast<double>(std::max<std::size_t>(columns, 1))),
                 QCPRange(0, static_cast<double>(rows > 0 ? rows - 1 : 0)));
  auto ticker = QSharedPointer<QCPAxisTickerText>::create();
  for (std::size_t r = 0; r < rows; ++r) {
    const StudyGlycan& glycan = values.Glycans[r];
    const int y = static_cast<int>(rows - 1 - r);
    ticker->addTick(y, GlycanLabel(glycan));
    double least = std::numeric_limits<double>::infinity();
    double most = -least;
    for (const std::optional<double>& area : glycan.Areas) {
      if (!area) continue;
      least = std::min(least, *area);
      most = std::max(most, *area);
    }
    for (std::size_t k = 0; k < columns; ++k) {
      const std::optional<double>& area = glycan.Areas[k];
      const double scaled = !area          ? std::numeric_limits<double>::quiet_NaN()
                            : most > least ? (*area - least) / (most - least)
                                           : 1.0;
      data->setCell(static_cast<int>(k), y, scaled);
    }
  }
  m_plot->yAxis->setTicker(ticker);
  m_plot->yAxis->setRange(-0.5, static_cast<double>(rows) - 0.5);
  LabelSamples(*m_plot->xAxis, values);
  // A line of the axis's font for each glycan's label, and the title, the
  // sample names and the margins around them.
  const int line = QFontMetrics(m_plot->yAxis->tickLabelFont()).height() + 2;
  setMinimumHeight(static_cast<int>(rows) * line + 160);
  m_plot->replot();
}

bool StudyHeatMap::ExportPicture(const QString& path, QString& error) {
  m_plot->replot();
  return SavePlotPicture(*m_plot, path, QStringLiteral("Study matrix"), error);
}

}  // namespace kestrin
