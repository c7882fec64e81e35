#include "core/CombinationSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

#include "core/CountRun.h"
#include "core/RepaintSchedule.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "core/TailSums.h"
#include "core/VisitCount.h"

namespace kestrin::CombinationSearch {
namespace {

// Why skipping is exact. A combination's ratio is formed as
//   s = 0;  s = s + m[k] * c[k] for each counted row k in order;
//   r = (s + a) / q
// with one rounding per operation, a being the adduct mass (0 for a form).
// Rounded addition never decreases when either operand grows, a rounded
// product m * c is monotone in c (growing for m >= 0, shrinking for m < 0),
// and a rounded quotient s / q never decreases in s for q > 0. Adding the
// constant a once after the last rounded sum is monotone in s too, so the
// bounds below stay exact when every ratio is formed as (s + a) / q. So over a block whose first
// rows are fixed and whose later rows are free, the smallest ratio is exactly the one formed by
// this same order with each free product at its smallest value, and likewise for the largest. A
// block whose largest ratio is below every window, or whose smallest is above it, holds no hit.
// With the earlier rows fixed, the bounds of the blocks under one row's counts are monotone in that
// count too, so the counts whose blocks may hold hits of a window form one run, found by bisection;
// at the last counted row the block is a single combination and that run is the hits themselves.
// With several windows the run is that of the hull of the windows, and each count's block is then
// kept only when its bounds meet one of them.
//
// This needs finite terms (an infinity or NaN breaks the monotone order), so
// a form whose sums could overflow is searched one combination at a time.
// Signed zeros need no care: s starts at +0 and a rounded sum is -0 only
// when both operands are, so s is never -0, and adding a zero product (of
// either sign) leaves it unchanged; so does adding a = 0, which keeps the
// search of a form without an adduct exactly as it was.
//
// Where bounds stop pruning, the last rows are searched through their sums,
// grouped by value (TailSums): below each block of the rows above them, only
// the combinations whose sum lands within a margin of a window are looked at
// (with the few others that share their buckets), each confirmed with its
// ratio rounded exactly as its visit rounds it, so none is invented, and
// put in visit order before it is stored. The windows in sums are
// [q * Low - a, q * High - a], the sums s whose (s + a) / q may lie in the
// window. The margin covers every rounding, so none is lost: with u = 2^-53
// and X = the largest possible |sum| plus |a| plus the largest |q * Low|
// and |q * High| of the windows, the prefix sum, the tail's own sum, the sum
// of a visit with its adduct, its quotient and the window ends in sums each
// differ from their exact values by at most (rows + 2) * u * X, in all less
// than 2^-48 * X; the margin is 2^-40 * X, plus a tiny absolute part for
// quotients that underflow. Forms with values beyond 2^500, where these
// estimates would need care about overflow, go without tail sums.
//
// How many rows go to the tail, and whether the row above them is folded
// into it (LookUpFolded), is chosen by an estimate of the work (RankPlans)
// once the bounds alone have searched a number of blocks. The bounds search
// goes in visit order, so when it stops at the start of a block, every visit
// before that block (m_resumeAfter) has been searched and none after it.
// The search then starts again from the first combination with the chosen
// plan: it passes over each block that ends by m_resumeAfter, and in the
// blocks that hold it, drops the combinations that come before it; its
// progress calls begin there too. So each visit is searched once, by one of
// the two, and the hits stay in visit order.

// A form whose masses are all whole numbers below 2^53 in sum has exact
// sums: every product and every partial sum is a whole number below 2^53,
// and so exactly representable. Each sum is then a multiple of the greatest
// common divisor g of the masses within the least and greatest sums, and a
// ratio is that multiple divided by q, rounded once; since the quotient
// never decreases in the sum, a window that the ratios of no such multiple
// reach holds no hit at all. With an adduct (a != 0) the sums that are
// divided are no longer multiples of g, so the test is skipped.
constexpr double WholeSumLimit = 9007199254740992.0;  // 2^53

// One counted row that the search varies.
using CountedRow = TailSums::Row;

// One range the search looks for.
struct Window {
  double Low = 0;
  double High = 0;
  double LowSum = 0;   // q * Low - a, for the tail lookups
  double HighSum = 0;  // q * High - a
  bool Done = false;   // stopped at capacity, or provably without a hit
  int Stored = 0;
  VisitCount StoppedAt = 0;
  std::vector<Hit> Kept;  // RunWindows' hits
};

// A combination of the tail rows (and of a folded row) that is a hit of
// one window below the block being looked up.
struct TailHit {
  std::size_t Window;
  VisitCount Offset;  // the visits of the block before this combination's
  double Ratio;
  std::uint32_t Index;
  int FoldedCount;
};

// How many blocks the search looks at between two questions whether to
// stop.
constexpr std::uint32_t StopQuestionInterval = 256;

// The most plans with tail sums tried when the sums of the first ones turn
// out too many to keep.
constexpr int MaxTailAttempts = 3;

// Forms with a charge, an adduct, a range end or a possible sum beyond this magnitude
// (or a charge below its inverse) go without tail sums.
const double TailSumsMagnitude = std::ldexp(1.0, 500);

class Search {
 public:
  // With `hits` (Run): one window, stored into `hits`, progress shown;
  // without (RunWindows): the windows' hits kept apart, and `progress` only
  // asked whether to stop.
  Search(const SearchSettings& settings, std::vector<Window> windows, HitList* hits,
         SearchProgress& progress, const SearchTuning& tuning);

