// The spectrum window's tables of peaks and candidates: their texts, and
// sorting by any column, numbers as numbers.
#include "ui/PeakTableModel.h"

#include <gtest/gtest.h>

#include <QSortFilterProxyModel>
#include <optional>
#include <string>
#include <vector>

#include "QStringPrinting.h"

namespace kestrin::testing {
namespace {

AnnotatedCandidate Candidate(std::string composition, std::string formula, std::string ion,
                             double mz, double ppm, std::string ppmText,
                             std::optional<double> score, std::string scoreText, int isotopeError,
                             int rank, int sameFormula) {
  AnnotatedCandidate candidate;
  candidate.Composition = std::move(composition);
  candidate.Formula = std::move(formula);
  candidate.Ion = std::move(ion);
  candidate.Mz = mz;
  candidate.ErrorPpm = ppm;
  candidate.ErrorPpmText = std::move(ppmText);
  candidate.Score = score;
  candidate.ScoreText = std::move(scoreText);
  candidate.IsotopeError = isotopeError;
  candidate.Rank = rank;
  candidate.SameFormula = sameFormula;
  return candidate;
}

AnnotatedPeak Peak(double mz, std::optional<double> intensity,
                   std::vector<AnnotatedCandidate> candidates = {}) {
  AnnotatedPeak peak;
  peak.Mz = mz;
  peak.Intensity = intensity;
  peak.Candidates = std::move(candidates);
  peak.CandidateCount = peak.Candidates.size();
  if (!peak.Candidates.empty()) peak.Best = 0;
  return peak;
}

// Four peaks whose m/z and intensities sort otherwise as texts than as
// numbers: one with three candidates, an isotope peak, one with one
// candidate, and one whose search stopped at 500 hits.
std::vector<AnnotatedPeak> FourPeaks() {
  AnnotatedPeak isotope = Peak(250.25, 12000);
  isotope.IsotopeOf = IsotopePeakOf{1, 249.2};
  AnnotatedPeak stopped = Peak(1500, std::nullopt);
  stopped.SearchesAtCapacity = 1;
  return {Peak(1000.5, 500,
               {Candidate("Hex5HexNAc4NeuAc1", "C73H121N5O54", "[M-H]-", 1930.680312, -1.5,
                          "-1.500", 0.912, "0.912", 0, 1, 1),
                Candidate("Hex4HexNAc4dHex1NeuGc1", "C73H121N5O54", "[M-H]-", 1930.680312, -1.5,
                          "-1.500", 0.912, "0.912", 0, 1, 1),
                Candidate("Hex2HexNAc10", "", "[M-2H]2-", 964.5, 10.75, "10.750", std::nullopt, "",
                          1, 3, 0)}),
          isotope,
          Peak(99.125, 3,
               {Candidate("A3B7", "", "[M+H]+", 99.13, 12.25, "12.250", 0.25, "0.250", 0, 1, 0)}),
          stopped};
}

QStringList Row(const QAbstractItemModel& model, int row) {
  QStringList texts;
  for (int column = 0; column < model.columnCount(); ++column) {
    texts << model.data(model.index(row, column)).toString();
  }
  return texts;
}

QStringList Headers(const QAbstractItemModel& model) {
  QStringList texts;
  for (int column = 0; column < model.columnCount(); ++column) {
    texts << model.headerData(column, Qt::Horizontal).toString();
  }
  return texts;
}

// The rows' texts of one column, in the order shown.
QStringList ColumnTexts(const QAbstractItemModel& model, int column) {
  QStringList texts;
  for (int row = 0; row < model.rowCount(); ++row) {
    texts << model.data(model.index(row, column)).toString();
  }
  return texts;
}

TEST(PeakTableModel, ShowsEachPeakByItsBestCandidate) {
  PeakTableModel model;
  model.Append(0, FourPeaks());
  EXPECT_EQ(Headers(model), QStringList({"m/z", "Intensity", "Composition", "Ion", "Error (ppm)",
                                         "Isotope score", "Candidates"}));
  ASSERT_EQ(model.rowCount(), 4);
  EXPECT_EQ(Row(model, 0), QStringList({"1000.50000", "500", "Hex5HexNAc4NeuAc1", "[M-H]-",
                                        "-1.500", "0.912", "3"}));
  EXPECT_EQ(Row(model, 1),
            QStringList({"250.25000", "12000", "isotope 1 of 249.20000", "", "", "", "0"}));
  EXPECT_EQ(Row(model, 2),
            QStringList({"99.12500", "3", "A3B7", "[M+H]+", "12.250", "0.250", "1"}));
  EXPECT_EQ(Row(model, 3), QStringList({"1500.00000", "", "stopped at 500", "", "", "", "0"}));
}

TEST(PeakTableModel, AddsBatchesAfterTheRowsAndClears) {
  PeakTableModel model;
  std::vector<AnnotatedPeak> peaks = FourPeaks();
  model.Append(0, {peaks[0], peaks[1]});
  model.Append(0, {});
  model.Append(0, {peaks[2], peaks[3]});
  EXPECT_EQ(ColumnTexts(model, PeakTableModel::MzColumn),
            QStringList({"1000.50000", "250.25000", "99.12500", "1500.00000"}));
  EXPECT_EQ(model.Peak(2).Mz, 99.125);
  model.Clear();
  EXPECT_EQ(model.rowCount(), 0);
}

struct SortCase {
  int Column;
  Qt::SortOrder Order;
  QStringList MzShown;  // the rows' m/z in the sorted order
};

class PeakTableSorting : public ::testing::TestWithParam<SortCase> {};

// Cells without a value sort after every number, in their own order.
TEST_P(PeakTableSorting, SortsByTheColumnsValues) {
  PeakTableModel model;
  model.Append(0, FourPeaks());
  QSortFilterProxyModel sorted;
  sorted.setSourceModel(&model);
  sorted.setSortRole(SortRole);
  sorted.sort(GetParam().Column, GetParam().Order);
  EXPECT_EQ(ColumnTexts(sorted, PeakTableModel::MzColumn), GetParam().MzShown);
}

INSTANTIATE_TEST_SUITE_P(
    Columns, PeakTableSorting,
    ::testing::Values(SortCase{PeakTableModel::MzColumn,
                               Qt::AscendingOrder,
                               {"99.12500", "250.25000", "1000.50000", "1500.00000"}},
                      SortCase{PeakTableModel::MzColumn,
                               Qt::DescendingOrder,
                               {"1500.00000", "1000.50000", "250.25000", "99.12500"}},
                      SortCase{PeakTableModel::IntensityColumn,
                               Qt::AscendingOrder,
                               {"99.12500", "1000.50000", "250.25000", "1500.00000"}},
                      SortCase{PeakTableModel::CompositionColumn,
                               Qt::AscendingOrder,
                               {"99.12500", "1000.50000", "250.25000", "1500.00000"}},
                      SortCase{PeakTableModel::IonColumn,
                               Qt::AscendingOrder,
                               {"250.25000", "1500.00000", "99.12500", "1000.50000"}},
                      SortCase{PeakTableModel::ErrorPpmColumn,
                               Qt::AscendingOrder,
                               {"1000.50000", "99.12500", "250.25000", "1500.00000"}},
                      SortCase{PeakTableModel::ScoreColumn,
                               Qt::AscendingOrder,
                               {"99.12500", "1000.50000", "250.25000", "1500.00000"}},
                      SortCase{PeakTableModel::CandidatesColumn,
                               Qt::DescendingOrder,
                               {"1000.50000", "99.12500", "250.25000", "1500.00000"}}));

TEST(PeakTableModel, KeepsItsSortedOrderAsBatchesCome) {
  PeakTableModel model;
  QSortFilterProxyModel sorted;
  sorted.setSourceModel(&model);
  sorted.setSortRole(SortRole);
  sorted.sort(PeakTableModel::MzColumn, Qt::AscendingOrder);
  std::vector<AnnotatedPeak> peaks = FourPeaks();
  model.Append(0, {peaks[0], peaks[3]});
  model.Append(0, {peaks[1], peaks[2]});
  EXPECT_EQ(ColumnTexts(sorted, PeakTableModel::MzColumn),
            QStringList({"99.12500", "250.25000", "1000.50000", "1500.00000"}));
}

// On a run, the table holds the peaks of the spectrum shown, whichever
// batches come in between.
TEST(PeakTableModel, ShowsThePeaksOfTheSpectrumShown) {
  PeakTableModel model;
  std::vector<AnnotatedPeak> peaks = FourPeaks();
  model.ShowSpectrum(2);
  model.Append(1, {peaks[0], peaks[1]});
  EXPECT_EQ(model.rowCount(), 0);
  model.Append(2, {peaks[2]});
  model.Append(3, {peaks[3]});
  EXPECT_EQ(ColumnTexts(model, PeakTableModel::MzColumn), QStringList({"99.12500"}));
  model.ShowSpectrum(1);
  EXPECT_EQ(ColumnTexts(model, PeakTableModel::MzColumn), QStringList({"1000.50000", "250.25000"}));
  EXPECT_EQ(model.PeakCount(), 4u);
}

TEST(CandidateTableModel, ShowsThePeaksCandidatesInOrder) {
  CandidateTableModel model;
  EXPECT_EQ(Headers(model),
            QStringList({"Composition", "Formula", "Ion", "m/z", "Error (ppm)", "Isotope score",
                         "Isotope error", "Rank", "Same formula"}));
  model.SetPeak(FourPeaks()[0]);
  ASSERT_EQ(model.rowCount(), 3);
  EXPECT_EQ(Row(model, 0), QStringList({"Hex5HexNAc4NeuAc1", "C73H121N5O54", "[M-H]-", "1930.68031",
                                        "-1.500", "0.912", "0", "1", "1"}));
  EXPECT_EQ(Row(model, 2),
            QStringList({"Hex2HexNAc10", "", "[M-2H]2-", "964.50000", "10.750", "", "1", "3", ""}));
  EXPECT_EQ(model.data(model.index(1, CandidateTableModel::SameFormulaColumn), Qt::ToolTipRole),
            "1 other candidate of this peak has the formula C73H121N5O54");
  model.SetPeak(FourPeaks()[1]);
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(CandidateTableModel, SortsByTheColumnsValues) {
  CandidateTableModel model;
  model.SetPeak(FourPeaks()[0]);
  QSortFilterProxyModel sorted;
  sorted.setSourceModel(&model);
  sorted.setSortRole(SortRole);
  const int composition = CandidateTableModel::CompositionColumn;
  const QStringList byMz = {"Hex2HexNAc10", "Hex5HexNAc4NeuAc1", "Hex4HexNAc4dHex1NeuGc1"};
  for (const int column : {CandidateTableModel::MzColumn, CandidateTableModel::ErrorPpmColumn,
                           CandidateTableModel::IsotopeErrorColumn}) {
    sorted.sort(column,
                column == CandidateTableModel::MzColumn ? Qt::AscendingOrder : Qt::DescendingOrder);
    EXPECT_EQ(ColumnTexts(sorted, composition), byMz) << "column " << column;
  }
  sorted.sort(CandidateTableModel::RankColumn, Qt::DescendingOrder);
  EXPECT_EQ(ColumnTexts(sorted, composition), byMz);
  // Rows that tie keep the order the last sort left them in.
  sorted.sort(CandidateTableModel::SameFormulaColumn, Qt::AscendingOrder);
  EXPECT_EQ(ColumnTexts(sorted, composition),
            QStringList({"Hex5HexNAc4NeuAc1", "Hex4HexNAc4dHex1NeuGc1", "Hex2HexNAc10"}));
  sorted.sort(CandidateTableModel::CompositionColumn, Qt::AscendingOrder);
  EXPECT_EQ(ColumnTexts(sorted, composition),
            QStringList({"Hex2HexNAc10", "Hex4HexNAc4dHex1NeuGc1", "Hex5HexNAc4NeuAc1"}));
}

}  // namespace
}  // namespace kestrin::testing
