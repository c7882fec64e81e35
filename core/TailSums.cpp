#include "core/TailSums.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "core/CountRun.h"

namespace kestrin {
namespace {

// Walks the combinations whose sum lies in [low, high], in odometer order,
// skipping blocks by the bounds that CombinationSearch uses (the same
// rounded order, each free product at its extreme, bounds every sum of the
// block exactly). At the last row the counts whose sums lie in the range
// form one run, found by bisection; `run(firstCount, lastCount, sum, index)`
// gets it with the sum and index of the block before that row.
template <typename Run>
class SumWalker {
 public:
  SumWalker(const std::vector<TailSums::Row>& rows, double low, double high, Run run)
      : m_rows(rows), m_low(low), m_high(high), m_run(std::move(run)), m_weight(rows.size()) {
    std::uint64_t weight = 1;
    for (size_t k = rows.size(); k-- > 0;) {
      m_weight[k] = weight;
      weight *= static_cast<std::uint64_t>(rows[k].MaxCount + 1);
    }
  }

  // Returns false when `run` asked to stop.
  bool Walk(size_t row, double sum, std::uint64_t index) {
    const TailSums::Row& r = m_rows[row];
    const size_t next = row + 1;
    const auto partial = [&](int count) { return sum + r.Mass * static_cast<double>(count); };
    const auto below = [&](int count) { return Greatest(next, partial(count)) < m_low; };
    const auto above = [&](int count) { return Least(next, partial(count)) > m_high; };
    const auto [first, last] = CountsBetween(r.Mass, r.MaxCount, below, above);
    if (first > last) return true;
    if (next == m_rows.size()) return m_run(first, last, sum, index);
    for (int count = first; count <= last; ++count) {
      if (!Walk(next, partial(count), index + static_cast<std::uint64_t>(count) * m_weight[row])) {
        return false;
      }
    }
    return true;
  }

 private:
  double Least(size_t fromRow, double sum) const {
    for (size_t k = fromRow; k < m_rows.size(); ++k) sum = sum + m_rows[k].Least;
    return sum;
  }
  double Greatest(size_t fromRow, double sum) const {
    for (size_t k = fromRow; k < m_rows.size(); ++k) sum = sum + m_rows[k].Greatest;
    return sum;
  }

  const std::vector<TailSums::Row>& m_rows;
  double m_low;
  double m_high;
  Run m_run;
  std::vector<std::uint64_t> m_weight;  // the index step of one count of each row
};

template <typename Run>
bool WalkSums(const std::vector<TailSums::Row>& rows, double low, double high, Run run) {
  if (rows.empty() || !(low <= high)) return true;
  return SumWalker<Run>(rows, low, high, std::move(run)).Walk(0, 0.0, 0);
}

}  // namespace

std::uint64_t TailSums::CountWithin(const std::vector<Row>& rows, double low, double high,
                                    std::uint64_t limit) {
  std::uint64_t count = 0;
  WalkSums(rows, low, high, [&](int first, int last, double, std::uint64_t) {
    count += static_cast<std::uint64_t>(last - first + 1);
    return count <= limit;
  });
  return std::min(count, limit + 1);
}

TailSums::TailSums(const std::vector<Row>& rows, double low, double high, double modulus,
                   std::uint64_t count) {
  for (const Row& row : rows) m_radix.push_back(static_cast<std::uint32_t>(row.MaxCount) + 1);
  // Twice as many buckets as entries: a lookup then meets few entries
  // beside those it wants.
  const auto buckets = static_cast<std::uint32_t>(std::max<std::uint64_t>(2 * count, 1));
  m_buckets = modulus > 0 ? MonotoneBuckets(0.0, modulus, buckets)
                          : MonotoneBuckets(low, high - low, buckets);

  // One walk lists each entry with its bucket, in the walk's order; a radix
  // sort by bucket, eleven bits a pass, then groups them (each pass reads in
  // order and writes to at most 2048 places at a time). Fresh memory is the
  // dearest part of this, so nothing more is kept.
  // Both lists are left uninitialised: each pass writes every place once.
  m_size = count;
  m_entries.reset(new std::uint64_t[count]);
  std::size_t listed = 0;
  const Row& lastRow = rows.back();
  WalkSums(rows, low, high, [&](int first, int last, double sum, std::uint64_t index) {
    for (int c = first; c <= last; ++c) {
      const double full = sum + lastRow.Mass * static_cast<double>(c);
      const double key = modulus > 0 ? Residue(full, modulus) : full;
      m_entries[listed++] =
          std::uint64_t{m_buckets.Of(key)} << 32 | (index + static_cast<std::uint64_t>(c));
    }
    return true;
  });
  constexpr int DigitBits = 11;
  constexpr std::uint32_t Digits = 1u << DigitBits;
  std::unique_ptr<std::uint64_t[]> sorted;
  for (int shift = 32; shift < 64 && ((m_buckets.Count() - 1) >> (shift - 32)) != 0;
       shift += DigitBits) {
    if (!sorted) sorted.reset(new std::uint64_t[count]);
    std::vector<std::uint32_t> start(Digits + 1, 0);
    for (std::size_t i = 0; i < m_size; ++i) ++start[((m_entries[i] >> shift) & (Digits - 1)) + 1];
    for (std::uint32_t d = 0; d < Digits; ++d) start[d + 1] += start[d];
    for (std::size_t i = 0; i < m_size; ++i) {
      sorted[start[(m_entries[i] >> shift) & (Digits - 1)]++] = m_entries[i];
    }
    m_entries.swap(sorted);
  }
  m_groupStart.reserve((m_buckets.Count() >> GroupBits) + 2);
  for (std::size_t i = 0; i < m_size; ++i) {
    const std::uint32_t group = static_cast<std::uint32_t>(m_entries[i] >> 32) >> GroupBits;
    while (m_groupStart.size() <= group) m_groupStart.push_back(static_cast<std::uint32_t>(i));
  }
  m_groupStart.resize((m_buckets.Count() >> GroupBits) + 2, static_cast<std::uint32_t>(m_size));
}

void TailSums::Counts(std::uint32_t index, int* counts) const {
  for (size_t k = m_radix.size(); k-- > 0;) {
    counts[k] = static_cast<int>(index % m_radix[k]);
    index /= m_radix[k];
  }
}

}  // namespace kestrin
