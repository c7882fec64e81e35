#include "core/CombinationSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/CalculationHost.h"
#include "core/NumberConversions.h"
#include "core/RepaintSchedule.h"
#include "core/SearchSettings.h"
#include "core/TailSums.h"
#include "core/VisitCount.h"

namespace kestrin::CombinationSearch {
namespace {

// Why skipping is exact. A combination's ratio is formed as
//   s = 0;  s = s + m[k] * c[k] for each counted row k in order;  r = s / q
// with one rounding per operation. Rounded addition never decreases when
// either operand grows, a rounded product m * c is monotone in c (growing for
// m >= 0, shrinking for m < 0), and a rounded quotient s / q never decreases
// in s for q > 0. So over a block whose first rows are fixed and whose later
// rows are free, the smallest ratio is exactly the one formed by this same
// order with each free product at its smallest value, and likewise for the
// largest. A block whose largest ratio is below the range, or whose smallest
// is above it, holds no hit. With the earlier rows fixed, the bounds of the
// blocks under one row's counts are monotone in that count too, so the
// counts whose blocks may hold hits form one run, found by bisection; at the
// last counted row the block is a single combination and that run is the
// hits themselves.
//
// This needs finite terms (an infinity or NaN breaks the monotone order), so
// a form whose sums could overflow is searched one combination at a time.
// Signed zeros need no care: s starts at +0 and a rounded sum is -0 only
// when both operands are, so s is never -0, and adding a zero product (of
// either sign) leaves it unchanged.
//
// Near the last rows the bounds of whole blocks straddle the range more and
// more often. Below the partial sum of the rows before them, the last few
// rows (TailSums, built once when enough such blocks come up) are searched
// by their sums sorted: only the combinations whose sum lands within a
// margin of the range are looked at, each with its ratio rounded exactly as
// its visit rounds it. The margin covers every rounding: with u = 2^-53 and
// X = the largest possible |sum| plus |q * LowValue| and |q * HighValue|,
// the prefix sum, the tail's own sum, the sum of a visit, its quotient and
// the bounds of the lookup each differ from their exact values by at most
// (rows + 1) * u * X, in all less than 2^-48 * X; the margin is 2^-40 * X,
// plus a tiny absolute part for quotients that underflow. Forms with values
// beyond 2^500, where these estimates would need care about overflow, go
// without it.

// One counted row that the search varies.
struct VariedTerm {
  double Mass = 0;
  int MaxCount = 0;
  double Least = 0;     // the smallest rounded Mass * count over 0..MaxCount
  double Greatest = 0;  // the largest
};

class Search {
 public:
  Search(const SearchSettings& settings, HitList& hits, CalculationHost& host);

  SearchOutcome Run();

 private:
  bool BoundsAreExact() const;
  // Rows `row` onward are free below a block whose partial sum is `sum`;
  // `before` visits precede the block. Returns false when the search
  // stopped at capacity.
  bool SearchBlock(int row, double sum, VisitCount before);
  // The combinations of the tail rows below a block with partial sum `sum`.
  bool SearchTail(double sum, VisitCount before);
  bool TailSumsWanted();
  bool SearchEveryCombination();
  // Stores the hits of one in-range combination of the counted varied rows:
  // one for each combination of the uncounted varied rows behind them.
  bool StoreHits(double ratio, VisitCount before);
  // NumberText of a count, kept for the small counts that most hits hold.
  std::string CountText(int count);
  double LeastRatio(int fromRow, double sum) const;
  double GreatestRatio(int fromRow, double sum) const;

