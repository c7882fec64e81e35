#include "features/Elutions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kestrin {
namespace {

std::string Spans(const std::vector<ElutionSpan>& elutions) {
  std::string text;
  for (const ElutionSpan& e : elutions) {
    text +=
        std::to_string(e.First) + "-" + std::to_string(e.Last) + "@" + std::to_string(e.Apex) + " ";
  }
  return text;
}

struct ElutionCase {
  const char* Name;
  std::vector<double> Intensity;  // 0: the spectrum does not hold the signal
  const char* Expected;           // First-Last@Apex of each elution
};

class Elutions : public ::testing::TestWithParam<ElutionCase> {};

TEST_P(Elutions, AreCutAtGapsAndDeepValleys) {
  const std::vector<double>& intensity = GetParam().Intensity;
  std::vector<bool> holds;
  for (const double value : intensity) holds.push_back(value > 0);
  EXPECT_EQ(Spans(FindElutions(intensity, holds, 3)), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    FeatureSearch, Elutions,
    ::testing::Values(
        ElutionCase{"OnePeak", {0, 1, 4, 9, 4, 1, 0}, "1-5@3 "},
        // Two spectra without the signal are bridged, three are not.
        ElutionCase{"TwoMissing", {1, 5, 9, 0, 0, 9, 5, 1}, "0-7@2 "},
        ElutionCase{"ThreeMissing", {1, 5, 9, 0, 0, 0, 9, 5, 1}, "0-2@2 6-8@6 "},
        // Too few scans: none.
        ElutionCase{"TwoScans", {0, 5, 9, 0, 0, 0, 0}, ""},
        // Smoothed over three, the valley at 5 holds (2 + 1 + 2) / 3, a fourth
        // of the lower side's (8 + 10 + 2) / 3: deep enough, and the valley's
        // spectrum goes to neither.
        ElutionCase{"DeepValley", {1, 4, 8, 10, 2, 1, 2, 8, 10, 8, 4, 1}, "0-4@3 6-11@8 "},
        // (6 + 5 + 6) / 3 against (8 + 10 + 6) / 3: not deep enough.
        ElutionCase{"ShallowValley", {1, 4, 8, 10, 6, 5, 6, 8, 10, 8, 4, 1}, "0-11@3 "},
        // A deep valley with too few scans beyond: no cut.
        ElutionCase{"ValleyAtTheEnd", {1, 4, 8, 10, 8, 4, 1, 0.1, 3}, "0-8@3 "},
        // A bump in the tail, below a twentieth of the apex: noise.
        ElutionCase{
            "BumpInTheTail", {100, 400, 800, 1000, 800, 40, 2, 1, 2, 30, 40, 20, 1}, "0-12@3 "}),
    [](const ::testing::TestParamInfo<ElutionCase>& info) { return info.param.Name; });

TEST(Elutions, OfTwoIsomersMeetAtTheirValley) {
  // Gaussians of sigma 2 spectra, 12 apart, the second 0.4 of the first:
  // the smoothed valley's lowest lies at 6 spectra from the first apex.
  std::vector<double> intensity;
  for (int s = 0; s < 40; ++s) {
    const double a = (s - 10) / 2.0;
    const double b = (s - 22) / 2.0;
    intensity.push_back(1e6 * std::exp(-a * a / 2) + 4e5 * std::exp(-b * b / 2));
  }
  const std::vector<bool> holds(intensity.size(), true);
  EXPECT_EQ(Spans(FindElutions(intensity, holds, 3)), "0-15@10 17-39@22 ");
}

}  // namespace
}  // namespace kestrin
