#include "ui/SpectrumListModel.h"

#include <QString>

#include "files/FileError.h"

namespace kestrin {

SpectrumListModel::SpectrumListModel(QObject* parent) : QAbstractTableModel(parent) {}

void SpectrumListModel::SetSpectra(SpectrumSource* source) {
  beginResetModel();
  m_source = source;
  m_rows.assign(source != nullptr ? source->Count() : 0, Listed{});
  endResetModel();
}

const SpectrumHeader& SpectrumListModel::HeaderOf(int row) const {
  Listed& listed = m_rows[static_cast<std::size_t>(row)];
  if (!listed.Header) {
    try {
      listed.Header = m_source->Header(Position(row));
    } catch (const FileError&) {
      // The spectrum's own reading, when it is shown or searched, says why.
      listed.Header = SpectrumHeader{};
    }
  }
  return *listed.Header;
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
  const std::optional<std::size_t>& peaks = m_rows[static_cast<std::size_t>(index.row())].Peaks;
  switch (static_cast<Column>(index.column())) {
    case PositionColumn:
      return QString::number(Position(index.row()));
    case NativeIdColumn:
      return QString::fromStdString(HeaderOf(index.row()).NativeId);
    case LevelColumn: {
      const int level = HeaderOf(index.row()).MsLevel;
      return level > 0 ? QString::number(level) : QString();
    }
    case TimeColumn: {
      const std::optional<double>& time = HeaderOf(index.row()).RetentionTime;
      return time ? QString::number(*time / 60, 'f', 2) : QString();
    }
    case PeaksColumn:
      return peaks ? QString::number(*peaks) : QString();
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
