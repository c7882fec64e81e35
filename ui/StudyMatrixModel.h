// The study window's matrix: one row per glycan, a column of areas per
// sample.
#pragma once

#include <QAbstractTableModel>
#include <QString>

#include "ui/StudyValues.h"

namespace kestrin {

// Columns: feature, composition, rt_apex, then one per sample in sheet
// order, named by the sample, its areas. Numbers are written as the
// matrix file writes them (rt_apex with four decimals, areas as
// AppendNumber writes them);
// an empty cell is a glycan neither found nor filled in that sample. Its
// SortRole (PeakTableModel.h) is the number of a numeric column, so that
// a QSortFilterProxyModel sorts 9 before 10.
class StudyMatrixModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { FeatureColumn, CompositionColumn, RtApexColumn, FirstSampleColumn };

  explicit StudyMatrixModel(QObject* parent = nullptr);

  void SetValues(StudyValues values);
  const StudyValues& Values() const { return m_values; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  StudyValues m_values;
};

}  // namespace kestrin