  void Run();
  std::vector<Window>& Windows() { return m_windows; }
  bool Stopped() const { return m_stopped; }

 private:
  bool BoundsAreExact() const;
  bool TailSumsAllowed() const;
  void SettleByLattice();
  // Rows `row` onward are free below a block whose partial sum is `sum`;
  // `before` visits precede the block. Returns false when the search ends
  // (every window done, or a plan chosen that starts it again).
  bool SearchBlock(int row, double sum, VisitCount before);
  // The block of rows m_lookupRow onward, through the tail sums.
  bool LookUp(double sum, VisitCount before);
  // Where a lookup below a block of sum `sum` starts reading the tail sums
  // for the search's one window.
  double LookupStart(double sum) const;
  void LookUpSorted(std::size_t window, double sum, double low, double high);
  void LookUpFolded(std::size_t window, double sum, double low, double high);
  bool SearchEveryCombination();
  // Chooses a plan; false when it needs the search to start again.
  bool ChoosePlan(VisitCount before);
  bool BuildTail(const SearchPlan& plan);
  // Hands an in-range combination of the counted varied rows to every window
  // holding `ratio`; false when that ends the search.
  bool HandOver(double ratio, VisitCount before);
  // Whether the combination of the counted rows in m_counts breaks a rule:
  // then it is no hit, neither stored nor counted toward any window's stop.
  // The rules name counted rows only, so the uncounted varied rows behind
  // it do not change the answer.
  bool BreaksRules() const { return m_rules != nullptr && !KeepsRules(*m_rules, m_counts); }
  // Stores the hits of one in-range combination of the counted varied rows
  // in one window: one for each combination of the uncounted varied rows
  // behind them. False when the window is full.
  bool StoreHits(std::size_t window, double ratio, VisitCount before);
  void WindowDone(std::size_t window);
  void ShowProgress(VisitCount visit);
  // Before a block whose visits start after `before`: shows the progress up
  // to there, and asks whether to stop. False when the search stops.
  bool GoOn(VisitCount before);
  // The ratio of a combination whose sum over every counted row is `sum`.
  double RatioOf(double sum) const { return (sum + m_adduct) / m_charge; }
  double LeastRatio(int fromRow, double sum) const;
  double GreatestRatio(int fromRow, double sum) const;
  // Whether some window not done meets [least, greatest]; calls `visit` for
  // each one that does.
  bool AnyWindowMeets(double least, double greatest) const;
  template <typename Visit>
  void ForEachWindowMeeting(double least, double greatest, Visit visit) const;
  void MergeOpenWindows();

  const SearchSettings& m_settings;
  const CountRules* m_rules;  // nullptr when there are none
  HitList* m_hits;
  SearchProgress& m_progress;
  std::optional<RepaintSchedule> m_repaints;
  bool m_stopped = false;
  // Blocks until the next StopRequested(); the first block asks.
  std::uint32_t m_untilStopQuestion = 1;
  SearchTuning m_tuning;
  double m_charge;  // |ChargeValue|
  double m_adduct;  // AdductMass

  std::vector<Window> m_windows;
  // The windows in order of Low, and the greatest High among the first j + 1.
  std::vector<std::size_t> m_byLow;
  std::vector<double> m_reachedHigh;
  // The union of the windows not done, as disjoint ranges in ascending order.
  std::vector<std::pair<double, double>> m_open;
  std::size_t m_windowsLeft = 0;

