// The spectrum window's tables: the annotated peaks, and the candidates of
// the one selected.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstddef>
#include <map>
#include <span>
#include <vector>

#include "ui/AnnotatedPeaks.h"

namespace kestrin {

// The role whose value sorts a column: a number for a numeric column
// (nothing for an empty cell, which sorts after every number), the text
// for the others. A QSortFilterProxyModel with setSortRole(SortRole) sorts
// both tables by any column.
inline constexpr int SortRole = Qt::UserRole;

// m/z as the window shows them, with five decimals.
QString MzText(double mz);

// The annotated peaks of a run, batch by batch, one row per peak of the
// spectrum shown (or of the peak list), in the order added. Intensities,
// errors and scores are shown as the CSV writes them, m/z by MzText; the
// columns of a peak's candidates are those of its best candidate. An
// isotope peak shows "isotope K of MZ" as its composition, a peak whose
// searches stopped at 500 hits with no candidate "stopped at 500".
class PeakTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    MzColumn,
    IntensityColumn,
    CompositionColumn,
    IonColumn,
    ErrorPpmColumn,
    ScoreColumn,
    CandidatesColumn,
    ColumnCount
  };

  explicit PeakTableModel(QObject* parent = nullptr);

  void Clear();
  // Adds the peaks of the spectrum at `position` (0 for a peak list),
  // after those it has; rows when it is the one shown.
  void Append(std::size_t position, const std::vector<AnnotatedPeak>& peaks);
  // Shows the peaks of the spectrum at `position` (0 for a peak list).
  void ShowSpectrum(std::size_t position);
  std::size_t ShownSpectrum() const { return m_shown; }
  // The peaks of the spectrum shown, in the order added.
  std::span<const AnnotatedPeak> ShownPeaks() const;
  // The peak of a row of this model (0 to rowCount() - 1).
  const AnnotatedPeak& Peak(int row) const { return ShownPeaks()[static_cast<std::size_t>(row)]; }
  // The peaks of every spectrum.
  std::size_t PeakCount() const { return m_peakCount; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::map<std::size_t, std::vector<AnnotatedPeak>> m_bySpectrum;
  std::size_t m_shown = 0;
  std::size_t m_peakCount = 0;
};

// One row per candidate of one peak, in the CSV's order. The isotope
// error and rank are empty in a run without isotopes; "Same formula" is
// the number of the peak's other candidates of the same formula, empty
// when there are none.
class CandidateTableModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column {
    CompositionColumn,
    FormulaColumn,
    IonColumn,
    MzColumn,
    ErrorPpmColumn,
    ScoreColumn,
    IsotopeErrorColumn,
    RankColumn,
    SameFormulaColumn,
    ColumnCount
  };

  explicit CandidateTableModel(QObject* parent = nullptr);

  // Shows the peak's candidates, or none.
  void SetPeak(const AnnotatedPeak& peak);
  void Clear();
  const AnnotatedCandidate& Candidate(int row) const {
    return m_candidates[static_cast<std::size_t>(row)];
  }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  std::vector<AnnotatedCandidate> m_candidates;
};

}  // namespace kestrin
