// The spectrum window's table of a run's features.
#pragma once

#include <QAbstractTableModel>
#include <string>
#include <vector>

#include "core/IonType.h"
#include "features/Feature.h"

namespace kestrin {

// One row per feature that --min-score keeps (KeptByMinScore), in the
// features table's order: its composition, ion types, apex (minutes),
// area, relative abundance, isotope score and error, each as the features
// table writes it; SortRole (PeakTableModel.h) sorts the numeric columns
// by their numbers.
class FeatureTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    CompositionColumn,
    IonsColumn,
    ApexColumn,
    AreaColumn,
    AbundanceColumn,
    ScoreColumn,
    ErrorPpmColumn,
    ColumnCount
  };

  explicit FeatureTableModel(QObject* parent = nullptr);

  // `groupNames`: the form's counted groups; `ions`: the run's ion types.
  void SetFeatures(std::vector<Feature> features, std::vector<std::string> groupNames,
                   std::vector<IonType> ions, double minScore);
  void Clear();
  // The feature of a row of this model (0 to rowCount() - 1).
  const Feature& FeatureAt(int row) const { return m_rows[static_cast<std::size_t>(row)].Shown; }
  // The ion types' texts, by FeatureIon::IonPosition; empty for the
  // form's own charge.
  QString IonText(const FeatureIon& ion) const;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct Row {
    Feature Shown;
    std::optional<double> Abundance;  // percent; rank 1 only
  };
  std::vector<Row> m_rows;
  std::vector<std::string> m_groupNames;
  std::vector<IonType> m_ions;
};

}  // namespace kestrin
