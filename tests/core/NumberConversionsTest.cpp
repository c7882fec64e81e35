#include "core/NumberConversions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace kestrin {
namespace {

struct ValueCase {
  const char* Text;
  double Expected;
  friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }
};

class NumericValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumericValueTest, ReadsTheLeadingNumber) {
  const ValueCase& c = GetParam();
  const double value = NumericValue(c.Text);
  EXPECT_EQ(value, c.Expected) << '"' << c.Text << '"';
  EXPECT_EQ(std::signbit(value), std::signbit(c.Expected)) << '"' << c.Text << '"';
}

constexpr double Largest = std::numeric_limits<double>::max();

INSTANTIATE_TEST_SUITE_P(
    Texts, NumericValueTest,
    ::testing::Values(ValueCase{"100", 100}, ValueCase{"12abc", 12}, ValueCase{"1,5", 1},
                      ValueCase{"1.2.3", 1.2}, ValueCase{"5.", 5}, ValueCase{".5", 0.5},
                      ValueCase{"-2.5", -2.5}, ValueCase{"+3", 3}, ValueCase{"1.5e2", 150},
                      ValueCase{"1E+2", 100}, ValueCase{"25e-2", 0.25}, ValueCase{"1e", 1},
                      ValueCase{"1e+", 1}, ValueCase{"1d2", 1}, ValueCase{"", 0},
                      ValueCase{"abc", 0}, ValueCase{"-", 0}, ValueCase{".", 0}, ValueCase{"-.", 0},
                      ValueCase{" 1 2", 12}, ValueCase{"- 5", -5}, ValueCase{"\t7\n", 7},
                      ValueCase{"\r7", 0}, ValueCase{"162.0528", 162.0528}, ValueCase{"0.1", 0.1},
                      ValueCase{"-0", -0.0}, ValueCase{"&H10", 16}, ValueCase{"&h1f", 31},
                      ValueCase{"&HFFFF", 65535}, ValueCase{"&O17", 15}, ValueCase{"&o777", 511},
                      ValueCase{"&Hxyz", 0}, ValueCase{"&H", 0}, ValueCase{"&", 0},
                      ValueCase{"&H1FFFFFFFFFFFFF", 9007199254740991.0},
                      // 2^80 - 1 has more bits than a double: the nearest double is 2^80.
                      ValueCase{"&HFFFFFFFFFFFFFFFFFFFF", 1208925819614629174706176.0},
                      ValueCase{"1e999", Largest}, ValueCase{"-1e999", -Largest},
                      ValueCase{"123456789e99999999999999999999", Largest}, ValueCase{"1e-999", 0},
                      ValueCase{"-1e-999", -0.0}, ValueCase{"0.000e99999", 0}));

struct TextCase {
  double Number;
  const char* Expected;
  friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.Expected; }
};

class NumberTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(NumberTextTest, WritesTheNumber) {
  EXPECT_EQ(NumberText(GetParam().Number), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTextTest,
    ::testing::Values(
        TextCase{0, " 0"}, TextCase{-0.0, " 0"}, TextCase{3, " 3"}, TextCase{-2, "-2"},
        TextCase{100.0, " 100"}, TextCase{4294967296.0, " 4294967296"},
        TextCase{999999999999999.0, " 999999999999999"}, TextCase{185.08003, " 185.08003"},
        TextCase{250.5, " 250.5"}, TextCase{100.0 / 3, " 33.3333333333333"},
        TextCase{2.0 / 3, " 0.666666666666667"}, TextCase{0.1 + 0.2, " 0.3"}, TextCase{0.5, " 0.5"},
        TextCase{-0.25, "-0.25"}, TextCase{0.0001, " 0.0001"}, TextCase{0.00001, " 1E-05"},
        TextCase{1.5e-5, " 1.5E-05"}, TextCase{1e15, " 1E+15"}, TextCase{-1e15, "-1E+15"},
        TextCase{1e15 + 0.5, " 1E+15"}, TextCase{999999999999999.9, " 1E+15"},
        TextCase{123456789012345678.0, " 1.23456789012346E+17"}, TextCase{1e300, " 1E+300"},
        TextCase{Largest, " 1.79769313486232E+308"},
        TextCase{std::numeric_limits<double>::denorm_min(), " 4.94065645841247E-324"},
        TextCase{1234567.891, " 1234567.891"}, TextCase{99.99999999999999, " 100"},
        TextCase{std::numeric_limits<double>::infinity(), " Infinity"},
        TextCase{-std::numeric_limits<double>::infinity(), "-Infinity"},
        TextCase{std::numeric_limits<double>::quiet_NaN(), " NaN"}));

// What lets a saved form read back unchanged: the text of any finite double
// reads as the number it shows, and writing that number again gives the
// same text.
TEST(NumberTextRoundTrip, TextReadsBackAsTheNumberItShows) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    const double x = std::bit_cast<double>(random());
    if (!std::isfinite(x)) continue;
    const std::string text = NumberText(x);
    const double back = NumericValue(text);
    ASSERT_EQ(NumberText(back), text) << "x = " << x;
  }
}

TEST(NumberTextRoundTrip, TheLargestDoublesReadBackAsThemselves) {
  // Rounded to 15 digits they show a decimal just beyond the double range.
  EXPECT_EQ(NumericValue(NumberText(Largest)), Largest);
  EXPECT_EQ(NumericValue(NumberText(-Largest)), -Largest);
}

TEST(NumberTextRoundTrip, WholeNumbersAndShortDecimalsAreExact) {
  for (double x : {1.0, -7.0, 162.0528, 0.02, 1500.0, 2500.02, -18.01056, 32766.0}) {
    EXPECT_EQ(NumericValue(NumberText(x)), x) << x;
  }
}

}  // namespace
}  // namespace kestrin