  const SearchSettings& m_settings;
  HitList& m_hits;
  RepaintSchedule m_repaints;
  double m_charge;  // |ChargeValue|
  double m_low;
  double m_high;
  // Rows 0 .. m_terms-1 are counted and varied; rows m_terms .. VariedCount-1
  // are varied but add nothing to the sum (they lie at or beyond
  // GroupCount); counted rows from VariedCount on keep the count 0.
  int m_terms;
  std::array<VariedTerm, MaxGroups> m_term{};
  // The sum of |Mass| * MaxCount over those rows: no partial sum of any
  // combination is larger in magnitude.
  double m_magnitude = 0;
  // m_blockSize[k]: the visits of a block whose rows k onward are free.
  std::array<VisitCount, MaxGroups + 1> m_blockSize{};
  std::array<int, MaxGroups> m_counts{};
  VisitCount m_stoppedAt = 0;
  std::array<std::string, 256> m_countTexts;  // empty until first needed

  // Rows m_tailStart .. m_terms-1 are searched through their sorted sums
  // (when m_tailStart < m_terms), with the range widened by m_margin on
  // both sides in terms of the sum: m_lowSum = q * LowValue, m_highSum =
  // q * HighValue.
  int m_tailStart;
  std::uint64_t m_tailSize = 0;
  std::uint64_t m_tailBlocksSeen = 0;
  std::optional<TailSums> m_tail;
  double m_lowSum = 0;
  double m_highSum = 0;
  double m_margin = 0;
  struct TailHit {
    std::uint32_t Index;
    double Ratio;
  };
  std::vector<TailHit> m_tailHits;
};

// The largest number of tail combinations whose sums are kept sorted.
constexpr std::uint64_t TailSumsLimit = std::uint64_t{1} << 17;
// Forms with a charge, a range end or a possible sum beyond this magnitude
// (or a charge below its inverse) go without the sorted tail sums.
const double TailSumsMagnitude = std::ldexp(1.0, 500);

Search::Search(const SearchSettings& settings, HitList& hits, CalculationHost& host)
    : m_settings(settings),
      m_hits(hits),
      m_repaints(settings.TotalCombinations, host),
      m_charge(std::fabs(settings.ChargeValue)),
      m_low(settings.LowValue),
      m_high(settings.HighValue),
      m_terms(std::min(settings.GroupCount, settings.VariedCount)),
      m_tailStart(m_terms) {
  for (int k = 0; k < m_terms; ++k) {
    VariedTerm& term = m_term[k];
    term.Mass = settings.MassValues[k];
    term.MaxCount = settings.MaxCounts[k];
    const double atZero = term.Mass * 0.0;
    const double atMax = term.Mass * static_cast<double>(term.MaxCount);
    term.Least = term.Mass < 0 ? atMax : atZero;
    term.Greatest = term.Mass < 0 ? atZero : atMax;
    m_magnitude = m_magnitude + std::fabs(term.Mass) * static_cast<double>(term.MaxCount);
  }
  VisitCount size = 1;
  for (int k = settings.VariedCount - 1; k >= 0; --k) {
    if (k < m_terms) m_blockSize[k + 1] = size;
    size *= static_cast<VisitCount>(settings.MaxCounts[k] + 1);
  }
  m_blockSize[0] = size;

  // The tail: the most last rows, all but the first, whose combinations fit
  // the limit; worth it from two rows on.
  int tailStart = m_terms;
  std::uint64_t tailSize = 1;
  while (tailStart > 1 &&
         tailSize * static_cast<std::uint64_t>(m_term[tailStart - 1].MaxCount + 1) <=
             TailSumsLimit) {
    --tailStart;
    tailSize *= static_cast<std::uint64_t>(m_term[tailStart].MaxCount + 1);
  }
  const bool moderate = m_magnitude <= TailSumsMagnitude && m_charge <= TailSumsMagnitude &&
                        m_charge >= 1 / TailSumsMagnitude &&
                        std::fabs(m_low) <= TailSumsMagnitude &&
                        std::fabs(m_high) <= TailSumsMagnitude;
  if (m_terms - tailStart >= 2 && moderate) {
    m_tailStart = tailStart;
    m_tailSize = tailSize;
    m_lowSum = m_charge * m_low;
    m_highSum = m_charge * m_high;
    const double extent = m_magnitude + std::fabs(m_lowSum) + std::fabs(m_highSum);
    m_margin = std::ldexp(extent, -40) + std::ldexp(1.0, -400);
  }
}

SearchOutcome Search::Run() {
  const bool completed = !(m_low <= m_high) ? true  // no ratio can lie in the range
                         : BoundsAreExact() ? SearchBlock(0, 0.0, 0)
                                            : SearchEveryCombination();
  if (!completed) {
    m_repaints.Finish(m_stoppedAt);
    return SearchOutcome::StoppedAtCapacity;
  }
  m_repaints.Finish(m_blockSize[0]);
  return SearchOutcome::Completed;
}

bool Search::BoundsAreExact() const {
  if (!std::isfinite(m_charge) || !(m_charge > 0)) return false;
  for (int k = 0; k < m_settings.GroupCount; ++k) {
    if (!std::isfinite(m_settings.MassValues[k])) return false;
  }
  // When the largest possible magnitude stays finite, with room for the
  // roundings, no product or sum overflows.
  return m_magnitude <= std::numeric_limits<double>::max() / 2;
}

double Search::LeastRatio(int fromRow, double sum) const {
  for (int k = fromRow; k < m_terms; ++k) sum = sum + m_term[k].Least;
  return sum / m_charge;
}

double Search::GreatestRatio(int fromRow, double sum) const {
  for (int k = fromRow; k < m_terms; ++k) sum = sum + m_term[k].Greatest;
  return sum / m_charge;
}

// The first count in [first, end) where `holds` is true, or `end`; `holds`
// is false and then true along the counts.
template <typename Predicate>
int FirstWhere(int first, int end, Predicate holds) {
  while (first < end) {
    const int middle = first + (end - first) / 2;
    if (holds(middle)) {
      end = middle;
    } else {
      first = middle + 1;
    }
  }
  return first;
}

bool Search::SearchBlock(int row, double sum, VisitCount before) {
  m_repaints.ShowUpTo(before);
  const VariedTerm& term = m_term[row];
  const int next = row + 1;
  const auto partial = [&](int count) { return sum + term.Mass * static_cast<double>(count); };
  const auto below = [&](int count) { return GreatestRatio(next, partial(count)) < m_low; };
  const auto above = [&](int count) { return LeastRatio(next, partial(count)) > m_high; };

  // The counts whose blocks may hold hits lie between the run of blocks
  // below the range and the run above it; which run comes first depends on
  // the sign of the mass.
  const int end = term.MaxCount + 1;
  int first = 0;
  int last = -1;
  if (term.Mass >= 0) {
    first = FirstWhere(0, end, [&](int count) { return !below(count); });
    last = FirstWhere(first, end, above) - 1;
  } else {
    first = FirstWhere(0, end, [&](int count) { return !above(count); });
    last = FirstWhere(first, end, below) - 1;
  }

  const VisitCount blockSize = m_blockSize[next];
  for (int count = first; count <= last; ++count) {
    m_counts[row] = count;
    const VisitCount blockStart = before + static_cast<VisitCount>(count) * blockSize;
    if (next == m_terms) {
      // Rounded exactly as the visit itself rounds it.
      const double ratio = partial(count) / m_charge;
      if (!StoreHits(ratio, blockStart)) return false;
    } else if (next == m_tailStart && TailSumsWanted()) {
      if (!SearchTail(partial(count), blockStart)) return false;
    } else if (!SearchBlock(next, partial(count), blockStart)) {
      return false;
    }
  }
  return true;
}

bool Search::TailSumsWanted() {
  if (m_tail) return true;
  // Sorting the tail's sums pays once it spares enough blocks their own
  // search; small or quickly ended searches never build it.
  ++m_tailBlocksSeen;
  if (m_tailBlocksSeen < std::max<std::uint64_t>(8, m_tailSize / 32)) return false;
  std::array<double, MaxGroups> masses{};
  std::array<int, MaxGroups> maxCounts{};
  const int rows = m_terms - m_tailStart;
  for (int k = 0; k < rows; ++k) {
    masses[k] = m_term[m_tailStart + k].Mass;
    maxCounts[k] = m_term[m_tailStart + k].MaxCount;
  }
  m_tail.emplace(masses.data(), maxCounts.data(), rows);
  return true;
}

bool Search::SearchTail(double sum, VisitCount before) {
  m_repaints.ShowUpTo(before);
  const int rows = m_terms - m_tailStart;
  m_tailHits.clear();
  m_tail->ForEachWithin(
      (m_lowSum - sum) - m_margin, (m_highSum - sum) + m_margin, [&](const TailSums::Entry& entry) {
        int* counts = m_counts.data() + m_tailStart;
        m_tail->Counts(entry.Index, counts);
        double full = sum;
        for (int k = 0; k < rows; ++k) {
          full = full + m_term[m_tailStart + k].Mass * static_cast<double>(counts[k]);
        }
        const double ratio = full / m_charge;
        if (ratio >= m_low && ratio <= m_high) m_tailHits.push_back({entry.Index, ratio});
      });
  if (m_tailHits.empty()) return true;
  std::sort(m_tailHits.begin(), m_tailHits.end(),
            [](const TailHit& a, const TailHit& b) { return a.Index < b.Index; });
  const VisitCount perCombination = m_blockSize[m_terms];
  for (const TailHit& hit : m_tailHits) {
    m_tail->Counts(hit.Index, m_counts.data() + m_tailStart);
    if (!StoreHits(hit.Ratio, before + static_cast<VisitCount>(hit.Index) * perCombination)) {
      return false;
    }
  }
  return true;
}

bool Search::SearchEveryCombination() {
  const VisitCount perCombination = m_blockSize[m_terms];
  VisitCount before = 0;
  while (true) {
    m_repaints.ShowUpTo(before);
    // The visit's own sum, term by term over every counted row.
    double sum = 0;
    for (int k = 0; k < m_settings.GroupCount; ++k) {
      sum = sum + m_settings.MassValues[k] * static_cast<double>(m_counts[k]);
    }
    const double ratio = sum / m_charge;
    if (ratio >= m_low && ratio <= m_high && !StoreHits(ratio, before)) return false;
    before += perCombination;

    int k = m_terms - 1;
    ++m_counts[k];
    while (k > 0 && m_counts[k] == m_term[k].MaxCount + 1) {
      m_counts[k] = 0;
      --k;
      ++m_counts[k];
    }
    if (m_counts[0] == m_term[0].MaxCount + 1) return true;
  }
}

bool Search::StoreHits(double ratio, VisitCount before) {
  std::array<int, MaxGroups> counts = m_counts;
  const int varied = m_settings.VariedCount;
  VisitCount visit = before;
  while (true) {
    ++visit;
    m_repaints.ShowUpTo(visit);
    Hit hit;
    hit.Ratio = ratio;
    for (int k = 0; k < MaxGroups; ++k) hit.CountTexts[k] = CountText(counts[k]);
    m_hits.Store(std::move(hit));
    if (m_hits.IsFull()) {
      m_stoppedAt = visit;
      return false;
    }
    // The next combination of the rows that add nothing, last row fastest.
    int k = varied - 1;
    while (k >= m_terms && counts[k] == m_settings.MaxCounts[k]) {
      counts[k] = 0;
      --k;
    }
    if (k < m_terms) return true;
    ++counts[k];
  }
}

std::string Search::CountText(int count) {
  if (count >= static_cast<int>(m_countTexts.size())) return NumberText(count);
  std::string& text = m_countTexts[static_cast<size_t>(count)];
  if (text.empty()) text = NumberText(count);
  return text;
}

}  // namespace

SearchOutcome Run(const SearchSettings& settings, HitList& hits, CalculationHost& host) {
  return Search(settings, hits, host).Run();
}

}  // namespace kestrin::CombinationSearch
