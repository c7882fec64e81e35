// A feature's extracted-ion chromatograms, over QCustomPlot: one line per
// ion type.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QCustomPlot;

namespace kestrin {

// One ion type's trace: its summed intensity in each spectrum, at each
// spectrum's minutes (or its place in the run, for a run without times).
struct PlotTrace {
  QString Name;
  std::vector<double> Times;
  std::vector<double> Intensities;
};

class TracePlot : public QWidget {
  Q_OBJECT

 public:
  explicit TracePlot(QWidget* parent = nullptr);

  // Replaces the traces; `timeLabel` names the time axis.
  void SetTraces(std::vector<PlotTrace> traces, const QString& timeLabel);
  const std::vector<PlotTrace>& Traces() const { return m_traces; }
  // The legend's entries, one per trace drawn.
  QStringList LegendEntries() const;

 private:
  QCustomPlot* m_plot;
  std::vector<PlotTrace> m_traces;
};

}  // namespace kestrin
