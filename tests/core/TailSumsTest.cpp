// The sorted sums of the last rows: every lookup finds exactly the
// combinations whose sum lies in its interval.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "core/TailSums.h"

namespace kestrin {
namespace {

struct TailRows {
  const char* Name;
  std::vector<double> Masses;
  std::vector<int> MaxCounts;
};

void PrintTo(const TailRows& rows, std::ostream* out) { *out << rows.Name; }

class TailSumsLookup : public ::testing::TestWithParam<TailRows> {};

// Every combination with its sum, by counting through them one by one.
std::vector<std::pair<double, std::uint32_t>> AllCombinations(
    const TailRows& rows, std::vector<std::vector<int>>& counts) {
  std::vector<std::pair<double, std::uint32_t>> all;
  std::vector<int> current(rows.Masses.size(), 0);
  for (std::uint32_t index = 0;; ++index) {
    double sum = 0;
    for (size_t k = 0; k < current.size(); ++k) sum = sum + rows.Masses[k] * current[k];
    all.emplace_back(sum, index);
    counts.push_back(current);
    int k = static_cast<int>(current.size()) - 1;
    while (k >= 0 && current[k] == rows.MaxCounts[k]) current[k--] = 0;
    if (k < 0) return all;
    ++current[k];
  }
}

TEST_P(TailSumsLookup, FindsExactlyTheSumsWithinEachInterval) {
  const TailRows& rows = GetParam();
  std::vector<std::vector<int>> counts;
  const auto all = AllCombinations(rows, counts);
  const TailSums tail(rows.Masses.data(), rows.MaxCounts.data(),
                      static_cast<int>(rows.Masses.size()));

  for (std::uint32_t index = 0; index < counts.size(); ++index) {
    std::vector<int> decoded(rows.Masses.size());
    tail.Counts(index, decoded.data());
    ASSERT_EQ(decoded, counts[index]) << "index " << index;
  }

  // Interval ends on sums, between them, beyond them, reversed and infinite.
  std::mt19937_64 random(7);
  std::vector<std::pair<double, double>> intervals = {
      {-HUGE_VAL, HUGE_VAL}, {HUGE_VAL, -HUGE_VAL}, {1e300, HUGE_VAL}, {-HUGE_VAL, -1e300}};
  for (int i = 0; i < 300; ++i) {
    const double a = all[random() % all.size()].first;
    const double b = all[random() % all.size()].first;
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
        intervals.emplace_back(std::nextafter(a, HUGE_VAL), b);
        break;
    }
  }
  for (const auto& [low, high] : intervals) {
    std::vector<std::pair<double, std::uint32_t>> expected;
    for (const auto& entry : all) {
      if (entry.first >= low && entry.first <= high) expected.push_back(entry);
    }
    std::vector<std::pair<double, std::uint32_t>> found;
    double previous = -HUGE_VAL;
    tail.ForEachWithin(low, high, [&](const TailSums::Entry& entry) {
      EXPECT_GE(entry.Sum, previous) << "not in ascending order";
      previous = entry.Sum;
      found.emplace_back(entry.Sum, entry.Index);
    });
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    ASSERT_EQ(found, expected) << "interval " << low << " to " << high;
  }
}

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
