/*
 * Pins down how doubles turn into text and back, and how a double times a power of ten rounds to a
 * 64-bit integer. Parameterised tables hold chosen edge cases; seeded loops then compare large
 * numbers of random doubles with std::to_chars or with a second route through the tested
 * functions. NumericValue and NumberText are checked separately and also chained, and
 * NumberTextValue must match that chain bit for bit, so a change to the text format or to the
 * reading rules can fail several tests at once. The tests share no mutable state: each loop owns
 * its generator, and they can run in any order.
 */
#include "core/NumberConversions.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <random>
#include <string>

namespace kestrin {
namespace {

struct ValueCase {
  const char* Text;
  double Expected;
  // GoogleTest finds this friend through argument-dependent lookup and uses it to show the
  // parameter; without it a failure would dump the raw bytes of the struct. The quotes keep the
  // empty text and leading blanks visible.
  friend void PrintTo(const ValueCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }
};

class NumericValueTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(NumericValueTest, ReadsTheLeadingNumber) {
  const ValueCase& c = GetParam();
  const double value = NumericValue(c.Text);
  EXPECT_EQ(value, c.Expected) << '"' << c.Text << '"';
  // The comparison above treats -0.0 and 0.0 as equal, so the sign needs its own check. It matters
  // for "-0" and "-1e-999", which must keep the minus, and for "-" and "-.", which must not.
  EXPECT_EQ(std::signbit(value), std::signbit(c.Expected)) << '"' << c.Text << '"';
}

constexpr double Largest = std::numeric_limits<double>::max();

// The number ends at the first character that cannot continue it, and an exponent without digits
// is dropped, so "1e+" reads as 1. Spaces, tabs and line feeds are skipped even between digits ("
// 1 2" is 12), but a carriage return stops the reading. &H and &O start hexadecimal and octal. Too
// large a value becomes the largest finite double with its sign, not infinity, while zero digits
// stay zero under any exponent shown here.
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
  // The first character is the sign place: a minus for negative numbers, otherwise a space.
  // Negative zero counts as not negative and shows as " 0".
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
        // Just beside powers of ten, where the rounding carries or the
        // decimal exponent is one less, and halves at the 16th digit,
        // which go to the even digit.
        TextCase{999.9999999999999, " 1000"}, TextCase{0.0009999999999999998, " 0.001"},
        TextCase{0.00010000000000000002, " 0.0001"}, TextCase{9.999999999999999e-05, " 0.0001"},
        TextCase{9.99999999999999e-05, " 9.99999999999999E-05"},
        TextCase{99999999999999.98, " 100000000000000"}, TextCase{0.009999999999999995, " 0.01"},
        TextCase{1500.10799877, " 1500.10799877"}, TextCase{1234567890123.125, " 1234567890123.12"},
        TextCase{-1234567890123.375, "-1234567890123.38"},
        TextCase{std::numeric_limits<double>::infinity(), " Infinity"},
        TextCase{-std::numeric_limits<double>::infinity(), "-Infinity"},
        TextCase{std::numeric_limits<double>::quiet_NaN(), " NaN"}));

struct ScaledCase {
  double Magnitude;
  int Power;
  // Empty when there is no valid result: a product beyond 64 bits such as 2e19, a negative power,
  // or a magnitude that is negative, NaN or infinite. A product that rounds to zero is a result,
  // not a failure.
  std::optional<std::uint64_t> Expected;
};

class RoundedTimesPowerOfTenTest : public ::testing::TestWithParam<ScaledCase> {};

TEST_P(RoundedTimesPowerOfTenTest, RoundsTheExactProductHalvesToEven) {
  EXPECT_EQ(RoundedTimesPowerOfTen(GetParam().Magnitude, GetParam().Power), GetParam().Expected);
}

