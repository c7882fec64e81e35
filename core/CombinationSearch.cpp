#include "core/CombinationSearch.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "core/CalculationHost.h"
#include "core/NumberConversions.h"
#include "core/RepaintSchedule.h"
#include "core/SearchSettings.h"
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
  bool SearchEveryCombination();
  // Stores the hits of one in-range combination of the counted varied rows:
  // one for each combination of the uncounted varied rows behind them.
  bool StoreHits(double ratio, VisitCount before);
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
  // m_blockSize[k]: the visits of a block whose rows k onward are free.
  std::array<VisitCount, MaxGroups + 1> m_blockSize{};
  std::array<int, MaxGroups> m_counts{};
  VisitCount m_stoppedAt = 0;
};

Search::Search(const SearchSettings& settings, HitList& hits, CalculationHost& host)
    : m_settings(settings),
      m_hits(hits),
      m_repaints(settings.TotalCombinations, host),
      m_charge(std::fabs(settings.ChargeValue)),
      m_low(settings.LowValue),
      m_high(settings.HighValue),
      m_terms(std::min(settings.GroupCount, settings.VariedCount)) {
  for (int k = 0; k < m_terms; ++k) {
    VariedTerm& term = m_term[k];
    term.Mass = settings.MassValues[k];
    term.MaxCount = settings.MaxCounts[k];
    const double atZero = term.Mass * 0.0;
    const double atMax = term.Mass * static_cast<double>(term.MaxCount);
    term.Least = term.Mass < 0 ? atMax : atZero;
    term.Greatest = term.Mass < 0 ? atZero : atMax;
  }
  VisitCount size = 1;
  for (int k = settings.VariedCount - 1; k >= 0; --k) {
    if (k < m_terms) m_blockSize[k + 1] = size;
    size *= static_cast<VisitCount>(settings.MaxCounts[k] + 1);
  }
  m_blockSize[0] = size;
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
  // Every partial sum is bounded by the sum of the largest magnitudes; when
  // that stays finite, no product or sum overflows.
  double magnitude = 0;
  for (int k = 0; k < m_terms; ++k) {
    magnitude = magnitude + std::fabs(m_term[k].Mass) * static_cast<double>(m_term[k].MaxCount);
  }
  return magnitude <= std::numeric_limits<double>::max() / 2;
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
    } else if (!SearchBlock(next, partial(count), blockStart)) {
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
    for (int k = 0; k < MaxGroups; ++k) hit.CountTexts[k] = NumberText(counts[k]);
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

}  // namespace

SearchOutcome Run(const SearchSettings& settings, HitList& hits, CalculationHost& host) {
  return Search(settings, hits, host).Run();
}

}  // namespace kestrin::CombinationSearch
