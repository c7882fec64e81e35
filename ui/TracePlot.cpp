/*
 * Draws traces as coloured lines in one plot and fits both axes to them. SetTraces is the one way
 * data gets in: it keeps the traces, rebuilds the graphs from them, then sets the ranges and
 * repaints. The constructor calls it with no traces, so that an empty plot has its label and
 * ranges too.
 */
#include "ui/TracePlot.h"

#include <qcustomplot.h>

#include "ui/PlotLegend.h"

#include <QVBoxLayout>
#include <algorithm>
#include <array>

namespace kestrin {
namespace {

// Okabe and Ito's palette, as the spectrum's envelopes take it.
constexpr std::array<QRgb, 5> TraceColours = {0x0072B2, 0xD55E00, 0x009E73, 0xCC79A7, 0x56B4E9};

}  // namespace

TracePlot::TracePlot(QWidget* parent) : QWidget(parent), m_plot(new QCustomPlot(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(m_plot);
  m_plot->yAxis->setLabel(QStringLiteral("Intensity"));
  PlaceLegendAbove(*m_plot);
  SetTraces({}, QStringLiteral("Retention time (min)"));
}

void TracePlot::SetTraces(std::vector<PlotTrace> traces, const QString& timeLabel) {
  m_traces = std::move(traces);
  m_plot->clearGraphs();
  m_plot->xAxis->setLabel(timeLabel);
  double first = 0, last = 1, highest = 0;
  bool any = false;
  for (std::size_t i = 0; i < m_traces.size(); ++i) {
    const PlotTrace& trace = m_traces[i];
    QCPGraph* graph = m_plot->addGraph();
    graph->setName(trace.Name);
    graph->setPen(QPen(QColor::fromRgb(TraceColours[i % TraceColours.size()]), 1.5));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 4));
    graph->setData(QVector<double>(trace.Times.begin(), trace.Times.end()),
                   QVector<double>(trace.Intensities.begin(), trace.Intensities.end()));
    // Intensities is read at the places of Times, so it must be at least as long.
    for (std::size_t k = 0; k < trace.Times.size(); ++k) {
      // The first time replaces the empty plot's 0 to 1; otherwise a 0 would stay in the range.
      first = any ? std::min(first, trace.Times[k]) : trace.Times[k];
      last = any ? std::max(last, trace.Times[k]) : trace.Times[k];
      highest = std::max(highest, trace.Intensities[k]);
      any = true;
    }
  }
  // Room beside a feature of one spectrum.
  const double margin = std::max(0.05 * (last - first), 0.05);
  // Times 10 to 30 show as 9 to 31; a single time 12 as 11.95 to 12.05.
  m_plot->xAxis->setRange(first - margin, last + margin);
  m_plot->yAxis->setRange(0, highest > 0 ? 1.05 * highest : 1);
  m_plot->replot();
}

QStringList TracePlot::LegendEntries() const { return LegendNames(*m_plot); }

}  // namespace kestrin