  // Rows 0 .. m_rowCount-1 are counted and varied; rows m_rowCount ..
  // VariedCount-1 are varied but add nothing to the sum (they lie at or
  // beyond GroupCount); counted rows from VariedCount on keep the count 0.
  int m_rowCount;
  std::array<CountedRow, MaxGroups> m_rows{};
  // The sum of |Mass| * MaxCount over those rows: no partial sum of any
  // combination is larger in magnitude.
  double m_magnitude = 0;
  // m_blockSize[k]: the visits of a block whose rows k onward are free.
  std::array<VisitCount, MaxGroups + 1> m_blockSize{};
  std::array<int, MaxGroups> m_counts{};

  std::uint64_t m_blocksSeen = 0;
  // Every visit up to and including this one has been searched.
  VisitCount m_resumeAfter = 0;
  bool m_startAgain = false;

  // Below blocks of rows 0 .. m_lookupRow-1, rows m_tailStart onward are
  // searched through m_tail (when m_lookupRow >= 0); a folded row lies
  // between them. m_margin widens the windows in sums.
  int m_lookupRow = -1;
  int m_tailStart = 0;
  std::optional<TailSums> m_tail;
  double m_margin = 0;
  std::vector<TailHit> m_found;
};

Search::Search(const SearchSettings& settings, std::vector<Window> windows, HitList* hits,
               SearchProgress& progress, const SearchTuning& tuning)
    : m_settings(settings),
      m_rules(settings.Rules && !settings.Rules->empty() ? settings.Rules.get() : nullptr),
      m_hits(hits),
      m_progress(progress),
      m_tuning(tuning),
      m_charge(std::fabs(settings.ChargeValue)),
      m_adduct(settings.AdductMass),
      m_windows(std::move(windows)),
      m_rowCount(std::min(settings.GroupCount, settings.VariedCount)) {
  if (hits != nullptr) m_repaints.emplace(settings.TotalCombinations, progress);
  for (int k = 0; k < m_rowCount; ++k) {
    CountedRow& row = m_rows[k];
    row.Mass = settings.MassValues[k];
    row.MaxCount = settings.MaxCounts[k];
    const double atZero = row.Mass * 0.0;
    const double atMax = row.Mass * static_cast<double>(row.MaxCount);
    row.Least = row.Mass < 0 ? atMax : atZero;
    row.Greatest = row.Mass < 0 ? atZero : atMax;
    m_magnitude = m_magnitude + std::fabs(row.Mass) * static_cast<double>(row.MaxCount);
  }
  VisitCount size = 1;
  for (int k = settings.VariedCount - 1; k >= 0; --k) {
    if (k < m_rowCount) m_blockSize[k + 1] = size;
    size *= static_cast<VisitCount>(settings.MaxCounts[k] + 1);
  }
  m_blockSize[0] = size;

  m_byLow.resize(m_windows.size());
  std::iota(m_byLow.begin(), m_byLow.end(), std::size_t{0});
  std::stable_sort(m_byLow.begin(), m_byLow.end(), [this](std::size_t a, std::size_t b) {
    return m_windows[a].Low < m_windows[b].Low;
  });
  double reached = -HUGE_VAL;
  for (const std::size_t w : m_byLow) {
    reached = std::max(reached, m_windows[w].High);
    m_reachedHigh.push_back(reached);
  }
  for (Window& window : m_windows) {
    // No ratio lies in an empty range (or one with a NaN end).
    window.Done = !(window.Low <= window.High);
    window.LowSum = m_charge * window.Low - m_adduct;
    window.HighSum = m_charge * window.High - m_adduct;
    if (!window.Done) ++m_windowsLeft;
  }
}

void Search::Run() {
  if (m_windowsLeft > 0 && BoundsAreExact()) SettleByLattice();
  if (m_windowsLeft > 0) {
    MergeOpenWindows();
    if (!BoundsAreExact()) {
      SearchEveryCombination();
    } else {
      if (!TailSumsAllowed()) m_tuning.BlocksBeforePlanning = 0;
      if (!SearchBlock(0, 0.0, 0) && m_startAgain && !m_stopped) {
        if (m_lookupRow == 0) {
          LookUp(0.0, 0);
        } else {
          SearchBlock(0, 0.0, 0);
        }
      }
    }
  }
  if (m_repaints && !m_stopped) {
    const Window& window = m_windows.front();
    m_repaints->Finish(window.Stored == MaxHits ? window.StoppedAt : m_blockSize[0]);
  }
}

bool Search::BoundsAreExact() const {
  if (!std::isfinite(m_charge) || !(m_charge > 0) || !std::isfinite(m_adduct)) return false;
  for (int k = 0; k < m_settings.GroupCount; ++k) {
    if (!std::isfinite(m_settings.MassValues[k])) return false;
  }
  // When the largest possible magnitude, adduct included, stays finite with
  // room for the roundings, no product or sum overflows.
  return m_magnitude + std::fabs(m_adduct) <= std::numeric_limits<double>::max() / 2;
}

bool Search::TailSumsAllowed() const {
  if (m_magnitude > TailSumsMagnitude || m_charge > TailSumsMagnitude ||
      m_charge < 1 / TailSumsMagnitude || std::fabs(m_adduct) > TailSumsMagnitude) {
    return false;
  }
  for (const Window& window : m_windows) {
    if (window.Done) continue;
    if (!(std::fabs(window.Low) <= TailSumsMagnitude) ||
        !(std::fabs(window.High) <= TailSumsMagnitude)) {
      return false;
    }
  }
  return true;
}

void Search::SettleByLattice() {
  if (m_magnitude >= WholeSumLimit || m_adduct != 0) return;
  std::int64_t step = 0;
  std::int64_t least = 0;
  std::int64_t greatest = 0;
  for (int k = 0; k < m_rowCount; ++k) {
    // A row that cannot vary adds nothing, whatever its mass; only the rows
    // that can are bounded by the magnitude test above.
    if (m_rows[k].MaxCount == 0) continue;
    const double mass = m_rows[k].Mass;
    if (mass != std::floor(mass)) return;
    step = std::gcd(step, static_cast<std::int64_t>(std::fabs(mass)));
    least += static_cast<std::int64_t>(m_rows[k].Least);
    greatest += static_cast<std::int64_t>(m_rows[k].Greatest);
  }
  if (step == 0) return;
  // The multiples t * step of the sums: t from first to last (least <= 0 <=
  // greatest, and division rounds toward zero).
  const std::int64_t first = least / step;
  const std::int64_t last = greatest / step;
  const auto ratio = [&](std::int64_t t) { return static_cast<double>(t * step) / m_charge; };
  for (std::size_t w = 0; w < m_windows.size(); ++w) {
    Window& window = m_windows[w];
    if (window.Done) continue;
    // The first multiple whose ratio reaches Low.
    std::int64_t low = first;
    std::int64_t high = last + 1;
    while (low < high) {
      const std::int64_t middle = low + (high - low) / 2;
      if (ratio(middle) >= window.Low) {
        high = middle;
      } else {
        low = middle + 1;
      }
    }
    if (low > last || !(ratio(low) <= window.High)) WindowDone(w);
  }
}

double Search::LeastRatio(int fromRow, double sum) const {
  for (int k = fromRow; k < m_rowCount; ++k) sum = sum + m_rows[k].Least;
  return RatioOf(sum);
}

double Search::GreatestRatio(int fromRow, double sum) const {
  for (int k = fromRow; k < m_rowCount; ++k) sum = sum + m_rows[k].Greatest;
  return RatioOf(sum);
}

void Search::MergeOpenWindows() {
  m_open.clear();
  for (const std::size_t w : m_byLow) {
    const Window& window = m_windows[w];
    if (window.Done) continue;
    if (!m_open.empty() && window.Low <= m_open.back().second) {
      m_open.back().second = std::max(m_open.back().second, window.High);
    } else {
      m_open.emplace_back(window.Low, window.High);
    }
  }
}

bool Search::AnyWindowMeets(double least, double greatest) const {
  // The first open range that does not end below `least`.
  const auto range = std::partition_point(
      m_open.begin(), m_open.end(),
      [least](const std::pair<double, double>& open) { return open.second < least; });
  return range != m_open.end() && range->first <= greatest;
}

template <typename Visit>
void Search::ForEachWindowMeeting(double least, double greatest, Visit visit) const {
  // The windows before the first whose prefix reaches `least` all end
  // below it; those after the last starting at or below `greatest` begin
  // above it.
  const auto from = std::partition_point(m_reachedHigh.begin(), m_reachedHigh.end(),
                                         [least](double high) { return high < least; });
  for (std::size_t j = static_cast<std::size_t>(from - m_reachedHigh.begin()); j < m_byLow.size();
       ++j) {
    const std::size_t w = m_byLow[j];
    const Window& window = m_windows[w];
    if (!(window.Low <= greatest)) break;
    if (!window.Done && window.High >= least) visit(w);
  }
}

void Search::ShowProgress(VisitCount visit) {
  // A search started again passes the visits searched before once more.
  if (m_repaints && visit >= m_resumeAfter) m_repaints->ShowUpTo(visit);
}

bool Search::GoOn(VisitCount before) {
  // A block can cost a few nanoseconds, less than asking; asked every
  // StopQuestionInterval blocks, a stop still comes within microseconds.
  if (--m_untilStopQuestion == 0) {
    m_untilStopQuestion = StopQuestionInterval;
    if (m_progress.StopRequested()) {
      m_stopped = true;
      return false;
    }
  }
  ShowProgress(before);
  return true;
}

bool Search::SearchBlock(int row, double sum, VisitCount before) {
  if (!GoOn(before)) return false;
  if (++m_blocksSeen == m_tuning.BlocksBeforePlanning && !ChoosePlan(before)) return false;
  const CountedRow& term = m_rows[row];
  const int next = row + 1;
  const double low = m_open.front().first;
  const double high = m_open.back().second;
  const auto partial = [&](int count) { return sum + term.Mass * static_cast<double>(count); };
  const auto below = [&](int count) { return GreatestRatio(next, partial(count)) < low; };
  const auto above = [&](int count) { return LeastRatio(next, partial(count)) > high; };

  // The counts whose blocks may hold hits lie between the run of blocks
  // below the windows and the run above them.
  auto [first, last] = CountsBetween(term.Mass, term.MaxCount, below, above);

  const VisitCount blockSize = m_blockSize[next];
  if (before < m_resumeAfter) {
    // The blocks that end by m_resumeAfter were searched before the plan.
    const VisitCount searched = (m_resumeAfter - before) / blockSize;
    if (searched > static_cast<VisitCount>(last)) return true;
    first = std::max(first, static_cast<int>(searched));
  }
  const bool several = m_open.size() > 1;
  // The lookups of one window's blocks, a few counts ahead, are fetched
  // while the blocks before them are looked up, in a table too large for
  // the nearer caches (a megabyte).
  constexpr std::size_t PrefetchedTable = std::size_t{1} << 17;
  const bool prefetch =
      next == m_lookupRow && m_windows.size() == 1 && m_tail->Size() >= PrefetchedTable;
  constexpr int PrefetchAhead = 4;
  if (prefetch) {
    for (int count = first; count < first + PrefetchAhead && count <= last; ++count) {
      m_tail->Prefetch(LookupStart(partial(count)));
    }
  }
  for (int count = first; count <= last; ++count) {
    if (prefetch && count + PrefetchAhead <= last) {
      m_tail->Prefetch(LookupStart(partial(count + PrefetchAhead)));
    }
    m_counts[row] = count;
    const VisitCount blockStart = before + static_cast<VisitCount>(count) * blockSize;
    const double value = partial(count);
    if (next == m_rowCount) {
      // Rounded exactly as the visit itself rounds it.
      if (!HandOver(RatioOf(value), blockStart)) return false;
      continue;
    }
    if (several && !AnyWindowMeets(LeastRatio(next, value), GreatestRatio(next, value))) continue;
    if (next == m_lookupRow) {
      if (!LookUp(value, blockStart)) return false;
    } else if (!SearchBlock(next, value, blockStart)) {
      return false;
    }
  }
  return true;
}

bool Search::ChoosePlan(VisitCount before) {
  std::vector<SumWindow> windows;
  for (const Window& window : m_windows) {
    if (!window.Done) windows.push_back({window.LowSum, window.HighSum});
  }
  double extent = m_magnitude;
  double lowest = 0;
  double highest = 0;
  for (const SumWindow& window : windows) {
    lowest = std::max(lowest, std::fabs(window.Low));
    highest = std::max(highest, std::fabs(window.High));
  }
  extent = extent + std::fabs(m_adduct) + lowest + highest;
  m_margin = std::ldexp(extent, -40) + std::ldexp(1.0, -400);

  std::vector<SearchPlan> plans;
  if (m_tuning.Plan) {
    plans.push_back(*m_tuning.Plan);
  } else {
    plans = RankPlans(std::vector<CountedRow>(m_rows.begin(), m_rows.begin() + m_rowCount), windows,
                      m_margin);
  }
  int attempts = 0;
  for (const SearchPlan& plan : plans) {
    if (plan.How == SearchPlan::Way::Bounds || attempts == MaxTailAttempts) break;
    ++attempts;
    if (BuildTail(plan)) {
      // Everything before this block is searched; the plan takes the rest.
      m_resumeAfter = before;
      m_startAgain = true;
      return false;
    }
  }
  return true;
}

bool Search::BuildTail(const SearchPlan& plan) {
  const bool folded = plan.How == SearchPlan::Way::FoldedTail;
  const int lookupRow = plan.Split;
  const int tailStart = folded ? lookupRow + 1 : lookupRow;
  if (lookupRow < 0 || tailStart >= m_rowCount) return false;
  if (folded && (m_rows[lookupRow].MaxCount == 0 || m_rows[lookupRow].Mass == 0)) return false;
  // Every visit's sum s + t, with s over the rows before the tail and t the
  // tail's own sum, lies within the margin of a window, so t lies in
  // [lowest Low - greatest s, highest High - least s], widened by the
  // margin: the bounds of s are exact (same order, extreme products).
  double lowest = HUGE_VAL;
  double highest = -HUGE_VAL;
  for (const Window& window : m_windows) {
    if (window.Done) continue;
    lowest = std::min(lowest, window.LowSum);
    highest = std::max(highest, window.HighSum);
  }
  double leastBefore = 0;
  double greatestBefore = 0;
  for (int k = 0; k < tailStart; ++k) {
    leastBefore = leastBefore + m_rows[k].Least;
    greatestBefore = greatestBefore + m_rows[k].Greatest;
  }
  const double low = (lowest - greatestBefore) - m_margin;
  const double high = (highest - leastBefore) + m_margin;
  const std::vector<CountedRow> rows(m_rows.begin() + tailStart, m_rows.begin() + m_rowCount);
  double combinations = 1;
  for (const CountedRow& row : rows) combinations *= row.MaxCount + 1.0;
  if (combinations >= std::ldexp(1.0, 32)) return false;
  const std::uint64_t count = TailSums::CountWithin(rows, low, high, MaxTailEntries);
  if (count > MaxTailEntries) return false;
  m_tail.emplace(rows, low, high, folded ? std::fabs(m_rows[lookupRow].Mass) : 0.0, count,
                 m_tuning.Threads);
  m_lookupRow = lookupRow;
  m_tailStart = tailStart;
  return true;
}

bool Search::LookUp(double sum, VisitCount before) {
  if (!GoOn(before)) return false;
  m_found.clear();
  // One window meets the block's bounds, or its search would not look.
  const bool one = m_windows.size() == 1;
  const double least = one ? m_windows.front().Low : LeastRatio(m_lookupRow, sum);
  const double greatest = one ? m_windows.front().High : GreatestRatio(m_lookupRow, sum);
  ForEachWindowMeeting(least, greatest, [&](std::size_t w) {
    const Window& window = m_windows[w];
    const double low = (window.LowSum - sum) - m_margin;
    const double high = (window.HighSum - sum) + m_margin;
    if (m_tailStart == m_lookupRow) {
      LookUpSorted(w, sum, low, high);
    } else {
      LookUpFolded(w, sum, low, high);
    }
  });
  if (m_found.empty()) return true;
  std::sort(m_found.begin(), m_found.end(), [](const TailHit& a, const TailHit& b) {
    return a.Window != b.Window ? a.Window < b.Window : a.Offset < b.Offset;
  });
  for (const TailHit& hit : m_found) {
    const VisitCount start = before + hit.Offset;
    // Visits already searched before the plan, and windows that filled.
    if (start < m_resumeAfter || m_windows[hit.Window].Done) continue;
    if (m_tailStart != m_lookupRow) m_counts[m_lookupRow] = hit.FoldedCount;
    m_tail->Counts(hit.Index, m_counts.data() + m_tailStart);
    if (BreaksRules()) continue;
    if (!StoreHits(hit.Window, hit.Ratio, start) && m_windowsLeft == 0) return false;
  }
  return true;
}

double Search::LookupStart(double sum) const {
  const Window& window = m_windows.front();
  const double low = (window.LowSum - sum) - m_margin;
  if (m_tailStart == m_lookupRow) return low;
  // As LookUpFolded starts: at the residue of the arc's start, or at the
  // table's start for an arc that takes the whole table.
  const double high = (window.HighSum - sum) + m_margin;
  const double modulus = std::fabs(m_rows[m_lookupRow].Mass);
  return high - low < modulus / 2 ? TailSums::Residue(low, modulus) : -HUGE_VAL;
}

void Search::LookUpSorted(std::size_t w, double sum, double low, double high) {
  const Window& window = m_windows[w];
  const VisitCount perCombination = m_blockSize[m_rowCount];
  int* counts = m_counts.data() + m_tailStart;
  m_tail->ForEachIn(m_tail->Within(low, high), [&](std::uint32_t index) {
    m_tail->Counts(index, counts);
    double full = sum;
    for (int k = m_tailStart; k < m_rowCount; ++k) {
      full = full + m_rows[k].Mass * static_cast<double>(m_counts[k]);
    }
    const double ratio = RatioOf(full);
    if (ratio >= window.Low && ratio <= window.High) {
      m_found.push_back({w, static_cast<VisitCount>(index) * perCombination, ratio, index, 0});
    }
  });
}

// Folding the row above the tail. Its product p = m * c (m the row's mass,
// M = |m|) and the tail's sum t meet a hit's need p + t in [low, high]
// (the window less the block's sum, widened by the margin), and p is within
// the margin's roundings of a multiple of M, so the residue of t modulo M
// lies on the arc of [low, high] taken modulo M, of length high - low. The
// tail sums are grouped by that residue (TailSums::Residue: the key's few
// roundings, and the arc's own, are roundings of numbers no larger than the
// margin's extent, and so far below the margin), so one
// lookup finds every t of every count of the row, instead of one lookup per
// count. An arc shorter than M / 2 is one or two disjoint ranges of keys,
// whose buckets are merged where they meet, so that no sum is taken twice;
// a longer arc is the whole table, once. For each t found, the counts c
// with c * m + t in [low, high] are those between the quotients
// (low - t) / m and (high - t) / m; rounded, each moves by a few roundings
// of its size, far less than the margin (less the visit's own roundings)
// over M, by which the computed quotients lie outside those of any hit, so
// none is lost. Each is then confirmed as a visit rounds it.
void Search::LookUpFolded(std::size_t w, double sum, double low, double high) {
  const Window& window = m_windows[w];
  const CountedRow& folded = m_rows[m_lookupRow];
  const double modulus = std::fabs(folded.Mass);
  const VisitCount perCount = m_blockSize[m_lookupRow + 1];
  const VisitCount perCombination = m_blockSize[m_rowCount];
  int* counts = m_counts.data() + m_tailStart;
  const auto confirm = [&](std::uint32_t index) {
    m_tail->Counts(index, counts);
    double tail = 0;
    for (int k = m_tailStart; k < m_rowCount; ++k) {
      tail = tail + m_rows[k].Mass * static_cast<double>(m_counts[k]);
    }
    double from = (low - tail) / folded.Mass;
    double to = (high - tail) / folded.Mass;
    if (folded.Mass < 0) std::swap(from, to);
    const double first = std::max(0.0, std::ceil(from));
    const double last = std::min(static_cast<double>(folded.MaxCount), std::floor(to));
    for (double c = first; c <= last; ++c) {
      double full = sum + folded.Mass * c;
      for (int k = m_tailStart; k < m_rowCount; ++k) {
        full = full + m_rows[k].Mass * static_cast<double>(m_counts[k]);
      }
      const double ratio = RatioOf(full);
      if (ratio >= window.Low && ratio <= window.High) {
        const VisitCount offset =
            static_cast<VisitCount>(c) * perCount + static_cast<VisitCount>(index) * perCombination;
        m_found.push_back({w, offset, ratio, index, static_cast<int>(c)});
      }
    }
  };
  const double length = high - low;
  if (!(length < modulus / 2)) {
    m_tail->ForEachIn(m_tail->Within(-HUGE_VAL, HUGE_VAL), confirm);
    return;
  }
  const double start = TailSums::Residue(low, modulus);
  const double end = start + length;
  TailSums::Buckets arc = m_tail->Within(start, end);
  if (end > modulus) {
    // The arc wraps past the modulus: its part from 0 on too, in buckets
    // not scanned twice.
    const TailSums::Buckets wrapped = m_tail->Within(-HUGE_VAL, end - modulus);
    if (wrapped.Last + 1 >= arc.First) {
      arc.First = 0;
    } else {
      m_tail->ForEachIn(wrapped, confirm);
    }
  }
  m_tail->ForEachIn(arc, confirm);
}

bool Search::SearchEveryCombination() {
  const VisitCount perCombination = m_blockSize[m_rowCount];
  VisitCount before = 0;
  while (true) {
    if (!GoOn(before)) return false;
    // The visit's own sum, term by term over every counted row.
    double sum = 0;
    for (int k = 0; k < m_settings.GroupCount; ++k) {
      sum = sum + m_settings.MassValues[k] * static_cast<double>(m_counts[k]);
    }
    if (!HandOver(RatioOf(sum), before)) return false;
    before += perCombination;

    int k = m_rowCount - 1;
    ++m_counts[k];
    while (k > 0 && m_counts[k] == m_rows[k].MaxCount + 1) {
      m_counts[k] = 0;
      --k;
      ++m_counts[k];
    }
    if (m_counts[0] == m_rows[0].MaxCount + 1) return true;
  }
}

bool Search::HandOver(double ratio, VisitCount before) {
  if (BreaksRules()) return m_windowsLeft > 0;
  ForEachWindowMeeting(ratio, ratio, [&](std::size_t w) { StoreHits(w, ratio, before); });
  return m_windowsLeft > 0;
}

bool Search::StoreHits(std::size_t w, double ratio, VisitCount before) {
  Window& window = m_windows[w];
  std::array<int, MaxGroups> counts = m_counts;
  const int varied = m_settings.VariedCount;
  VisitCount visit = before;
  while (true) {
    ++visit;
    ShowProgress(visit);
    Hit hit{ratio, {}};
    for (int k = 0; k < MaxGroups; ++k) hit.Counts[k] = static_cast<std::int16_t>(counts[k]);
    if (m_hits != nullptr) {
      m_hits->Store(hit);
    } else {
      window.Kept.push_back(hit);
    }
    if (++window.Stored == MaxHits) {
      window.StoppedAt = visit;
      WindowDone(w);
      return false;
    }
    // The next combination of the rows that add nothing, last row fastest.
    int k = varied - 1;
    while (k >= m_rowCount && counts[k] == m_settings.MaxCounts[k]) {
      counts[k] = 0;
      --k;
    }
    if (k < m_rowCount) return true;
    ++counts[k];
  }
}

void Search::WindowDone(std::size_t w) {
  m_windows[w].Done = true;
  --m_windowsLeft;
  if (m_windowsLeft > 0) MergeOpenWindows();
}

}  // namespace

SearchOutcome Run(const SearchSettings& settings, HitList& hits, SearchProgress& progress) {
  return Run(settings, hits, progress, SearchTuning{});
}

SearchOutcome Run(const SearchSettings& settings, HitList& hits, SearchProgress& progress,
                  const SearchTuning& tuning) {
  std::vector<Window> windows(1);
  windows.front().Low = settings.LowValue;
  windows.front().High = settings.HighValue;
  Search search(settings, std::move(windows), &hits, progress, tuning);
  search.Run();
  if (search.Stopped()) return SearchOutcome::Stopped;
  return hits.IsFull() ? SearchOutcome::StoppedAtCapacity : SearchOutcome::Completed;
}

SearchOutcome RunWindows(const SearchSettings& settings, const std::vector<SearchWindow>& windows,
                         const std::function<void(std::size_t, SearchOutcome, HitList&)>& onWindow,
                         SearchProgress& progress) {
  return RunWindows(settings, windows, onWindow, progress, SearchTuning{});
}

SearchOutcome RunWindows(const SearchSettings& settings, const std::vector<SearchWindow>& windows,
                         const std::function<void(std::size_t, SearchOutcome, HitList&)>& onWindow,
                         SearchProgress& progress, const SearchTuning& tuning) {
  std::vector<Window> searched(windows.size());
  for (std::size_t w = 0; w < windows.size(); ++w) {
    searched[w].Low = windows[w].LowValue;
    searched[w].High = windows[w].HighValue;
  }
  Search search(settings, std::move(searched), nullptr, progress, tuning);
  search.Run();
  if (search.Stopped()) return SearchOutcome::Stopped;
  for (std::size_t w = 0; w < windows.size(); ++w) {
    Window& window = search.Windows()[w];
    HitList hits(std::move(window.Kept));
    onWindow(w,
             window.Stored == MaxHits ? SearchOutcome::StoppedAtCapacity : SearchOutcome::Completed,
             hits);
  }
  return SearchOutcome::Completed;
}

}  // namespace kestrin::CombinationSearch