// The ties are exact in binary: 0.125 at power 2 is 12.5 and goes to 12, while 0.375 is 37.5 and
// goes to 38. The case of 0.1 at power 19 needs more than double arithmetic, because doubles near
// 1e18 lie 128 apart and cannot hold a value ending in 056.
INSTANTIATE_TEST_SUITE_P(
    Numbers, RoundedTimesPowerOfTenTest,
    ::testing::Values(ScaledCase{0.125, 2, 12}, ScaledCase{0.375, 2, 38}, ScaledCase{2.5, 0, 2},
                      ScaledCase{3.5, 0, 4}, ScaledCase{0.5, 0, 0}, ScaledCase{1.5, 0, 2},
                      // 0.1 is 0.1000000000000000055511151231257827... exactly.
                      ScaledCase{0.1, 19, 1000000000000000056u},
                      ScaledCase{1.8e19, 0, 18000000000000000000u},
                      ScaledCase{1234567890123.125, 2, 123456789012312u}, ScaledCase{1e-300, 19, 0},
                      ScaledCase{4503599627370497.0, 0, 4503599627370497u}, ScaledCase{0, 7, 0},
                      ScaledCase{2e19, 0, std::nullopt}, ScaledCase{1, 20, std::nullopt},
                      ScaledCase{1, -1, std::nullopt}, ScaledCase{-1, 0, std::nullopt},
                      ScaledCase{std::numeric_limits<double>::quiet_NaN(), 0, std::nullopt},
                      ScaledCase{std::numeric_limits<double>::infinity(), 0, std::nullopt}));

// Against the standard library's correctly rounded printing, over doubles
// of every binary exponent a form's numbers have and every power.
TEST(RoundedTimesPowerOfTenRandom, GivesTheDigitsTheLibraryPrints) {
  // The fixed seed repeats the same cases on every run of one build, so a failure can be
  // reproduced. Another standard library may draw different numbers, since the distribution's
  // algorithm is not fixed by the standard.
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 200000; ++i) {
    // The exponent runs from -40 to 49, so magnitudes stay below 2^49, about 5.6e14. With 19
    // decimals that is 15 digits before the point at most, well within the buffer below.
    const double magnitude = std::ldexp(std::uniform_real_distribution<double>(0.5, 1)(random),
                                        static_cast<int>(random() % 90) - 40);
    const int power = static_cast<int>(random() % 20);
    char printed[400];
    const char* end =
        std::to_chars(printed, printed + sizeof printed, magnitude, std::chars_format::fixed, power)
            .ptr;
    // Printing with as many decimals as the power and then dropping the point gives the rounded
    // product: 2.5 at power 2 prints as 2.50 and becomes 250. Magnitudes below 1 leave leading
    // zeros, which the conversion to an integer ignores.
    std::string digits;
    for (const char* c = printed; c != end; ++c) {
      if (*c != '.') digits += *c;
    }
    const std::optional<std::uint64_t> scaled = RoundedTimesPowerOfTen(magnitude, power);
    // Comparing text works as comparing numbers only because both sides have 20 digits here. The
    // limit is 2^64 - 1. A magnitude below 1 at power 19 also has 20 digits, but its leading zero
    // sorts it below the limit. This check also keeps std::stoull from throwing on overflow.
    if (digits.size() > 20 || (digits.size() == 20 && digits > "18446744073709551615")) {
      EXPECT_EQ(scaled, std::nullopt) << magnitude << " at " << power;
    } else {
      ASSERT_EQ(scaled, std::stoull(digits)) << magnitude << " at " << power;
    }
  }
}

// The number NumberText shows is the number rounded to 15 significant
// digits, as the standard library rounds it, over the range of masses and
// ratios and beyond.
TEST(NumberTextRandom, ShowsTheNumberRoundedToFifteenDigits) {
  std::mt19937_64 random(17122026);
  for (int i = 0; i < 200000; ++i) {
    const double number = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                     static_cast<int>(random() % 80) - 30);
    char printed[64];
    // Scientific form with 14 decimals has one digit before the point, hence 15 significant
    // digits.
    const char* end =
        std::to_chars(printed, printed + sizeof printed, number, std::chars_format::scientific, 14)
            .ptr;
    double rounded = 0;
    std::from_chars(printed, end, rounded);
    // Comparing the values read back leaves the layout out of this test; a wrong digit fails here,
    // while a misplaced zero or exponent style is left to the comparison with LibraryLayout.
    ASSERT_EQ(NumericValue(NumberText(number)), rounded)
        << std::string(printed, static_cast<std::size_t>(end - printed));
  }
}

