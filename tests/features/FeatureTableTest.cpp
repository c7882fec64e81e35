#include "features/FeatureTable.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "core/IonType.h"
#include "files/FileError.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::vector<std::string> Groups = {"Hex", "HexNAc", "NeuAc"};
const std::vector<IonType> Ions = ParseIonTypes("[M-H]-,[M-2H]2-,[M+Cl]-");

FeatureIon Ion(std::size_t position) { return {position, Ions[position].Charge, {}, {}}; }

// A feature of an LC run, its fields set apart from one another so that a
// row shows which field went where.
Feature RunFeature(std::array<std::int16_t, MaxGroups> counts, const char* formula,
                   std::vector<FeatureIon> ions, double apex, double area, double score, int rank) {
  Feature feature;
  feature.Counts = counts;
  feature.Formula = ParseFormula(formula);
  feature.Ions = std::move(ions);
  feature.RtApex = apex;
  feature.RtStart = apex - 0.25;
  feature.RtEnd = apex + 0.5;
  feature.Scans = 7;
  feature.Area = area;
  feature.Height = 800;
  feature.IsotopeScore = score;
  feature.ErrorPpm = 3.5216;
  feature.Rank = rank;
  return feature;
}

// Hex5HexNAc4 at 2- and 3-, given out of Hill order; Hex5HexNAc4NeuAc1
// and, for the same signal, its rank-2 alternative Hex3HexNAc4NeuAc1 (another
// formula); a weak Hex6HexNAc5 of rank 1.
std::vector<Feature> RunFeatures() {
  std::vector<Feature> features = {
      RunFeature({5, 4, 0}, "H102O45N4C62", {Ion(0), Ion(1)}, 20.5, 1500.5, 0.91249, 1),
      RunFeature({5, 4, 1}, "C73H119N5O53", {Ion(1)}, 22, 500.5, 0.4996, 1),
      RunFeature({3, 4, 1}, "C61H99N5O43", {Ion(1)}, 22, 500.5, 0.3, 2),
      RunFeature({6, 5, 0}, "C76H125N5O55", {Ion(1), Ion(2)}, 30.125, 1000, 0.2, 1),
  };
  features[1].ErrorPpm = -2.25;
  features[2].ErrorPpm = -0.0004;  // shows as 0.000, without a sign
  features[2].IsotopeError = 1;
  features[3].Height = 123456789.123456789;
  features[3].SameFormula = 2;
  return features;
}

const std::string Header =
    "feature,Hex,HexNAc,NeuAc,composition,formula,ions,charges,rt_apex,rt_start,rt_end,scans,area,"
    "height,relative_abundance,isotope_score,error_ppm,isotope_error,rank,same_formula\r\n";

struct TableCase {
  const char* Name;
  double MinScore;
  std::string Rows;
};

class FeatureTableRows : public ::testing::TestWithParam<TableCase> {};

TEST_P(FeatureTableRows, AreTheLayoutsRowsOfTheFeaturesKept) {
  EXPECT_EQ(FeatureTableText(RunFeatures(), Groups, Ions, GetParam().MinScore),
            Header + GetParam().Rows);
}

