#include "support/SyntheticDesigns.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/ElementMasses.h"

namespace kestrin::testing {
namespace {

// What the example run is described as holding, which tests of the
// feature search and the README lean on.
TEST(SyntheticDesignsTest, TheExampleRunHoldsIsomersATwinAndALostMonoisotopicPeak) {
  const SyntheticRunDesign design = ExampleRunDesign();
  const SyntheticRun run = MakeSyntheticRun(design);
  ASSERT_EQ(run.Truth.size(), 8u);
  // The G1F isomers: one composition, apart.
  EXPECT_EQ(run.Truth[2].Composition, "Hex4HexNAc4dHex1H2O1");
  EXPECT_EQ(run.Truth[3].Composition, "Hex4HexNAc4dHex1H2O1");
  EXPECT_GT(run.Truth[3].ApexMinutes - run.Truth[2].ApexMinutes, 0.3);
  // G2S1's twin.
  EXPECT_EQ(run.Truth[5].SameFormula, (std::vector<std::vector<int>>{{4, 4, 1, 0, 1, 1}}));
  // The tetrasialylated glycan at 3-: its M+1 is seen, its M never.
  const double mass = FormulaMass("C140H228N10O102");
  const double monoisotopic = (mass - 3 * (FormulaMass("H") - ElectronMass)) / 3;
  const double second = monoisotopic + 1.0033548 / 3;
  std::size_t monoisotopicPeaks = 0, secondPeaks = 0;
  for (const SyntheticSpectrum& spectrum : run.Spectra) {
    for (const Peak& peak : spectrum.Peaks) {
      if (std::abs(peak.Mz - monoisotopic) / monoisotopic < 10e-6) ++monoisotopicPeaks;
      if (std::abs(peak.Mz - second) / second < 10e-6) ++secondPeaks;
    }
  }
  EXPECT_EQ(monoisotopicPeaks, 0u);
  EXPECT_GE(secondPeaks, 10u);
  for (const SpeciesTruth& truth : run.Truth) EXPECT_GT(truth.Scans, 10u) << truth.Composition;
}

TEST(SyntheticDesignsTest, TheExampleStudyHoldsItsFoldsAbsenceAndFaintRuns) {
  const std::vector<SyntheticSample> samples = MakeSyntheticStudy(ExampleStudyDesign());
  ASSERT_EQ(samples.size(), 6u);
  // By sample, the area of each of the study's glycans (0 where absent).
  std::vector<std::vector<double>> areas;
  for (const SyntheticSample& sample : samples) {
    const SyntheticRun run = MakeSyntheticRun(sample.Design);
    areas.emplace_back(10, 0.0);
    for (const SpeciesTruth& truth : run.Truth)
      areas.back()[sample.Species[truth.Species]] = truth.Area;
  }
  const auto groupMean = [&](std::size_t glycan, std::size_t first) {
    return (areas[first][glycan] + areas[first + 1][glycan] + areas[first + 2][glycan]) / 3;
  };
  // G2S1 doubled and G0F halved in the cases, within the 10 % variation.
  EXPECT_NEAR(groupMean(5, 3) / groupMean(5, 0), 2, 0.4);
  EXPECT_NEAR(groupMean(1, 3) / groupMean(1, 0), 0.5, 0.1);
  // The trisialylated glycan only in the cases.
  for (std::size_t s = 0; s < 6; ++s) EXPECT_EQ(areas[s][8] > 0, s >= 3) << samples[s].Name;
  // The faint G1 at about a tenth in control2 and case2.
  EXPECT_LT(areas[1][9], areas[0][9] / 5);
  EXPECT_LT(areas[4][9], areas[3][9] / 5);
  EXPECT_GT(areas[1][9], 0);
}

}  // namespace
}  // namespace kestrin::testing
