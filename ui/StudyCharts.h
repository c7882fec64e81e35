// The study window's pictures, over QCustomPlot: a glycan's relative
// abundance by sample, and the whole matrix as a heat map.
#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <optional>

#include "ui/StudyValues.h"

class QCustomPlot;

namespace kestrin {

// How a glycan is named on the pictures: "Hex5HexNAc4 (3)", its
// composition and its feature's number, which tell apart the elutions of
// one composition.
QString GlycanLabel(const StudyGlycan& glycan);

// One glycan's relative abundance in each sample (percent of the sample's
// summed areas, the study table's relative_abundance), a bar a sample in
// sheet order under the sample's name, coloured by its group, with a
// legend of the groups. A sample where the glycan has no value has no
// bar.
class StudyBarChart : public QWidget {
  Q_OBJECT

 public:
  explicit StudyBarChart(QWidget* parent = nullptr);

  // Shows the glycan at `glycan` of `values` (an index into Glycans), or
  // only the samples for nothing.
  void Show(const StudyValues& values, std::optional<std::size_t> glycan);

  // As SavePlotPicture.
  [[nodiscard]] bool ExportPicture(const QString& path, QString& error);

 private:
  QCustomPlot* m_plot;
};

// The matrix as colours: a row a glycan (the first at the top), a column
// a sample in sheet order, each area scaled to its own glycan's range
// (0 its least area, 1 its greatest; 1 for a glycan of one value), grey
// where there is none. Every row and column is labelled: the chart asks
// for the height that gives each glycan's label a line.
class StudyHeatMap : public QWidget {
  Q_OBJECT

 public:
  explicit StudyHeatMap(QWidget* parent = nullptr);

  void Show(const StudyValues& values);

  // As SavePlotPicture.
  [[nodiscard]] bool ExportPicture(const QString& path, QString& error);

 signals:
  // A click on a glycan's row (an index into the values' Glycans).
  void GlycanClicked(std::size_t glycan);

 private:
  QCustomPlot* m_plot;
  std::size_t m_rows = 0;
};

}  // namespace kestrin