// The text as the layout says, made from the library's 15 significant
// digits: the digits without trailing zeros, the point among them, or the
// exponent form below 1e-4 and from 1e15.
std::string LibraryLayout(double number) {
  std::string text = number < 0 ? "-" : " ";
  const double magnitude = std::fabs(number);
  // Whole numbers below 1e15 have at most 15 digits, so they print exactly with their own trailing
  // zeros. Zero of either sign also leaves here, as " 0".
  if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    return text + std::to_string(static_cast<unsigned long long>(magnitude));
  }
  char printed[64];
  const char* end =
      std::to_chars(printed, printed + sizeof printed, magnitude, std::chars_format::scientific, 14)
          .ptr;
  // The cast gives both arguments the same pointer type, which the iterator constructor of
  // std::string requires.
  const std::string scientific(static_cast<const char*>(printed), end);
  const std::size_t e = scientific.find('e');
  // Skipping index 1 removes the point. For 250.5 the text 2.50500000000000e+02 gives digits
  // 250500000000000 and exponent 2, and stripping zeros leaves 2505.
  std::string digits = scientific.substr(0, 1) + scientific.substr(2, e - 2);
  const int exponent = std::stoi(scientific.substr(e + 1));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  // The exponent is taken from the rounded text, so a carry to the next power of ten has already
  // been counted when the form is chosen.
  if (exponent < -4 || exponent >= 15) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    const int shown = std::abs(exponent);
    return text + (exponent < 0 ? "E-" : "E+") + (shown < 10 ? "0" : "") + std::to_string(shown);
  }
  // For 0.00025 the exponent is -4, which puts three zeros between the point and the digits 25.
  if (exponent < 0)
    return text + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  // The count of digits before the point: exponent 2 gives 3, so 2505 splits into 250.5.
  const auto whole = static_cast<std::size_t>(exponent) + 1;
  // Reached when rounding makes a fraction whole: 999.9999999999999 becomes digit 1 with exponent
  // 3, and three zeros restore 1000.
  if (digits.size() <= whole) return text + digits + std::string(whole - digits.size(), '0');
  return text + digits.substr(0, whole) + "." + digits.substr(whole);
}

TEST(NumberTextRandom, IsTheLayoutOfTheLibrarysDigits) {
  std::mt19937_64 random(20261218);
  for (int i = 0; i < 300000; ++i) {
    // Over the range of masses and beyond, and numbers of a few decimals
    // such as peaks and windows have, whose digits end in zeros.
    double number = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                               static_cast<int>(random() % 80) - 30);
    // Tiny negative numbers become -0.0 here, which both sides must write as " 0".
    if (i % 3 == 0) number = std::round(number * 1e4) / 1e4;
    ASSERT_EQ(NumberText(number), LibraryLayout(number)) << i;
  }
}

// What lets a saved form read back unchanged: the text of any finite double
// reads as the number it shows, and writing that number again gives the
// same text.
TEST(NumberTextRoundTrip, TextReadsBackAsTheNumberItShows) {
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    // Random bits spread the cases over the whole exponent range, subnormals included, which a
    // uniform distribution would hardly reach. About one pattern in 2048 is an infinity or NaN and
    // is skipped.
    const double x = std::bit_cast<double>(random());
    if (!std::isfinite(x)) continue;
    const std::string text = NumberText(x);
    const double back = NumericValue(text);
    // The texts are compared, not the doubles, because back is usually not x: only 15 digits
    // survive the first writing. What must hold is that a second writing changes nothing more.
    ASSERT_EQ(NumberText(back), text) << "x = " << x;
  }
}

// The text is 1.79769313486232E+308, above the largest double, so this relies on NumericValue
// stopping at the largest finite value instead of giving infinity.
TEST(NumberTextRoundTrip, TheLargestDoublesReadBackAsThemselves) {
  // Rounded to 15 digits they show a decimal just beyond the double range.
  EXPECT_EQ(NumericValue(NumberText(Largest)), Largest);
  EXPECT_EQ(NumericValue(NumberText(-Largest)), -Largest);
}

TEST(NumberTextRoundTrip, WholeNumbersAndShortDecimalsAreExact) {
  for (double x : {1.0, -7.0, 162.0528, 0.02, 1500.0, 2500.02, -18.01056, 32766.0}) {
    // Decimals of up to 15 significant digits survive the trip exactly, so the double itself can
    // be compared. A number such as 1.0 / 3 needs more digits and would fail here.
    EXPECT_EQ(NumericValue(NumberText(x)), x) << x;
  }
}

