#include "core/SearchPlan.h"

#include <algorithm>
#include <cmath>

#include "core/HitList.h"

namespace kestrin {
namespace {

// The relative costs of the steps of a search, from measurements: a block
// bounded and bisected, a lookup in the tail sums, a near miss confirmed,
// a tail sum counted, computed and sorted.
constexpr double BlockCost = 1;
constexpr double LookupCost = 1.5;
constexpr double CandidateCost = 1;
constexpr double TailEntryCost = 2.5;

// Rows whose counts are spread over more cells than this are taken as
// spread evenly over their span.
constexpr int SpikedCounts = 8;
constexpr int Cells = 256;

// How many sums of some rows lie in each of Cells equal cells spanning all
// sums of the form; counts within a cell are taken as spread evenly.
class SumHistogram {
 public:
  SumHistogram(double origin, double cellWidth)
      : m_origin(origin), m_width(cellWidth), m_count(Cells, 0.0), m_before(Cells + 1, 0.0) {
    Add(Position(0), 1);
    Accumulate();
  }

  // The sums of these rows and one more row.
  void AddRow(const TailSums::Row& row) {
    const std::vector<double>& before = m_before;
    const double counts = row.MaxCount + 1.0;
    std::vector<double> next(Cells, 0.0);
    if (row.MaxCount < SpikedCounts) {
      for (int c = 0; c <= row.MaxCount; ++c) {
        const double shift = row.Mass * c / m_width;
        for (int i = 0; i < Cells; ++i) {
          if (m_count[i] != 0) AddTo(next, i + 0.5 + shift, m_count[i]);
        }
      }
    } else {
      const double from = row.Least / m_width;
      const double to = row.Greatest / m_width;
      const double density = counts / (to - from);
      for (int j = 0; j < Cells; ++j) {
        const double middle = j + 0.5;
        next[j] = density * (Below(before, middle - from) - Below(before, middle - to));
      }
    }
    m_count = std::move(next);
    Accumulate();
  }

  // The sums in [low, high].
  double Within(double low, double high) const {
    if (!(low <= high)) return 0;
    return std::max(0.0, Below(m_before, Position(high)) - Below(m_before, Position(low)));
  }

 private:
  double Position(double sum) const { return (sum - m_origin) / m_width; }

  static void AddTo(std::vector<double>& cells, double position, double count) {
    const double cell = std::clamp(std::floor(position), 0.0, Cells - 1.0);
    cells[static_cast<size_t>(cell)] += count;
  }

  void Add(double position, double count) { AddTo(m_count, position, count); }

  void Accumulate() {
    for (int i = 0; i < Cells; ++i) m_before[i + 1] = m_before[i] + m_count[i];
  }

  // The counts below `position` (in cells), counting part of its cell.
  static double Below(const std::vector<double>& before, double position) {
    if (!(position > 0)) return 0;
    if (position >= Cells) return before[Cells];
    const int cell = static_cast<int>(position);
    return before[cell] + (before[cell + 1] - before[cell]) * (position - cell);
  }

