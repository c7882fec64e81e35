/*
 * Serves a study's values to a table view as a read-only grid that keeps no text of its own.
 * SetValues swaps the whole store inside a model reset, and counts, cells and headers are then
 * worked out from that store whenever a view or a sorting proxy asks. A cell answers two roles
 * from the same optional value: text for display and a bare number for sorting.
 */
#include "ui/StudyMatrixModel.h"

#include <string>

#include "annotation/CsvTable.h"
#include "ui/PeakTableModel.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// The matrix file's minutes, to 6 ms.
constexpr int RtDecimals = 4;

QString Fixed(const std::optional<double>& number, int decimals) {
  if (!number) return {};
  std::string text;
  AppendFixed(text, *number, decimals);
  return QString::fromLatin1(text);
}

QString Area(const std::optional<double>& area) {
  if (!area) return {};
  std::string text;
  AppendNumber(text, *area);
  return QString::fromLatin1(text);
}

// An absent number becomes an invalid QVariant rather than 0, so sorting can tell a missing area
// from one measured as zero.
QVariant Number(const std::optional<double>& number) {
  return number ? QVariant(*number) : QVariant();
}

}  // namespace

StudyMatrixModel::StudyMatrixModel(QObject* parent) : QAbstractTableModel(parent) {}

void StudyMatrixModel::SetValues(StudyValues values) {
  // The bracket makes attached views and proxies drop indexes into the old rows, which may not
  // exist in the new values.
  beginResetModel();
  m_values = std::move(values);
  endResetModel();
}

int StudyMatrixModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_values.Glycans.size());
}

int StudyMatrixModel::columnCount(const QModelIndex& parent) const {
  // Three fixed columns come first, so four samples give 3 + 4 = 7. Cells have no children, hence
  // 0 under a valid parent.
  return parent.isValid() ? 0 : FirstSampleColumn + static_cast<int>(m_values.Samples.size());
}

QVariant StudyMatrixModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const StudyGlycan& glycan = m_values.Glycans[static_cast<std::size_t>(index.row())];
  const int column = index.column();
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::AlignVCenter |
                               (column == CompositionColumn ? Qt::AlignLeft : Qt::AlignRight));
  }
  if (role != Qt::DisplayRole && role != SortRole) return {};
  const bool sorting = role == SortRole;
  switch (column) {
    case FeatureColumn:
      return sorting ? QVariant(static_cast<qulonglong>(glycan.Number))
                     : QVariant(QString::number(glycan.Number));
    case CompositionColumn:
      return Latin1Text(glycan.Composition);
    case RtApexColumn:
      return sorting ? Number(glycan.RtApex) : QVariant(Fixed(glycan.RtApex, RtDecimals));
    default: {
      // Column 5 reads Areas[2]. This relies on a glycan holding one entry per sample, present or
      // not.
      const std::optional<double>& area =
          glycan.Areas[static_cast<std::size_t>(column - FirstSampleColumn)];
      return sorting ? Number(area) : QVariant(Area(area));
    }
  }
}

QVariant StudyMatrixModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case FeatureColumn:
      return QStringLiteral("feature");
    case CompositionColumn:
      return QStringLiteral("composition");
    case RtApexColumn:
      return QStringLiteral("rt_apex");
    default:
      return FileNameText(
          m_values.Samples[static_cast<std::size_t>(section - FirstSampleColumn)].Name);
  }
}

}  // namespace kestrin
