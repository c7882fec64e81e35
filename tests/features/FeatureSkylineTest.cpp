/*
 * Checks the CSV molecule list that FeatureSkylineText and FeatureSkyline make from a run's
 * features, comparing it with the expected text in full. RunFeature builds the sample features,
 * whose counts and ion positions index the shared Groups and Ions lists, so reordering either list
 * changes the expected rows. One parameterised test runs the same features at several minimum
 * scores. The tests after it cover a feature without retention times and the moment at which the
 * file is replaced.
 */
#include "features/FeatureSkyline.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/IonType.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// Counts follow this order, so {5, 4, 1} is named Hex5HexNAc4NeuAc1, and a count of zero leaves
// its group out of the name.
const std::vector<std::string> Groups = {"Hex", "HexNAc", "NeuAc"};
const std::vector<IonType> Ions = ParseIonTypes("[M-H]-,[M-2H]2-,[M+Cl]-");

Feature RunFeature(std::array<std::int16_t, MaxGroups> counts, const char* formula,
                   std::vector<std::size_t> ions, double apex, double score, int rank) {
  Feature feature;
  feature.Counts = counts;
  // With a null formula the field keeps its default, which gives the tests a feature that has a
  // good score but cannot be listed.
  if (formula != nullptr) feature.Formula = ParseFormula(formula);
  for (std::size_t position : ions)
    feature.Ions.push_back({position, Ions[position].Charge, {}, {}});
  feature.RtApex = apex;
  // The apex is off the middle of the range, so a row shows that its time is the apex and its
  // window the whole width, 0.25 + 0.5 = 0.75.
  feature.RtStart = apex - 0.25;
  feature.RtEnd = apex + 0.5;
  feature.IsotopeScore = score;
  feature.Rank = rank;
  return feature;
}

// Hex5HexNAc4 at 1- and 2-; Hex5HexNAc4NeuAc1 and its rank-2 alternative;
// a weak Hex6HexNAc5 of rank 1; Hex1HexNAc1, whose group formulas the run
// did not have.
std::vector<Feature> RunFeatures() {
  return {
      RunFeature({5, 4, 0}, "C62H102N4O45", {0, 1}, 20.5, 0.912, 1),
      RunFeature({5, 4, 1}, "C73H119N5O53", {1}, 22, 0.4996, 1),
      RunFeature({3, 4, 1}, "C61H99N5O43", {1}, 22, 0.3, 2),
      RunFeature({6, 5, 0}, "C76H125N5O55", {1, 2}, 30.125, 0.2, 1),
      RunFeature({1, 1, 0}, nullptr, {0}, 31, 0.9, 1),
  };
}

const std::string Header =
    "Molecule List Name,Precursor Name,Precursor Formula,Precursor Adduct,Precursor m/z,"
    "Precursor Charge,Explicit Retention Time,Explicit Retention Time Window\r\n";

// The m/z worked out by hand from the AME2020 masses (H 1.007825031898, C
// 12, N 14.00307400425, O 15.99491461926, Cl 34.968852694) and the
// electron's 0.000548579909065 u:
//   C62H102N4O45, M = 1622.581607137296: [M-H]- 1621.5743306853,
//     [M-2H]2- 810.2835271167
//   C73H119N5O53 [M-2H]2- 955.8312353670
//   C76H125N5O55, M = 1987.7138030678: [M-2H]2- 992.8496250819,
//     [M+Cl]- 2022.6832043417
struct SkylineCase {
  const char* Name;
  double MinScore;
  std::string Rows;
  // Counts the features that pass the score but are missing from the list because they have no
  // formula; alternatives of rank 2 are not counted.
  std::size_t LeftOut;
};

class FeatureSkylineRows : public ::testing::TestWithParam<SkylineCase> {};

TEST_P(FeatureSkylineRows, AreEachRankOneFeaturesIonTypesAtItsApex) {
  std::size_t leftOut = 0;
  EXPECT_EQ(
      FeatureSkylineText(RunFeatures(), "run.mzML", Groups, Ions, GetParam().MinScore, leftOut),
      Header + GetParam().Rows);
  EXPECT_EQ(leftOut, GetParam().LeftOut);
}

// At 0.5 the feature of score 0.2 drops out, while the one without a formula, at 0.9, is still
// counted as left out. At 0.95 it fails the score first, so the count is 0 and only the header
// remains.
INSTANTIATE_TEST_SUITE_P(
    MinScore, FeatureSkylineRows,
    ::testing::Values(
        SkylineCase{"None", 0,
                    "run.mzML,Hex5HexNAc4,C62H102N4O45,[M-H],1621.574331,-1,20.5000,0.7500\r\n"
                    "run.mzML,Hex5HexNAc4,C62H102N4O45,[M-2H],810.283527,-2,20.5000,0.7500\r\n"
                    "run.mzML,Hex5HexNAc4NeuAc1,C73H119N5O53,[M-2H],955.831235,-2,22.0000,"
                    "0.7500\r\n"
                    "run.mzML,Hex6HexNAc5,C76H125N5O55,[M-2H],992.849625,-2,30.1250,0.7500\r\n"
                    "run.mzML,Hex6HexNAc5,C76H125N5O55,[M+Cl],2022.683204,-1,30.1250,0.7500\r\n",
                    1},
        // As the features table keeps them: 0.4996 shows as 0.500.
        SkylineCase{"AtHalf", 0.5,
                    "run.mzML,Hex5HexNAc4,C62H102N4O45,[M-H],1621.574331,-1,20.5000,0.7500\r\n"
                    "run.mzML,Hex5HexNAc4,C62H102N4O45,[M-2H],810.283527,-2,20.5000,0.7500\r\n"
                    "run.mzML,Hex5HexNAc4NeuAc1,C73H119N5O53,[M-2H],955.831235,-2,22.0000,"
                    "0.7500\r\n",
                    1},
        SkylineCase{"AboveEvery", 0.95, "", 0}),
    [](const ::testing::TestParamInfo<SkylineCase>& info) { return std::string(info.param.Name); });

// (C20H34O16 + Cl + e) / 1 = 565.1540862666
TEST(FeatureSkyline, AFeatureOfOneSpectrumHasNoTimes) {
  // The retention times stay unset, so both time columns are empty rather than zero. The comma in
  // the source name forces quotes around that field.
  Feature feature;
  feature.Counts = {2, 1};
  feature.Formula = ParseFormula("C20H34O16");
  feature.Ions = {{2, -1, {}, {}}};
  feature.IsotopeScore = 1;
  std::size_t leftOut = 0;
  EXPECT_EQ(FeatureSkylineText(std::vector<Feature>{feature}, "peaks, MALDI.txt", Groups, Ions, 0,
                               leftOut),
            Header + "\"peaks, MALDI.txt\",Hex2HexNAc1,C20H34O16,[M+Cl],565.154086,-1,,\r\n");
}

TEST(FeatureSkyline, ReplacesItsFileOnlyOnCommit) {
  TempDir dir;
  const std::string path = dir.File("skyline.csv");
  WriteBytes(path, "before");
  { FeatureSkyline list(path, "run.mzML", Groups, Ions, 0); }
  EXPECT_EQ(ReadBytes(path), "before");
  // No feature reaches 0.95, so the committed file is the bare header, which also shows that the
  // old content is replaced and not appended to.
  FeatureSkyline list(path, "run.mzML", Groups, Ions, 0.95);
  list.Commit(RunFeatures());
  EXPECT_EQ(ReadBytes(path), Header);
}

}  // namespace
}  // namespace kestrin
