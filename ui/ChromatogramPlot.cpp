/*
 * Draws two curves over time and turns clicks into spectrum positions. Both work from m_points,
 * kept sorted by minutes: Append() and Clear() change it and call Redraw(), which rebuilds the
 * curves and axis ranges, and the click handler searches it by bisection. The marked position is
 * held apart from the points, so a spectrum can be marked before its point arrives.
 */
#include "ui/ChromatogramPlot.h"

#include <qcustomplot.h>

#include "ui/PlotLegend.h"

#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kestrin {
namespace {

// Okabe and Ito's blue and vermilion, as the spectrum's envelopes take
// them: told apart with any common colour blindness.
constexpr QRgb TotalColour = 0x0072B2;
constexpr QRgb BaseColour = 0xD55E00;
constexpr QRgb MarkColour = 0x707070;

// Compares time alone, so a probe holding nothing but minutes can be searched for with it.
bool ByTime(const ChromatogramPoint& a, const ChromatogramPoint& b) {
  return a.Minutes < b.Minutes;
}

QCPGraph* AddLine(QCustomPlot& plot, QCPAxis* valueAxis, const QString& name, QRgb colour) {
  QCPGraph* graph = plot.addGraph(plot.xAxis, valueAxis);
  graph->setName(name);
  graph->setPen(QPen(QColor::fromRgb(colour), 1.5));
  return graph;
}

}  // namespace

ChromatogramPlot::ChromatogramPlot(QWidget* parent)
    : QWidget(parent), m_plot(new QCustomPlot(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_plot);

  m_plot->xAxis->setLabel(QStringLiteral("Retention time (min)"));
  // The total is many times the base peak: each on an axis of its own, in
  // its line's colour.
  m_plot->yAxis->setLabel(QStringLiteral("Total"));
  m_plot->yAxis2->setLabel(QStringLiteral("Base peak"));
  m_plot->yAxis2->setVisible(true);
  for (auto [axis, colour] :
       {std::pair{m_plot->yAxis, TotalColour}, {m_plot->yAxis2, BaseColour}}) {
    axis->setLabelColor(QColor::fromRgb(colour));
    axis->setTickLabelColor(QColor::fromRgb(colour));
  }
  m_total = AddLine(*m_plot, m_plot->yAxis, QStringLiteral("total intensity"), TotalColour);
  m_base = AddLine(*m_plot, m_plot->yAxis2, QStringLiteral("base peak intensity"), BaseColour);
  // The plot owns the item once it is made; m_mark only refers to it.
  m_mark = new QCPItemStraightLine(m_plot);
  m_mark->setPen(QPen(QColor::fromRgb(MarkColour), 1, Qt::DashLine));
  m_mark->setSelectable(false);
  m_mark->setVisible(false);

  PlaceLegendAbove(*m_plot);

  const auto choose = [this](QMouseEvent* event) {
    // The handler steps back from the end of m_points below, which needs at least one point.
    if (m_points.empty() || event->button() != Qt::LeftButton ||
        !m_plot->axisRect()->rect().contains(event->pos())) {
      return;
    }
    const double minutes = m_plot->xAxis->pixelToCoord(event->pos().x());
    // The nearest point is either the first at or after the click or the one before it. With
    // points at 1, 2 and 4 minutes, a click at 2.9 finds 4, then takes 2, since 0.9 is less than
    // 1.1. A tie goes to the earlier point.
    const auto after = std::lower_bound(m_points.begin(), m_points.end(),
                                        ChromatogramPoint{0, minutes, 0, 0}, ByTime);
    auto nearest = after == m_points.end() ? after - 1 : after;
    if (after != m_points.begin() && after != m_points.end() &&
        minutes - (after - 1)->Minutes <= after->Minutes - minutes) {
      nearest = after - 1;
    }
    emit SpectrumChosen(nearest->Position);
  };
  // A second click soon after the first comes as a double click: it
  // chooses as the first did.
  connect(m_plot, &QCustomPlot::mousePress, this, choose);
  connect(m_plot, &QCustomPlot::mouseDoubleClick, this, choose);
  Redraw();
}

void ChromatogramPlot::Append(const std::vector<ChromatogramPoint>& points) {
  m_points.insert(m_points.end(), points.begin(), points.end());
  // Sorting comes before Redraw(), which relies on the order. Being stable, it leaves points of
  // equal time in the order they were added.
  std::stable_sort(m_points.begin(), m_points.end(), ByTime);
  Redraw();
  // The points just added may include the marked spectrum, whose line was hidden until now.
  if (m_marked) Mark(*m_marked);
}

void ChromatogramPlot::Clear() {
  m_points.clear();
  m_marked.reset();
  m_mark->setVisible(false);
  Redraw();
}

void ChromatogramPlot::Mark(std::size_t position) {
  // Kept even when no point matches, so that a later Append() can show the line.
  m_marked = position;
  const auto point =
      std::find_if(m_points.begin(), m_points.end(),
                   [&](const ChromatogramPoint& p) { return p.Position == position; });
  m_mark->setVisible(point != m_points.end());
  if (point != m_points.end()) {
    // The line runs on without end through its two points; equal minutes at two different heights
    // make it vertical.
    m_mark->point1->setCoords(point->Minutes, 0);
    m_mark->point2->setCoords(point->Minutes, 1);
  }
  m_plot->replot();
}

QRect ChromatogramPlot::PlotArea() const {
  // The axis rectangle is in the inner plot's coordinates; adding that plot's position gives this
  // widget's.
  return m_plot->axisRect()->rect().translated(m_plot->pos());
}

std::pair<double, double> ChromatogramPlot::TimeRange() const {
  const QCPRange range = m_plot->xAxis->range();
  return {range.lower, range.upper};
}

void ChromatogramPlot::Redraw() {
  QVector<double> minutes, total, base;
  double highestTotal = 0;
  double highestBase = 0;
  for (const ChromatogramPoint& p : m_points) {
    minutes.push_back(p.Minutes);
    total.push_back(p.Total);
    base.push_back(p.Base);
    highestTotal = std::max(highestTotal, p.Total);
    highestBase = std::max(highestBase, p.Base);
  }
  // The last argument promises ascending times, so the graph does not sort them again.
  m_total->setData(minutes, total, true);
  m_base->setData(minutes, base, true);
  if (m_points.empty()) {
    m_plot->xAxis->setRange(0, 1);
  } else {
    const double first = m_points.front().Minutes;
    const double last = m_points.back().Minutes;
    // Room beside a lone spectrum, or a run of a few seconds.
    const double margin = std::max(0.01 * (last - first), 0.05);
    // A run from 0 to 60 minutes shows -0.6 to 60.6; a lone spectrum at 3 minutes shows 2.95 to
    // 3.05.
    m_plot->xAxis->setRange(first - margin, last + margin);
  }
  // From 0, a little above the highest, so that no line runs along the edge.
  m_plot->yAxis->setRange(0, highestTotal > 0 ? 1.05 * highestTotal : 1);
  // With no intensity above 0 the range would have no height, so it falls back to 0 to 1.
  m_plot->yAxis2->setRange(0, highestBase > 0 ? 1.05 * highestBase : 1);
  m_plot->replot();
}

}  // namespace kestrin
