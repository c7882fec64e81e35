// The sums of the last rows: a table holds exactly the combinations whose
// sum lies in its range, and every lookup finds each of those whose key lies
// in its interval, once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <utility>
#include <vector>

#include "core/TailSums.h"

namespace kestrin {
namespace {

// One set of rows. Masses and MaxCounts are read by the same index, so both need the same length.
// Name becomes part of a test name, so it holds no spaces.
struct TailRows {
  const char* Name;
  std::vector<double> Masses;
  std::vector<int> MaxCounts;
};

void PrintTo(const TailRows& rows, std::ostream* out) { *out << rows.Name; }

class TailSumsLookup : public ::testing::TestWithParam<TailRows> {};

// Every combination with its sum, by counting through them one by one.
std::vector<std::pair<double, std::uint64_t>> AllCombinations(
    const TailRows& rows, std::vector<std::vector<int>>& counts) {
  std::vector<std::pair<double, std::uint64_t>> all;
  std::vector<int> current(rows.Masses.size(), 0);
  for (std::uint64_t index = 0;; ++index) {
    double sum = 0;
    // Added from the first row to the last. The ranges tested end exactly on such sums, so a sum
    // added in another order could round to the other side of an end and change the expected
    // count.
    for (size_t k = 0; k < current.size(); ++k) sum = sum + rows.Masses[k] * current[k];
    all.emplace_back(sum, index);
    // The position in counts equals the index, which the decoding check at the end of the lookup
    // test relies on.
    counts.push_back(current);
    // Counts like an odometer whose last row turns fastest: with maxima 15, 15, 15, index 15 is
    // {0, 0, 15} and index 16 is {0, 1, 0}.
    int k = static_cast<int>(current.size()) - 1;
    while (k >= 0 && current[k] == rows.MaxCounts[k]) current[k--] = 0;
    // All rows stood at their maxima and were set back to 0, so the last combination is already
    // stored. With maxima of 0 this happens after the first one.
    if (k < 0) return all;
    ++current[k];
  }
}

std::vector<TailSums::Row> RowsOf(const TailRows& rows) {
  std::vector<TailSums::Row> result;
  for (size_t k = 0; k < rows.Masses.size(); ++k) {
    TailSums::Row row;
    row.Mass = rows.Masses[k];
    row.MaxCount = rows.MaxCounts[k];
    const double atZero = row.Mass * 0.0;
    const double atMax = row.Mass * row.MaxCount;
    // A negative mass turns the ends round: -18.01056 with a maximum of 6 has its least sum,
    // -108.06336, at the maximum and its greatest at count 0.
    row.Least = row.Mass < 0 ? atMax : atZero;
    row.Greatest = row.Mass < 0 ? atZero : atMax;
    result.push_back(row);
  }
  return result;
}

// The key the table documents for a sum.
double KeyOf(double sum, double modulus) {
  // A modulus of 0 stands for a table keyed by the sums themselves, and Residue is not called with
  // it.
  return modulus == 0 ? sum : TailSums::Residue(sum, modulus);
}

// The distance of `residue` from the exact residue fmod gives, taken
// around the circle of the modulus.
double DistanceFromExact(double value, double modulus, double residue) {
  // fmod is exact and takes the sign of the value: -50 and 100 give -50, which becomes 50.
  double exact = std::fmod(value, modulus);
  if (exact < 0) exact += modulus;  // a rounding at most, within the bound
  const double apart = std::fabs(residue - exact);
  // Where the circle closes, the plain difference misleads: with modulus 100, 99.999 and 0.001 are
  // 99.998 apart one way but 0.002 the other.
  return std::min(apart, std::fabs(apart - modulus));
}

// Two roundings of numbers no larger than |value| + modulus.
double ResidueBound(double value, double modulus) {
  // The last place of a double x is worth at most |x| * 2^-52; this allows two of them.
  return 2 * std::ldexp(std::fabs(value) + modulus, -52);
}

TEST(TailSumsResidue, LiesInTheCircleWithinTwoRoundingsOfTheExactResidue) {
  struct Case {
    double Value;
    double Modulus;
    double Expected;  // exact, by hand
  };
  const Case cases[] = {
      {0.0, 97.05276, 0.0},
      {-0.0, 97.05276, 0.0},
      {250.0, 100.0, 50.0},
      {300.0, 100.0, 0.0},
      {-50.0, 100.0, 50.0},
      {-300.0, 100.0, 0.0},
      {99.5, 100.0, 99.5},
      {-0.25, 1.0, 0.75},
      {7.0, 0.5, 0.0},
      {0x1p60 + 0x1p8, 0x1p8, 0.0},
      {-(0x1p60 + 0x1p9), 0x1p10, 0x1p9},
      {0x1p53 + 2.0, 3.0, 1.0},  // 2^53 is 2 mod 3
  };
  for (const Case& c : cases) {
    const double residue = TailSums::Residue(c.Value, c.Modulus);
    EXPECT_GE(residue, 0.0) << c.Value << " mod " << c.Modulus;
    // The modulus itself is allowed: the exact residue of -1e-30 by 100 lies so close below 100
    // that the nearest double is 100. The comparison below therefore goes around the circle too.
    EXPECT_LE(residue, c.Modulus) << c.Value << " mod " << c.Modulus;
    EXPECT_LE(std::min(std::fabs(residue - c.Expected),
                       std::fabs(std::fabs(residue - c.Expected) - c.Modulus)),
              ResidueBound(c.Value, c.Modulus))
        << c.Value << " mod " << c.Modulus << " gave " << residue;
    // Quotients from 2^52 on are left to the exact residue.
    if (std::fabs(c.Value / c.Modulus) >= 0x1p52) {
      // Of the cases above, (2^60 + 2^8) / 2^8 = 2^52 + 1 is the one that gets here.
      EXPECT_EQ(residue, c.Expected) << c.Value << " mod " << c.Modulus;
    }
  }

  // Values of every sign and size about the modulus, and near its multiples.
  std::mt19937_64 random(19);
  for (int i = 0; i < 200000; ++i) {
    // From 2^-10 up to just below 2^30.
    const double modulus =
        std::ldexp(1.0 + (random() % 1000000) / 1e6, static_cast<int>(random() % 40) - 10);
    // A whole number from -1000000 to 999999. The cast to a signed type comes before the
    // subtraction, which would wrap around in the generator's unsigned type.
    const double multiple =
        static_cast<double>(static_cast<std::int64_t>(random() % 2000000) - 1000000);
    // The shift leaves 53 random bits, as many as a double holds, scaled to below 1. The power of
    // two then spreads the quotients up to 2^59, to both sides of the 2^52 from which the exact
    // residue is used.
    double value = std::ldexp(static_cast<double>(random() >> 11), -53) *
                   std::ldexp(1.0, static_cast<int>(random() % 60)) * modulus;
    // A third of the values are multiples as rounded, a third the doubles next to them, where a
    // quotient is most easily rounded to the wrong whole number; the rest keep the spread value.
    if (i % 3 == 0) value = multiple * modulus;
    if (i % 3 == 1)
      value = std::nextafter(multiple * modulus, (random() & 1) ? HUGE_VAL : -HUGE_VAL);
    if (random() & 1) value = -value;
    const double residue = TailSums::Residue(value, modulus);
    ASSERT_GE(residue, 0.0) << value << " mod " << modulus;
    ASSERT_LE(residue, modulus) << value << " mod " << modulus;
    ASSERT_LE(DistanceFromExact(value, modulus, residue), ResidueBound(value, modulus))
        << value << " mod " << modulus << " gave " << residue;
  }
}

// Interval ends on values, between them, beyond them, reversed and infinite.
std::vector<std::pair<double, double>> Intervals(const std::vector<double>& values, int count,
                                                 std::uint64_t seed) {
  std::mt19937_64 random(seed);
  std::vector<std::pair<double, double>> intervals = {
      {-HUGE_VAL, HUGE_VAL}, {HUGE_VAL, -HUGE_VAL}, {1e300, HUGE_VAL}, {-HUGE_VAL, -1e300}};
  for (int i = 0; i < count; ++i) {
    const double a = values[random() % values.size()];
    const double b = values[random() % values.size()];
    // Matters near 0: for a = 0 the interval runs from 2^-60 to 2^-59. For a finite a of size 1 or
    // more the nudge is lost in rounding and the interval is the point a.
    const double nudge = std::ldexp(std::fabs(a) + 1, -60);
    switch (i % 4) {
      case 0:
        intervals.emplace_back(std::min(a, b), std::max(a, b));
        break;
      case 1:
        intervals.emplace_back(a, a);
        break;
      case 2:
        intervals.emplace_back(a + nudge, a + 2 * nudge);
        break;
      default:
        // Starts just above a, so a itself is left out. b may lie below it, which makes a reversed
        // interval that holds nothing.
        intervals.emplace_back(std::nextafter(a, HUGE_VAL), b);
        break;
    }
  }
  return intervals;
}

TEST_P(TailSumsLookup, KeepsExactlyTheSumsWithinItsRangeAndFindsThemByKey) {
  const TailRows& rows = GetParam();
  std::vector<std::vector<int>> counts;
  const auto all = AllCombinations(rows, counts);
  std::vector<double> sums;
  for (const auto& entry : all) sums.push_back(entry.first);
  const std::vector<TailSums::Row> tailRows = RowsOf(rows);

  // Whole tables, tables of part of the sums, keyed by sum or by residue.
  for (const double modulus : {0.0, std::fabs(rows.Masses.front()), 0.7}) {
    for (const auto& [low, high] : Intervals(sums, 24, 11)) {
      std::vector<std::pair<double, std::uint64_t>> kept;
      for (const auto& [sum, index] : all) {
        if (sum >= low && sum <= high) kept.emplace_back(KeyOf(sum, modulus), index);
      }
      const std::uint64_t count = TailSums::CountWithin(tailRows, low, high, all.size());
      ASSERT_EQ(count, kept.size()) << "range " << low << " to " << high;
      if (count > 0) {
        // With a limit one below the true count the answer is still the count, so a caller can
        // tell that its limit was exceeded.
        EXPECT_EQ(TailSums::CountWithin(tailRows, low, high, count - 1), count);
      }
      const TailSums tail(tailRows, low, high, modulus, count);
      ASSERT_EQ(tail.Size(), kept.size());
      std::vector<double> keys;
      for (const auto& entry : kept) keys.push_back(entry.first);
      // Intervals draws its ends by random() % values.size(), so an empty table needs a
      // stand-alone key to avoid dividing by zero.
      if (keys.empty()) keys.push_back(0);
      for (const auto& [from, to] : Intervals(keys, 60, 5)) {
        std::vector<std::uint64_t> expected;
        for (const auto& [key, index] : kept) {
          if (key >= from && key <= to) expected.push_back(index);
        }
        std::vector<std::uint64_t> found;
        tail.ForEachIn(tail.Within(from, to), [&](std::uint32_t index) { found.push_back(index); });
        std::sort(found.begin(), found.end());
        // Equal neighbours show duplicates only because found was sorted just before;
        // std::includes below needs that order too.
        ASSERT_EQ(std::adjacent_find(found.begin(), found.end()), found.end())
            << "an entry found twice";
        std::vector<std::uint64_t> kinds;
        for (const auto& entry : kept) kinds.push_back(entry.second);
        std::sort(kinds.begin(), kinds.end());
        ASSERT_TRUE(std::includes(kinds.begin(), kinds.end(), found.begin(), found.end()))
            << "an index not in the table";
        std::sort(expected.begin(), expected.end());
        // Together with the check above: a lookup must give all entries whose key lies within, and
        // may give others as long as they belong to the table.
        ASSERT_TRUE(std::includes(found.begin(), found.end(), expected.begin(), expected.end()))
            << "modulus " << modulus << ", range " << low << " to " << high << ", keys " << from
            << " to " << to << ": an entry within missed";
      }
      // A failed ASSERT leaves the test by itself, a failed EXPECT does not; this stops after the
      // first range that failed.
      if (HasFailure()) return;
    }
  }

  const TailSums tail(tailRows, -HUGE_VAL, HUGE_VAL, 0, all.size());
  for (std::uint32_t index = 0; index < counts.size(); ++index) {
    std::vector<int> decoded(rows.Masses.size());
    // Decoding an index must give the counts that AllCombinations reached at that index, so the
    // table numbers combinations with the last row fastest as well.
    tail.Counts(index, decoded.data());
    ASSERT_EQ(decoded, counts[index]) << "index " << index;
  }
}

// Every entry a lookup of each interval meets, in the order met.
std::vector<std::vector<std::uint32_t>> LookupsOf(
    const TailSums& tail, const std::vector<std::pair<double, double>>& intervals) {
  std::vector<std::vector<std::uint32_t>> met;
  for (const auto& [from, to] : intervals) {
    // Added before the lookup, so an interval that meets nothing still keeps its place in the
    // result.
    met.emplace_back();
    tail.ForEachIn(tail.Within(from, to),
                   [&](std::uint32_t index) { met.back().push_back(index); });
  }
  return met;
}

TEST(TailSumsThreads, BuildTheSameTableOnAnyNumberOfThreads) {
  // Tables of some hundred thousand entries, large enough to be split;
  // keyed by sum and by residue, of all sums and of part of them.
  const TailRows peptide{"Peptide", {57.02146, 71.03711, 87.03203, 97.05276}, {25, 25, 25, 25}};
  const std::vector<TailSums::Row> rows = RowsOf(peptide);
  struct Table {
    double Low;
    double High;
    double Modulus;
  };
  for (const Table& table : {Table{-HUGE_VAL, HUGE_VAL, 0.0}, Table{2000.0, 4000.0, 0.0},
                             Table{1000.0, 5000.5, 57.02146}, Table{3000.0, 6000.0, 0.7}}) {
    // The limit of 2^30 lies far above the 26^4 = 456976 combinations of these rows, so it does
    // not cut the count short.
    const std::uint64_t count = TailSums::CountWithin(rows, table.Low, table.High, 1u << 30);
    ASSERT_GE(count, 3u << 16) << "too few entries to split";
    const TailSums one(rows, table.Low, table.High, table.Modulus, count, 1);
    std::vector<double> keys = {table.Low, table.High, table.Modulus};
    for (double key = table.Modulus > 0 ? 0 : 1500; key < 5500; key += 37.77) keys.push_back(key);
    const auto intervals = Intervals(keys, 40, 3);
    const auto expected = LookupsOf(one, intervals);
    for (const unsigned threads : {2u, 3u, 7u}) {
      const TailSums several(rows, table.Low, table.High, table.Modulus, count, threads);
      ASSERT_EQ(several.Size(), one.Size());
      // Compares the entries in the order met, not just as sets, so the threads must leave the
      // table in the same order as a single thread does.
      EXPECT_EQ(LookupsOf(several, intervals), expected)
          << threads << " threads, " << table.Low << " to " << table.High << " modulus "
          << table.Modulus;
    }
  }
}

// EqualMasses puts 13^3 = 2197 combinations on 37 sums, so many entries share a key. ZeroMass has
// 20 combinations with the sum 0, and its first mass makes the second modulus 0 as well.
// OneCombination holds nothing but index 0. In TinyAndHuge 1e-300 is lost in rounding once 1e12 is
// added.
INSTANTIATE_TEST_SUITE_P(
    Rows, TailSumsLookup,
    ::testing::Values(TailRows{"Peptide", {57.02146, 71.03711, 87.03203}, {15, 15, 15}},
                      TailRows{"EqualMasses", {100, 100, 100}, {12, 12, 12}},
                      TailRows{"MixedSigns", {14.01565, -18.01056, 0.1}, {12, 6, 40}},
                      TailRows{"AllNegative", {-3.5, -0.25}, {9, 17}},
                      TailRows{"ZeroMass", {0, 0}, {3, 4}},
                      TailRows{"OneCombination", {5, 7}, {0, 0}},
                      TailRows{"TinyAndHuge", {1e-300, 1e12, 0.3}, {7, 5, 9}}),
    [](const ::testing::TestParamInfo<TailRows>& info) { return info.param.Name; });

}  // namespace
}  // namespace kestrin
