// The spectra of the open file, as the spectrum window lists them.
#pragma once

#include <QAbstractTableModel>
#include <cstddef>
#include <optional>
#include <vector>

#include "annotation/SpectrumSource.h"

namespace kestrin {

// One row per spectrum, in the file's order: its position, native id, MS
// level, retention time in minutes and number of peaks. A spectrum's header
// is read when its row is first shown, and its peaks are counted once a run
// has read them: reading every spectrum of a large file at once would hold
// up the window.
class SpectrumListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { PositionColumn, NativeIdColumn, LevelColumn, TimeColumn, PeaksColumn, ColumnCount };

  explicit SpectrumListModel(QObject* parent = nullptr);

  // The spectra of `source`, which must outlive its use here (until the
  // next SetSpectra); null for none.
  void SetSpectra(SpectrumSource* source);
  void SetPeakCount(std::size_t position, std::size_t count);
  // The position of a row (0 to rowCount() - 1), and the row of a position.
  std::size_t Position(int row) const { return static_cast<std::size_t>(row) + 1; }
  int Row(std::size_t position) const { return static_cast<int>(position) - 1; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct Listed {
    std::optional<SpectrumHeader> Header;  // once read
    std::optional<std::size_t> Peaks;
  };
  const SpectrumHeader& HeaderOf(int row) const;

  SpectrumSource* m_source = nullptr;
  mutable std::vector<Listed> m_rows;
};

}  // namespace kestrin
