/*
 * Pins how a choice of spectra and peaks is read and then applied. Text becomes ranges through
 * ParsePositionList, ranges become ascending positions through ChosenPositions, and KeptPeaks
 * narrows one spectrum's peaks by intensity. Each function is called on its own with values in
 * memory, so the tests share only constant input and can run in any order.
 */
#include "annotation/SpectrumSelection.h"

#include <gtest/gtest.h>

#include <utility>

#include "support/SpectrumPeakPrinter.h"

namespace kestrin {
namespace {

// --- position lists ---

struct PositionCase {
  const char* Text;
  std::vector<std::pair<std::size_t, std::size_t>> Ranges;  // empty: not a list
  // GoogleTest finds this by argument-dependent lookup; the quotes make a leading or trailing
  // blank visible in a failure.
  friend void PrintTo(const PositionCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }
};

class PositionList : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionList, ReadsPositionsAndRangesOrNothing) {
  const auto ranges = ParsePositionList(GetParam().Text);
  if (GetParam().Ranges.empty()) {
    EXPECT_FALSE(ranges.has_value());
    return;
  }
  ASSERT_TRUE(ranges.has_value());
  std::vector<std::pair<std::size_t, std::size_t>> read;
  for (const PositionRange& range : *ranges) read.emplace_back(range.First, range.Last);
  EXPECT_EQ(read, GetParam().Ranges);
}

// Ranges keep the order of the text and a single position p becomes {p, p}: "7-7,2" gives {7, 7},
// then {2, 2}, unsorted. 18446744073709551615 is 2^64 - 1, the largest 64-bit value; one more must
// be refused, not wrapped to 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, PositionList,
    ::testing::Values(PositionCase{"1", {{1, 1}}}, PositionCase{"1,3-5", {{1, 1}, {3, 5}}},
                      PositionCase{"7-7,2", {{7, 7}, {2, 2}}},
                      PositionCase{"18446744073709551615",
                                   {{18446744073709551615u, 18446744073709551615u}}},
                      PositionCase{"", {}}, PositionCase{"0", {}}, PositionCase{"1,", {}},
                      PositionCase{",1", {}}, PositionCase{"1,,2", {}}, PositionCase{"5-3", {}},
                      PositionCase{"1-2-3", {}}, PositionCase{"3-", {}}, PositionCase{"-3", {}},
                      PositionCase{"+1", {}}, PositionCase{" 1", {}}, PositionCase{"1 ", {}},
                      PositionCase{"1.5", {}}, PositionCase{"a", {}},
                      PositionCase{"18446744073709551616", {}}));

// --- peak filters ---

struct KeepCase {
  const char* What;
  std::optional<double> MinIntensity;
  std::optional<int> Top;
  std::vector<Peak> Kept;
  friend void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.What; }
};

class KeptPeaksOf : public ::testing::TestWithParam<KeepCase> {};

// Out of m/z order, with 300 and 500 of intensity 20 tied, and two peaks at
// m/z 400.
const std::vector<Peak> Unsorted = {
    {500, 20}, {100, 5}, {400, 7}, {300, 20}, {200, 50}, {400, 9},
};

TEST_P(KeptPeaksOf, FilterThenSortByMz) {
  SpectrumSelection selection;
  selection.MinIntensity = GetParam().MinIntensity;
  selection.Top = GetParam().Top;
  EXPECT_EQ(KeptPeaks(Unsorted, selection), GetParam().Kept);
}

// Top counts what MinIntensity leaves: a minimum of 8 leaves 50, 20, 20 and 9, and Top 3 then
// drops the 9. A minimum of 51 exceeds every intensity, which gives an empty list.
INSTANTIATE_TEST_SUITE_P(
    Filters, KeptPeaksOf,
    ::testing::Values(
        KeepCase{"All", {}, {}, {{100, 5}, {200, 50}, {300, 20}, {400, 7}, {400, 9}, {500, 20}}},
        KeepCase{"MinIntensityIsInclusive", 9, {}, {{200, 50}, {300, 20}, {400, 9}, {500, 20}}},
        KeepCase{"TopKeepsTheMostIntense", {}, 3, {{200, 50}, {300, 20}, {500, 20}}},
        KeepCase{"TieGoesToTheLowerMz", {}, 2, {{200, 50}, {300, 20}}},
        KeepCase{"TopAfterMinIntensity", 8, 3, {{200, 50}, {300, 20}, {500, 20}}},
        KeepCase{"TopBeyondTheCount",
                 {},
                 99,
                 {{100, 5}, {200, 50}, {300, 20}, {400, 7}, {400, 9}, {500, 20}}},
        KeepCase{"NoneLeft", 51, 2, {}}),
    [](const auto& info) { return std::string(info.param.What); });

// Positions count from 1, and no Scans means all of them. With five spectra, 4-9 is cut to 4 and
// 5, 2-2 repeats a position of 1-2, and 30-40 adds nothing.
TEST(ChosenPositions, AreTheScansWithinTheSourceInOrderEachOnce) {
  SpectrumSelection selection;
  EXPECT_EQ(ChosenPositions(selection, 3), (std::vector<std::size_t>{1, 2, 3}));
  selection.Scans = std::vector<PositionRange>{{4, 9}, {1, 2}, {2, 2}, {30, 40}};
  EXPECT_EQ(ChosenPositions(selection, 5), (std::vector<std::size_t>{1, 2, 4, 5}));
}

}  // namespace
}  // namespace kestrin
