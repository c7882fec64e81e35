/*
 * Holds a run's features as rows of a flat, read-only Qt table and turns them into cell values on
 * request. SetFeatures replaces rows, group names and ion types together, since data() needs the
 * names to spell a composition and the ion types to resolve each ion's position. Relative
 * abundances are worked out once, at that point; the other cells are formatted from the stored
 * feature on each call.
 */
#include "ui/FeatureTableModel.h"

#include <QStringList>

#include "annotation/CompositionName.h"
#include "annotation/CsvTable.h"
#include "annotation/ScoredTarget.h"
#include "core/NumberConversions.h"
#include "features/FeatureTable.h"
#include "ui/PeakTableModel.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

QString Fixed(double number, int decimals) {
  std::string text;
  AppendFixed(text, number, decimals);
  return QString::fromStdString(text);
}

QString Number(double number) {
  std::string text;
  AppendNumber(text, number);
  return QString::fromStdString(text);
}

}  // namespace

FeatureTableModel::FeatureTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Everything changes between the begin and end of the reset, so attached views drop their old
// indexes and never ask for a cell while rows and names disagree.
void FeatureTableModel::SetFeatures(std::vector<Feature> features,
                                    std::vector<std::string> groupNames, std::vector<IonType> ions,
                                    double minScore) {
  beginResetModel();
  m_rows.clear();
  m_groupNames = std::move(groupNames);
  m_ions = std::move(ions);
  // As the table writes it: over the rank-1 rows written.
  double rankOneArea = 0;
  for (Feature& feature : features) {
    // Dropped before the sum, so a filtered feature takes no share of the total.
    if (!KeptByMinScore(feature, minScore)) continue;
    if (feature.Rank == 1) rankOneArea += feature.Area;
    m_rows.push_back({std::move(feature), std::nullopt});
  }
  // A second pass, because the total must be complete first. Rank-1 areas of 30 and 10 give 75 and
  // 25 percent; a row of another rank stays without a value, as does every row when the total is
  // 0, which avoids dividing by zero.
  for (Row& row : m_rows) {
    if (row.Shown.Rank == 1 && rankOneArea > 0) {
      // The division last, as the table makes it.
      row.Abundance = row.Shown.Area / rankOneArea * 100;
    }
  }
  endResetModel();
}

void FeatureTableModel::Clear() { SetFeatures({}, {}, {}, 0); }

QString FeatureTableModel::IonText(const FeatureIon& ion) const {
  // A position past the end of the list stands for no ion type and gives an empty text.
  return ion.IonPosition < m_ions.size() ? Latin1Text(m_ions[ion.IonPosition].Text) : QString();
}

int FeatureTableModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int FeatureTableModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : ColumnCount;
}

QVariant FeatureTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const Row& row = m_rows[static_cast<std::size_t>(index.row())];
  const Feature& feature = row.Shown;
  const auto column = static_cast<Column>(index.column());
  const bool numeric = column != CompositionColumn && column != IonsColumn;
  if (role == Qt::TextAlignmentRole) {
    return QVariant::fromValue(Qt::Alignment(numeric ? Qt::AlignRight | Qt::AlignVCenter
                                                     : Qt::AlignLeft | Qt::AlignVCenter));
  }
  if (role != Qt::DisplayRole && role != SortRole) return {};
  // Numeric columns sort by the unrounded number, since as text "10" would come before "9". The
  // two text columns give the same string for both roles.
  const bool sorting = role == SortRole;
  switch (column) {
    case CompositionColumn: {
      std::string name;
      AppendCompositionName(name, feature.Counts, m_groupNames);
      return Latin1Text(name);
    }
    case IonsColumn: {
      QStringList ions;
      for (const FeatureIon& ion : feature.Ions) ions << IonText(ion);
      return ions.join(u';');
    }
    case ApexColumn:
      // An invalid variant leaves the cell blank and gives sorting no number.
      if (!feature.RtApex) return {};
      return sorting ? QVariant(*feature.RtApex) : QVariant(Fixed(*feature.RtApex, 4));
    case AreaColumn:
      return sorting ? QVariant(feature.Area) : QVariant(Number(feature.Area));
    case AbundanceColumn:
      if (!row.Abundance) return {};
      return sorting ? QVariant(*row.Abundance) : QVariant(Fixed(*row.Abundance, 3));
    case ScoreColumn:
      return sorting ? QVariant(feature.IsotopeScore)
                     : QVariant(QString::fromStdString(ScoreText(feature.IsotopeScore)));
    case ErrorPpmColumn:
      return sorting ? QVariant(feature.ErrorPpm) : QVariant(Fixed(feature.ErrorPpm, 3));
    // Listed so that the switch names each enumerator; it is a count, not a column.
    case ColumnCount:
      break;
  }
  return {};
}

QVariant FeatureTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (static_cast<Column>(section)) {
    case CompositionColumn:
      return QStringLiteral("Composition");
    case IonsColumn:
      return QStringLiteral("Ions");
    case ApexColumn:
      return QStringLiteral("Apex (min)");
    case AreaColumn:
      return QStringLiteral("Area");
    case AbundanceColumn:
      return QStringLiteral("Relative abundance (%)");
    case ScoreColumn:
      return QStringLiteral("Score");
    case ErrorPpmColumn:
      return QStringLiteral("Error (ppm)");
    case ColumnCount:
      break;
  }
  return {};
}

}  // namespace kestrin
