#include "ui/SpectrumListModel.h"

#include <QString>

namespace kestrin {

SpectrumListModel::SpectrumListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SpectrumListModel::SetSpectra(std::vector<SpectrumHeader> headers) {
  beginResetModel();
  m_rows.clear();
  for (SpectrumHeader& header : headers) m_rows.push_back({std::move(header), std::nullopt});
  endResetModel();
}

void SpectrumListModel::SetPeakCount(std::size_t position, std::size_t count) {
  const int row = Row(position);
  if (row < 0 || row >= rowCount()) return;
  m_rows[static_cast<std::size_t>(row)].Peaks = count;
  const QModelIndex cell = index(row, PeaksColumn);
  emit dataChanged(cell, cell);
}

int SpectrumListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SpectrumListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant SpectrumListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  const Listed& row = m_rows[static_cast<std::size_t>(index.row())];
  switch (static_cast<Column>(index.column())) {
    case PositionColumn:
      return QString::number(Position(index.row()));
    case NativeIdColumn:
      return QString::fromStdString(row.Header.NativeId);
    case LevelColumn:
      return row.Header.MsLevel > 0 ? QString::number(row.Header.MsLevel) : QString();
    case TimeColumn:
      return row.Header.RetentionTime ? QString::number(*row.Header.RetentionTime / 60, 'f', 2)
                                      : QString();
    case PeaksColumn:
      return row.Peaks ? QString::number(*row.Peaks) : QString();
    case ColumnCount:
      break;
  }
  return {};
}

QVariant SpectrumListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (static_cast<Column>(section)) {
    case PositionColumn:
      return QStringLiteral("#");
    case NativeIdColumn:
      return QStringLiteral("Native id");
    case LevelColumn:
      return QStringLiteral("MS");
    case TimeColumn:
      return QStringLiteral("RT (min)");
    case PeaksColumn:
      return QStringLiteral("Peaks");
    case ColumnCount:
      break;
  }
  return {};
}

}  // namespace kestrin
