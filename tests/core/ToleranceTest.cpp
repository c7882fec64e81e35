#include "core/Tolerance.h"

#include <gtest/gtest.h>

#include "core/FormState.h"
#include "core/NumberConversions.h"

namespace kestrin {
namespace {

struct RangeCase {
  double Mz;
  Tolerance Tol;
  const char* Low;
  const char* High;
  friend void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.Low << ".." << c.High; }
};

class TargetRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TargetRange, IsTheTargetPlusMinusTheTolerance) {
  FormState state;
  SetTargetRange(state, GetParam().Mz, GetParam().Tol);
  EXPECT_EQ(state.LowMass, GetParam().Low);
  EXPECT_EQ(state.HighMass, GetParam().High);
  // The values the search reads from those texts, made without them.
  const TargetRangeValues values = TargetRangeAround(GetParam().Mz, GetParam().Tol);
  EXPECT_EQ(values.Low, NumericValue(GetParam().Low));
  EXPECT_EQ(values.High, NumericValue(GetParam().High));
}

INSTANTIATE_TEST_SUITE_P(Windows, TargetRange,
                         ::testing::Values(
                             // 5 ppm of 1000 is 0.005.
                             RangeCase{1000, {.Ppm = 5}, " 999.995", " 1000.005"},
                             // 10 ppm of 1622.58 is 0.0162258.
                             RangeCase{1622.58, {.Ppm = 10}, " 1622.5637742", " 1622.5962258"},
                             RangeCase{1500, {.Da = 0.02}, " 1499.98", " 1500.02"},
                             RangeCase{200, {.Da = 0}, " 200", " 200"},
                             // A negative target keeps its window the right way round.
                             RangeCase{-400, {.Ppm = 500}, "-400.2", "-399.8"},
                             // Both: 10 ppm of 5000 is 0.05, wider than 0.02 Da.
                             RangeCase{5000, {.Ppm = 10, .Da = 0.02}, " 4999.95", " 5000.05"},
                             // Both: 10 ppm of 200 is 0.002, narrower than 0.02 Da.
                             RangeCase{200, {.Ppm = 10, .Da = 0.02}, " 199.98", " 200.02"},
                             // Both: 10 ppm of 2000 is 0.02, as wide as 0.02 Da.
                             RangeCase{2000, {.Ppm = 10, .Da = 0.02}, " 1999.98", " 2000.02"},
                             // Both, one of them 0: the other decides.
                             RangeCase{1000, {.Ppm = 5, .Da = 0}, " 999.995", " 1000.005"},
                             RangeCase{1500, {.Ppm = 0, .Da = 0.02}, " 1499.98", " 1500.02"}));

}  // namespace
}  // namespace kestrin
