/*
 * Keeps a table row per spectrum that starts blank and is filled in piece by piece. SetCount must
 * come first, since it sizes the rows that SetHeaders and SetPeakCount later write to; both ignore
 * positions outside them. Each write emits dataChanged for just the cells it touched, and a view
 * then asks data for their text.
 */
#include "ui/SpectrumListModel.h"

#include <QString>

namespace kestrin {

// 90 seconds gives "1.50".
QString RetentionTimeText(double seconds) { return QString::number(seconds / 60, 'f', 2); }

SpectrumListModel::SpectrumListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SpectrumListModel::SetCount(std::size_t count) {
  // The reset makes views drop their indexes, as assign replaces every row, along with the headers
  // and peak counts held before.
  beginResetModel();
  m_rows.assign(count, Listed{});
  endResetModel();
}

void SpectrumListModel::SetHeaders(std::size_t first, const std::vector<SpectrumHeader>& headers) {
  const int firstRow = Row(first);
  // A batch that does not fit is dropped whole: with 10 rows, three headers from position 9 would
  // need 8 + 3 = 11.
  if (headers.empty() || firstRow < 0 || firstRow + static_cast<int>(headers.size()) > rowCount()) {
    return;
  }
  for (std::size_t i = 0; i < headers.size(); ++i) {
    m_rows[static_cast<std::size_t>(firstRow) + i].Header = headers[i];
  }
  // Both corners are inclusive, and the span relies on the id, level and time columns being
  // adjacent in Column.
  emit dataChanged(index(firstRow, NativeIdColumn),
                   index(firstRow + static_cast<int>(headers.size()) - 1, TimeColumn));
}

void SpectrumListModel::SetPeakCount(std::size_t position, std::size_t count) {
  const int row = Row(position);
  if (row < 0 || row >= rowCount()) return;
  m_rows[static_cast<std::size_t>(row)].Peaks = count;
  const QModelIndex cell = index(row, PeaksColumn);
  emit dataChanged(cell, cell);
}

int SpectrumListModel::rowCount(const QModelIndex& parent) const {
  // A table's cells have no children, so a valid parent has no rows.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SpectrumListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant SpectrumListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount() || role != Qt::DisplayRole) return {};
  const Listed& listed = m_rows[static_cast<std::size_t>(index.row())];
  const SpectrumHeader header = listed.Header.value_or(SpectrumHeader{});
  switch (static_cast<Column>(index.column())) {
    case PositionColumn:
      return QString::number(Position(index.row()));
    case NativeIdColumn:
      return QString::fromStdString(header.NativeId);
    case LevelColumn:
      return header.MsLevel > 0 ? QString::number(header.MsLevel) : QString();
    case TimeColumn:
      return header.RetentionTime ? RetentionTimeText(*header.RetentionTime) : QString();
    case PeaksColumn:
      // A count of 0 shows as "0"; blank means not yet counted.
      return listed.Peaks ? QString::number(*listed.Peaks) : QString();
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
