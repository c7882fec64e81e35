#include "core/TailSums.h"

#include <cmath>
#include <utility>

namespace kestrin {
namespace {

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
    const int end = r.MaxCount + 1;
    int first = 0;
    int last = -1;
    if (r.Mass >= 0) {
      first = FirstWhere(0, end, [&](int count) { return !below(count); });
      last = FirstWhere(first, end, above) - 1;
    } else {
      first = FirstWhere(0, end, [&](int count) { return !above(count); });
      last = FirstWhere(first, end, below) - 1;
    }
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

// Sorts [begin, end) in place by bucketOf(entry) in 0 .. buckets-1 (an
// American flag sort) and sets starts[b], b = 0 .. buckets, to the offset of
// the first entry whose bucket is b or more.
template <typename BucketOf>
void SortIntoBuckets(TailSums::Entry* begin, TailSums::Entry* end, std::uint32_t buckets,
                     BucketOf bucketOf, std::vector<std::uint32_t>& starts) {
  starts.assign(buckets + 1, 0);
  for (TailSums::Entry* entry = begin; entry != end; ++entry) ++starts[bucketOf(*entry) + 1];
  for (std::uint32_t b = 0; b < buckets; ++b) starts[b + 1] += starts[b];
  std::vector<std::uint32_t> next(starts.begin(), starts.end() - 1);
  for (std::uint32_t b = 0; b < buckets; ++b) {
    while (next[b] < starts[b + 1]) {
      TailSums::Entry& entry = begin[next[b]];
      const std::uint32_t home = bucketOf(entry);
      if (home == b) {
        ++next[b];
      } else {
        std::swap(entry, begin[next[home]++]);
      }
    }
  }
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
  for (const Row& row : rows) m_radix.push_back(static_cast<std::uint64_t>(row.MaxCount) + 1);
  m_entries.reserve(count);
  const Row& lastRow = rows.back();
  WalkSums(rows, low, high, [&](int first, int last, double sum, std::uint64_t index) {
    for (int c = first; c <= last; ++c) {
      const double full = sum + lastRow.Mass * static_cast<double>(c);
      double key = full;
      if (modulus > 0) {
        key = std::fmod(full, modulus);
        if (key < 0) key = key + modulus;
      }
      m_entries.push_back({key, index + static_cast<std::uint64_t>(c)});
    }
    return true;
  });
  SortByKey();
}

void TailSums::SortByKey() {
  if (m_entries.empty()) {
    m_bucketStart.assign(2, 0);
    return;
  }
  double least = m_entries.front().Key;
  double greatest = least;
  for (const Entry& entry : m_entries) {
    least = std::min(least, entry.Key);
    greatest = std::max(greatest, entry.Key);
  }
  m_least = least;
  m_buckets = static_cast<std::uint32_t>(m_entries.size());
  const double span = greatest - least;
  m_scale = span > 0 ? static_cast<double>(m_buckets - 1) / span : 0;

  // Two passes keep the writes of each near one another: first into about
  // a thousand coarse buckets, then each of those into its own buckets.
  int shift = 0;
  while (((m_buckets - 1) >> shift) >= 1024) ++shift;
  const std::uint32_t coarseBuckets = ((m_buckets - 1) >> shift) + 1;
  std::vector<std::uint32_t> coarseStart;
  SortIntoBuckets(
      m_entries.data(), m_entries.data() + m_entries.size(), coarseBuckets,
      [&](const Entry& entry) { return Bucket(entry.Key) >> shift; }, coarseStart);
  m_bucketStart.assign(m_buckets + 1, static_cast<std::uint32_t>(m_entries.size()));
  std::vector<std::uint32_t> fineStart;
  for (std::uint32_t c = 0; c < coarseBuckets; ++c) {
    const std::uint32_t base = c << shift;
    const std::uint32_t buckets =
        std::min<std::uint32_t>(std::uint32_t{1} << shift, m_buckets - base);
    Entry* begin = m_entries.data() + coarseStart[c];
    SortIntoBuckets(
        begin, m_entries.data() + coarseStart[c + 1], buckets,
        [&](const Entry& entry) { return Bucket(entry.Key) - base; }, fineStart);
    for (std::uint32_t b = 0; b < buckets; ++b) {
      m_bucketStart[base + b] = coarseStart[c] + fineStart[b];
      if (fineStart[b + 1] - fineStart[b] > 1) {
        std::sort(begin + fineStart[b], begin + fineStart[b + 1],
                  [](const Entry& x, const Entry& y) { return x.Key < y.Key; });
      }
    }
  }
}

std::uint32_t TailSums::Bucket(double key) const {
  // Rounded subtraction and product are monotone in `key`, and so is the
  // clamp: a key at or above `low` never lands in an earlier bucket than
  // `low` does, so a scan from low's bucket misses none.
  const double position = (key - m_least) * m_scale;
  if (!(position > 0)) return 0;
  if (position >= static_cast<double>(m_buckets - 1)) return m_buckets - 1;
  return static_cast<std::uint32_t>(position);
}

void TailSums::Counts(std::uint64_t index, int* counts) const {
  for (size_t k = m_radix.size(); k-- > 0;) {
    counts[k] = static_cast<int>(index % m_radix[k]);
    index /= m_radix[k];
  }
}

}  // namespace kestrin
