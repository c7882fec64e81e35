#include "study/RetentionCorrection.h"

#include <algorithm>

namespace kestrin {

RetentionCorrection RetentionCorrection::Fit(std::vector<SharedApex> apexes) {
  std::sort(apexes.begin(), apexes.end(), [](const SharedApex& a, const SharedApex& b) {
    return a.Own < b.Own || (a.Own == b.Own && a.Study < b.Study);
  });
  // Blocks of pooled points: their own time, the mean of their study
  // times, and how many they hold. Points of one own time start as one
  // block, so that the map is a function.
  struct Block {
    double Own;
    double Sum;
    double Weight;
    double Mean() const { return Sum / Weight; }
  };
  std::vector<Block> blocks;
  for (const SharedApex& apex : apexes) {
    if (!blocks.empty() && blocks.back().Own == apex.Own) {
      blocks.back().Sum += apex.Study;
      blocks.back().Weight += 1;
    } else {
      blocks.push_back({apex.Own, apex.Study, 1});
    }
  }
  // Pooled blocks keep one knot each, at the weighted mean of their own
  // times, so that a pooled stretch stays a point rather than a flat step.
  struct Pool {
    double OwnSum;
    double Sum;
    double Weight;
    double Mean() const { return Sum / Weight; }
  };
  std::vector<Pool> pools;
  for (const Block& block : blocks) {
    pools.push_back({block.Own * block.Weight, block.Sum, block.Weight});
    while (pools.size() >= 2 && pools[pools.size() - 2].Mean() > pools.back().Mean()) {
      const Pool last = pools.back();
      pools.pop_back();
      pools.back().OwnSum += last.OwnSum;
      pools.back().Sum += last.Sum;
      pools.back().Weight += last.Weight;
    }
  }
  std::vector<Knot> knots;
  for (const Pool& pool : pools) knots.push_back({pool.OwnSum / pool.Weight, pool.Mean()});
  return RetentionCorrection(std::move(knots));
}

double RetentionCorrection::ToStudy(double own) const {
  if (m_knots.empty()) return own;
  if (own <= m_knots.front().Own) return own + (m_knots.front().Study - m_knots.front().Own);
  if (own >= m_knots.back().Own) return own + (m_knots.back().Study - m_knots.back().Own);
  const auto next = std::upper_bound(m_knots.begin(), m_knots.end(), own,
                                     [](double t, const Knot& knot) { return t < knot.Own; });
  const Knot& a = *(next - 1);
  const Knot& b = *next;
  return a.Study + (b.Study - a.Study) * ((own - a.Own) / (b.Own - a.Own));
}

double RetentionCorrection::ToOwn(double study) const {
  if (m_knots.empty()) return study;
  if (study <= m_knots.front().Study) return study - (m_knots.front().Study - m_knots.front().Own);
  if (study >= m_knots.back().Study) return study - (m_knots.back().Study - m_knots.back().Own);
  // The first knot beyond `study`; the one before it lies at or below it,
  // and they differ, so the segment between them is not flat.
  const auto next = std::upper_bound(m_knots.begin(), m_knots.end(), study,
                                     [](double t, const Knot& knot) { return t < knot.Study; });
  const Knot& a = *(next - 1);
  const Knot& b = *next;
  if (a.Study == study) {
    // The least own time of a flat stretch at `study`.
    const auto first = std::lower_bound(m_knots.begin(), next, study,
                                        [](const Knot& knot, double t) { return knot.Study < t; });
    return first->Own;
  }
  return a.Own + (b.Own - a.Own) * ((study - a.Study) / (b.Study - a.Study));
}

}  // namespace kestrin