// The relative abundances of every rank-1 row: 1500.5, 500.5 and 1000 of
// 3001; of the two kept at 0.5: 1500.5 and 500.5 of 2001.
INSTANTIATE_TEST_SUITE_P(
    MinScore, FeatureTableRows,
    ::testing::Values(
        TableCase{"None", 0,
                  "1,5,4,0,Hex5HexNAc4,C62H102N4O45,[M-H]-;[M-2H]2-,-1;-2,20.5000,20.2500,"
                  "21.0000,7,1500.5,800,50.000,0.912,3.522,0,1,0\r\n"
                  "2,5,4,1,Hex5HexNAc4NeuAc1,C73H119N5O53,[M-2H]2-,-2,22.0000,21.7500,22.5000,7,"
                  "500.5,800,16.678,0.500,-2.250,0,1,0\r\n"
                  "3,3,4,1,Hex3HexNAc4NeuAc1,C61H99N5O43,[M-2H]2-,-2,22.0000,21.7500,22.5000,7,"
                  "500.5,800,,0.300,0.000,1,2,0\r\n"
                  "4,6,5,0,Hex6HexNAc5,C76H125N5O55,[M-2H]2-;[M+Cl]-,-2;-1,30.1250,29.8750,"
                  "30.6250,7,1000,123456789.123457,33.322,0.200,3.522,0,1,2\r\n"},
        // 0.4996 shows as 0.500, and is kept; the numbers, ranks and
        // abundances are those of the rows written.
        TableCase{"AtHalf", 0.5,
                  "1,5,4,0,Hex5HexNAc4,C62H102N4O45,[M-H]-;[M-2H]2-,-1;-2,20.5000,20.2500,"
                  "21.0000,7,1500.5,800,74.988,0.912,3.522,0,1,0\r\n"
                  "2,5,4,1,Hex5HexNAc4NeuAc1,C73H119N5O53,[M-2H]2-,-2,22.0000,21.7500,22.5000,7,"
                  "500.5,800,25.012,0.500,-2.250,0,1,0\r\n"},
        TableCase{"AboveEvery", 0.95, ""}),
    [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.Name); });

// A file of one spectrum: no times, scans 1, the area the height. A group
// name holding a comma is quoted in the header and in the composition.
TEST(FeatureTable, AFeatureOfOneSpectrumHasNoTimesAndNamesAreQuotedAsFields) {
  Feature feature;
  feature.Counts = {2, 1};
  feature.Formula = ParseFormula("C20H34O16");
  feature.Ions = {Ion(2)};
  feature.Scans = 1;
  feature.Area = 2500;
  feature.Height = 2500;
  feature.IsotopeScore = 1;
  feature.ErrorPpm = 12.3456;
  EXPECT_EQ(FeatureTableText(std::vector<Feature>{feature}, {"Hex", "Neu,Ac"}, Ions, 0),
            "feature,Hex,\"Neu,Ac\",composition,formula,ions,charges,rt_apex,rt_start,rt_end,"
            "scans,area,height,relative_abundance,isotope_score,error_ppm,isotope_error,rank,"
            "same_formula\r\n"
            "1,2,1,\"Hex2Neu,Ac1\",C20H34O16,[M+Cl]-,-1,,,,1,2500,2500,100.000,1.000,12.346,0,1,"
            "0\r\n");
}

TEST(FeatureTable, ReplacesItsFileOnlyOnCommit) {
  TempDir dir;
  const std::string path = dir.File("features.csv");
  WriteBytes(path, "before");
  {
    FeatureTable table(path, std::cout, Groups, Ions, 0.95);
    EXPECT_EQ(ReadBytes(path), "before");
  }
  EXPECT_EQ(ReadBytes(path), "before");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
  FeatureTable table(path, std::cout, Groups, Ions, 0.95);
  table.Commit(RunFeatures());
  EXPECT_EQ(ReadBytes(path), Header);
}

TEST(FeatureTable, GoesToStandardOutputOnlyOnCommit) {
  std::ostringstream out;
  { FeatureTable discarded("-", out, Groups, Ions, 0.95); }
  EXPECT_EQ(out.str(), "");
  FeatureTable table("-", out, Groups, Ions, 0.95);
  table.Commit(RunFeatures());
  EXPECT_EQ(out.str(), Header);
}

TEST(FeatureTable, AFileThatCannotBeWrittenIsRefusedAtOnce) {
  TempDir dir;
  const std::string path = dir.UnwritableFolder() + "/features.csv";
  try {
    FeatureTable table(path, std::cout, Groups, Ions, 0);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()).rfind(path + ": ", 0), 0u) << error.what();
  }
}

}  // namespace
}  // namespace kestrin
