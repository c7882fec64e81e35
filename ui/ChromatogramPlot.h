// A run's chromatogram, over QCustomPlot: its total and base-peak
// intensity over retention time, the spectrum shown marked, a click
// choosing a spectrum.
#pragma once

#include <QRect>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

class QCPGraph;
class QCPItemStraightLine;
class QCustomPlot;

namespace kestrin {

// One spectrum of the chromatogram. Minutes from the run's start;
// intensities in the spectra's own units.
struct ChromatogramPoint {
  std::size_t Position;  // the spectrum's, 1-based
  double Minutes;
  double Total;
  double Base;

  bool operator==(const ChromatogramPoint&) const = default;
};

class ChromatogramPlot : public QWidget {
  Q_OBJECT

 public:
  explicit ChromatogramPlot(QWidget* parent = nullptr);

  // Adds points after those drawn (in any order of time), and shows the
  // whole run.
  void Append(const std::vector<ChromatogramPoint>& points);
  void Clear();
  // Marks the time of the spectrum at `position` with a line, or none
  // when the chromatogram has no point of it.
  void Mark(std::size_t position);

  // The points drawn, by time.
  const std::vector<ChromatogramPoint>& Points() const { return m_points; }
  // The spectrum marked, if any.
  std::optional<std::size_t> Marked() const { return m_marked; }
  // Where the plot's time axis lies in the widget (pixels) and the
  // minutes it spans, low end first: a click at a time chooses the
  // spectrum nearest it.
  QRect PlotArea() const;
  std::pair<double, double> TimeRange() const;

 signals:
  // A click inside the plot chose the spectrum nearest in time to it.
  void SpectrumChosen(std::size_t position);

 private:
  void Redraw();

  QCustomPlot* m_plot;
  QCPGraph* m_total;
  QCPGraph* m_base;
  QCPItemStraightLine* m_mark;
  std::vector<ChromatogramPoint> m_points;  // by time
  std::optional<std::size_t> m_marked;
};

}  // namespace kestrin