  double m_origin;
  double m_width;
  std::vector<double> m_count;
  std::vector<double> m_before;  // m_before[i]: the counts below cell i
};

}  // namespace

std::vector<SearchPlan> RankPlans(const std::vector<TailSums::Row>& rows,
                                  const std::vector<SumWindow>& windows, double margin) {
  const int n = static_cast<int>(rows.size());
  std::vector<SearchPlan> plans;
  // PL[k], PG[k]: the least and greatest sums of rows 0 .. k-1; RL[k], RG[k]
  // those of rows k .. n-1.
  std::vector<double> PL(n + 1, 0.0), PG(n + 1, 0.0), RL(n + 1, 0.0), RG(n + 1, 0.0);
  for (int k = 0; k < n; ++k) {
    PL[k + 1] = PL[k] + rows[k].Least;
    PG[k + 1] = PG[k] + rows[k].Greatest;
  }
  for (int k = n; k-- > 0;) {
    RL[k] = RL[k + 1] + rows[k].Least;
    RG[k] = RG[k + 1] + rows[k].Greatest;
  }
  const double span = PG[n] - PL[n];
  if (n < 2 || windows.empty() || !(span > 0) || !std::isfinite(span)) {
    plans.push_back({});
    return plans;
  }

  const double cellWidth = span / Cells;
  std::vector<SumHistogram> prefix;  // prefix[k]: the sums of rows 0 .. k-1
  prefix.emplace_back(PL[n], cellWidth);
  for (int k = 0; k < n; ++k) {
    prefix.push_back(prefix.back());
    prefix.back().AddRow(rows[k]);
  }

  // blocks[k]: the blocks with rows 0 .. k-1 fixed whose bounds meet a
  // window, weighted by the share of the search done before its 500th hit.
  double lowest = windows.front().Low;
  double highest = windows.front().High;
  std::vector<double> blocks(n + 1, 0.0);
  std::vector<double> blocksPerWidth(n + 1, 0.0);
  for (const SumWindow& window : windows) {
    lowest = std::min(lowest, window.Low);
    highest = std::max(highest, window.High);
    const double hits = prefix[n].Within(window.Low, window.High);
    const double share = hits > MaxHits ? MaxHits / hits : 1.0;
    const double width = window.High - window.Low + 2 * margin;
    for (int k = 0; k <= n; ++k) {
      const double count =
          share * std::max(1.0, prefix[k].Within(window.Low - RG[k], window.High - RL[k]));
      blocks[k] += count;
      blocksPerWidth[k] += count * width;
    }
  }
  // The blocks above a lookup: bounded, bisected and searched on.
  std::vector<double> above(n + 1, 0.0);
  for (int k = 1; k <= n; ++k) above[k] = above[k - 1] + blocks[k];

  const double expectedHits = blocks[n];
  plans.push_back(
      {SearchPlan::Way::Bounds, n, BlockCost * above[n - 1] + CandidateCost * expectedHits});

  std::uint64_t combinations = 1;  // of rows k .. n-1
  for (int k = n; k-- > 0;) {
    combinations *= static_cast<std::uint64_t>(rows[k].MaxCount) + 1;
    if (combinations >= (std::uint64_t{1} << 32)) break;
    // The sums of rows k .. n-1 that a hit could need, and the blocks of
    // those rows that making them bounds and bisects (twice: counted, then
    // kept).
    const double low = lowest - PG[k] - margin;
    const double high = highest - PL[k] + margin;
    SumHistogram tail(PL[n], cellWidth);
    double walked = 0;
    for (int j = k; j < n; ++j) {
      tail.AddRow(rows[j]);
      if (j + 1 < n) walked += tail.Within(low - RG[j + 1], high - RL[j + 1]);
    }
    const double sums = tail.Within(low, high);
    if (sums > 2.0 * static_cast<double>(MaxTailEntries)) continue;
    const double making = TailEntryCost * sums + 2 * BlockCost * walked;
    // Looked up below the blocks of rows 0 .. k-1.
    if (k <= n - 2) {
      const double cost =
          making + BlockCost * above[k] + LookupCost * blocks[k] + CandidateCost * expectedHits;
      plans.push_back({SearchPlan::Way::SortedTail, k, cost});
    }
    // With row k - 1 folded into them, below the blocks of rows 0 .. k-2:
    // each lookup confirms the sums whose residue falls in the window's.
    const int fold = k - 1;
    if (fold >= 0 && rows[fold].MaxCount >= 1 && rows[fold].Mass != 0) {
      const double perWidth = sums / std::fabs(rows[fold].Mass);
      const double cost = making + BlockCost * above[fold] + LookupCost * blocks[fold] +
                          CandidateCost * (perWidth * blocksPerWidth[fold] + expectedHits);
      plans.push_back({SearchPlan::Way::FoldedTail, fold, cost});
    }
  }
  std::stable_sort(plans.begin(), plans.end(),
                   [](const SearchPlan& a, const SearchPlan& b) { return a.Cost < b.Cost; });
  const auto bounds = std::find_if(plans.begin(), plans.end(), [](const SearchPlan& plan) {
    return plan.How == SearchPlan::Way::Bounds;
  });
  plans.erase(bounds + 1, plans.end());
  return plans;
}

}  // namespace kestrin
