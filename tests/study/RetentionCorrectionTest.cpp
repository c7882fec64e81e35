/*
 * Checks the piecewise linear map between a run's own times and the study's times: first how it is
 * fitted to shared apexes, then how it converts in both directions. The conversion tests build
 * their corrections from given knots and not by Fit, so a failure there points at the
 * interpolation alone.
 */
#include "study/RetentionCorrection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

namespace kestrin {
namespace {

using Knot = RetentionCorrection::Knot;

struct FitCase {
  const char* Name;
  std::vector<SharedApex> Apexes;
  std::vector<Knot> Knots;
};

class RetentionFit : public ::testing::TestWithParam<FitCase> {};

TEST_P(RetentionFit, GivesTheKnots) {
  EXPECT_EQ(RetentionCorrection::Fit(GetParam().Apexes).Knots(), GetParam().Knots);
}

// Values chosen to be exact in binary, so that the means are too.
INSTANTIATE_TEST_SUITE_P(
    Cases, RetentionFit,
    ::testing::Values(
        FitCase{"none", {}, {}},
        FitCase{
            "sortedByOwnTime", {{12, 12.5}, {4, 4.5}, {8, 8.5}}, {{4, 4.5}, {8, 8.5}, {12, 12.5}}},
        // The third point would fold time back: it is pooled with the second.
        FitCase{"violatorPooled", {{4, 4}, {8, 9}, {10, 7}, {12, 12}}, {{4, 4}, {9, 8}, {12, 12}}},
        FitCase{"oneOwnTimeOneKnot", {{5, 5}, {5, 6}, {9, 9}}, {{5, 5.5}, {9, 9}}}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST(RetentionCorrection, InterpolatesBetweenKnotsAndKeepsTheEndShiftsBeyondThem) {
  // Before the first knot its shift of 5 - 4 = 1 holds, so 0 gives 1; 10 is halfway from 8 to 12
  // and gives (8 + 13) / 2 = 10.5.
  const RetentionCorrection correction({{4, 5}, {8, 8}, {12, 13}});
  const double cases[][2] = {{0, 1}, {4, 5}, {6, 6.5}, {8, 8}, {10, 10.5}, {12, 13}, {20, 21}};
  for (const auto& [own, study] : cases) {
    EXPECT_EQ(correction.ToStudy(own), study) << own;
    EXPECT_EQ(correction.ToOwn(study), own) << study;
  }
}

TEST(RetentionCorrection, ToOwnOfAFlatStretchIsItsFirstTime) {
  // Own times 6 to 8 all map to 7, so the inverse has to choose one.
  const RetentionCorrection correction({{4, 5}, {6, 7}, {8, 7}, {10, 9}});
  EXPECT_EQ(correction.ToOwn(7), 6);
  EXPECT_EQ(correction.ToOwn(8), 9);
}

TEST(RetentionCorrection, WithoutKnotsIsTheIdentity) {
  const RetentionCorrection identity;
  EXPECT_EQ(identity.ToStudy(7.25), 7.25);
  EXPECT_EQ(identity.ToOwn(7.25), 7.25);
}

}  // namespace
}  // namespace kestrin
