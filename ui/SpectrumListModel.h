// The spectra of the open file, as the spectrum window lists them.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "annotation/SpectrumSource.h"

namespace kestrin {

// A retention time (seconds) as the window shows it: minutes, 2 decimals.
QString RetentionTimeText(double seconds);

// One row per spectrum, in the file's order: its position, native id, MS
// level, retention time in minutes and number of peaks. A row's header is
// filled in when the file's reader has gone through its spectrum, and its
// peaks are counted once a run has read them.
class SpectrumListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { PositionColumn, NativeIdColumn, LevelColumn, TimeColumn, PeaksColumn, ColumnCount };

  explicit SpectrumListModel(QObject* parent = nullptr);

  // Rows for `count` spectra, their headers still to come.
  void SetCount(std::size_t count);
  // The headers of the spectra at `first` (1-based) and on.
  void SetHeaders(std::size_t first, const std::vector<SpectrumHeader>& headers);
  // The header of the spectrum at `position`, nothing before it has come.
  const std::optional<SpectrumHeader>& Header(std::size_t position) const {
    return m_rows[static_cast<std::size_t>(Row(position))].Header;
  }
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
    std::optional<SpectrumHeader> Header;
    std::optional<std::size_t> Peaks;
  };

  std::vector<Listed> m_rows;
};

}  // namespace kestrin