// NumberTextValue is the number a NumberText reads back as, without the
// text.
struct TextValueCase {
  double Number;
  // Zero for infinity and NaN, since their texts hold no number to read, and positive zero for
  // -0.0, since its text has no minus.
  double ReadBack;
};

class NumberTextValueTest : public ::testing::TestWithParam<TextValueCase> {};

TEST_P(NumberTextValueTest, IsTheNumberTheTextShows) {
  const double value = NumberTextValue(GetParam().Number);
  EXPECT_EQ(value, GetParam().ReadBack);
  EXPECT_EQ(std::signbit(value), std::signbit(GetParam().ReadBack));
}

INSTANTIATE_TEST_SUITE_P(
    Numbers, NumberTextValueTest,
    ::testing::Values(TextValueCase{1.0 / 3, 0.333333333333333},
                      TextValueCase{-2.0 / 3, -0.666666666666667},
                      TextValueCase{1622.5637742, 1622.5637742},
                      // 10 ppm below 505.49844, rounded to 15 digits.
                      TextValueCase{505.49844 - 505.49844 * 10 / 1e6, 505.4933850156},
                      // A tie, rounded to the even digit.
                      TextValueCase{1234567890123.125, 1234567890123.12},
                      TextValueCase{0.1 + 0.2, 0.3}, TextValueCase{32766, 32766},
                      TextValueCase{-0.0, 0.0}, TextValueCase{1e20 / 3, 3.33333333333333e19},
                      TextValueCase{1e-7 / 3, 3.33333333333333e-8},
                      TextValueCase{std::numeric_limits<double>::infinity(), 0.0},
                      TextValueCase{std::numeric_limits<double>::quiet_NaN(), 0.0}));

TEST(NumberTextValueRandom, IsWhatTheTextReadsBackAs) {
  std::mt19937_64 random(20261217);
  for (int i = 0; i < 400000; ++i) {
    // Half over the range of masses and beyond, half any bits at all.
    const double number = i % 2 == 0
                              ? std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                           static_cast<int>(random() % 80) - 30)
                              : std::bit_cast<double>(random());
    const double wanted = NumericValue(NumberText(number));
    // Comparing bits tells -0.0 from 0.0. Infinities and NaNs are not skipped in this loop, so
    // they too must give exactly what their text reads as.
    ASSERT_EQ(std::bit_cast<std::uint64_t>(NumberTextValue(number)),
              std::bit_cast<std::uint64_t>(wanted))
        << NumberText(number);
  }
}

TEST(AppendNumberText, AppendsTheText) {
  std::string row = "a,";
  AppendNumberText(row, -2.5);
  AppendNumberText(row, 1.0 / 3);
  // Existing text is kept and no separator is added; the gap before 0.333333333333333 is the space
  // in its sign place.
  EXPECT_EQ(row, "a,-2.5 0.333333333333333");
}

// Every count of decimals, against the standard library's correctly
// rounded printing, over magnitudes whose digits fit 64 bits and beyond
// them; a negative number that shows as zero loses its sign.
TEST(WriteFixedTextRandom, WritesTheDecimalsTheLibraryPrints) {
  std::mt19937_64 random(18122026);
  for (int i = 0; i < 200000; ++i) {
    // Magnitudes reach almost 2^59, so with up to 17 decimals the digits can run far past what 64
    // bits hold.
    const double number = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                     static_cast<int>(random() % 120) - 60);
    const int decimals = static_cast<int>(random() % 18);
    char printed[FixedTextCapacity];
    const char* end =
        std::to_chars(printed, printed + sizeof printed, number, std::chars_format::fixed, decimals)
            .ptr;
    std::string expected(printed, static_cast<std::size_t>(end - printed));
    // True when the text is made only of minus, zeros and point: -0.00 loses its sign, while -0.01
    // keeps it.
    if (expected[0] == '-' && expected.find_first_not_of("-0.") == std::string::npos) {
      expected.erase(0, 1);
    }
    char text[FixedTextCapacity];
    // The returned value bounds the string, so the test does not depend on a terminating null in
    // the buffer.
    ASSERT_EQ(std::string(text, WriteFixedText(text, number, decimals)), expected)
        << number << " with " << decimals;
  }
}

}  // namespace
}  // namespace kestrin
