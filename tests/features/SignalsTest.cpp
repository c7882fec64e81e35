// Competing readings of one signal, and the score they are ranked by.
#include "features/Signals.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "features/EnvelopeAngle.h"

namespace kestrin {
namespace {

// A reading of peaks `firstPeak` to 3 of the run (1000 each) at its
// positions from `k` on, as an ion of `charge` at m/z 1000; its formula
// one of its first group's count.
AssembledFeature Reading(std::int16_t firstGroup, double score, double errorPpm, int k = 0,
                         std::int16_t charge = -1, std::uint32_t firstPeak = 0) {
  AssembledFeature reading;
  Feature& feature = reading.Found;
  feature.Counts[0] = firstGroup;
  feature.Counts[1] = static_cast<std::int16_t>(10 - firstGroup);
  feature.Formula.Counts[0] = firstGroup;
  feature.IsotopeScore = score;
  feature.ErrorPpm = errorPpm;
  feature.IsotopeError = k;
  feature.Scans = 10;
  FeatureIon ion;
  ion.Charge = charge;
  ion.IsotopeMz = {1000};
  feature.Ions.push_back(ion);
  for (std::uint32_t peak = firstPeak; peak < 4; ++peak) {
    reading.Claims.push_back(
        {peak, 1000, static_cast<std::uint16_t>(k + static_cast<int>(peak - firstPeak)), charge});
  }
  return reading;
}

// Two compositions of one formula.
std::vector<AssembledFeature> OneFormula() {
  std::vector<AssembledFeature> readings = {Reading(3, 0.9, 1.0), Reading(5, 0.9, 1.0)};
  readings[0].Found.Formula = readings[1].Found.Formula;
  return readings;
}

// Each reading's rank and signal, in the order given ("#1 s1"), or "-"
// for one left out.
std::string Ranked(std::vector<AssembledFeature> readings, std::optional<double> runError) {
  SignalRanking ranking(8);
  ranking.Rank(readings, runError, {.Ppm = 10});
  std::string text;
  for (const AssembledFeature& reading : readings) {
    const Feature& feature = reading.Found;
    text += feature.Rank == 0
                ? std::string("-")
                : "#" + std::to_string(feature.Rank) + " s" + std::to_string(feature.Signal);
    if (feature.SameFormula > 0) text += " same " + std::to_string(feature.SameFormula);
    text += "; ";
  }
  return text;
}

struct SignalCase {
  const char* Name;
  std::vector<AssembledFeature> Readings;
  std::optional<double> RunError;
  const char* Expected;
};

class Signals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(Signals, RankTheirReadings) {
  EXPECT_EQ(Ranked(GetParam().Readings, GetParam().RunError), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    FeatureSearch, Signals,
    ::testing::Values(
        // A near-isobar scoring a little higher, 8 ppm off where the run is
        // 0.5: the mass error decides; by score alone it would not.
        SignalCase{"NearIsobarByMassError",
                   {Reading(4, 0.90, 8.0), Reading(6, 0.85, 0.5)},
                   0.0,
                   "#2 s1; #1 s1; "},
        SignalCase{"NearIsobarByScoreAlone",
                   {Reading(4, 0.90, 8.0), Reading(6, 0.85, 0.5)},
                   std::nullopt,
                   "#1 s1; #2 s1; "},
        // With the run 7.5 ppm off, the other is the nearer.
        SignalCase{"NearIsobarOfAnOffRun",
                   {Reading(4, 0.90, 8.0), Reading(6, 0.85, 0.5)},
                   7.5,
                   "#1 s1; #2 s1; "},
        // One formula: the same score and error; more of the first group
        // first, wherever it stands.
        SignalCase{"OneFormula", OneFormula(), 0.0, "#2 s1 same 1; #1 s1 same 1; "},
        // Its first isotope on the other's M+1: the other's isotope peaks.
        SignalCase{"AnM1ReadAsAMolecule",
                   {Reading(4, 0.95, 1.0), Reading(6, 0.9, 1.0, 0, -1, 1)},
                   0.0,
                   "#1 s1; -; "},
        // The same peaks read as the M+1 of a molecule a dalton lighter.
        SignalCase{"AMoleculeReadADaltonLower",
                   {Reading(4, 0.95, 1.0), Reading(6, 0.9, 1.0, 1)},
                   0.0,
                   "#1 s1; -; "},
        // A lower charge over a higher one's peaks.
        SignalCase{"ALowerCharge",
                   {Reading(4, 0.95, 1.0, 0, -2), Reading(6, 0.9, 1.0, 0, -1)},
                   0.0,
                   "#1 s1; -; "},
        // A shadow only of what is likely: below RecognisedScore the other
        // is an alternative.
        SignalCase{"UnderAnUnlikelyOne",
                   {Reading(4, 0.45, 1.0), Reading(6, 0.4, 1.0, 0, -1, 1)},
                   0.0,
                   "#1 s1; #2 s1; "}),
    [](const ::testing::TestParamInfo<SignalCase>& info) { return info.param.Name; });

TEST(Signals, OfDifferentPeaksAreApart) {
  std::vector<AssembledFeature> readings = {Reading(4, 0.9, 1.0), Reading(6, 0.9, 1.0)};
  // Its M+3 the other's: a quarter of its intensity.
  for (Claim& claim : readings[0].Claims) {
    if (claim.Peak < 3) claim.Peak += 4;
  }
  EXPECT_EQ(Ranked(readings, 0.0), "#1 s2; #1 s1; ");
}

struct AngleCase {
  std::vector<double> Observed;
  std::vector<double> Predicted;
  double Score;
};

class EnvelopeAngles : public ::testing::TestWithParam<AngleCase> {};

TEST_P(EnvelopeAngles, AreTheSquaredNormalisedAngle) {
  EXPECT_NEAR(EnvelopeAngleScore(GetParam().Observed, GetParam().Predicted), GetParam().Score,
              1e-12);
}

INSTANTIATE_TEST_SUITE_P(FeatureSearch, EnvelopeAngles,
                         ::testing::Values(AngleCase{{2, 1.8, 1}, {1, 0.9, 0.5}, 1},
                                           AngleCase{{1, 0}, {0, 1}, 0},
                                           // 45 degrees: 1 - 2 (π/4) / π = 0.5, squared.
                                           AngleCase{{1, 0}, {1, 1}, 0.25},
                                           // 60 degrees: cos 0.5; 1 - 2/3, squared.
                                           AngleCase{{1, 0}, {0.5, std::sqrt(0.75)}, 1.0 / 9},
                                           AngleCase{{0, 0}, {1, 1}, 0}));

}  // namespace
}  // namespace kestrin
