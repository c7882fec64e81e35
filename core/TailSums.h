// The combinations of a search's last rows whose sums lie within a range,
// grouped by a key of the sum, to find the few that bring a partial sum near
// the target ranges.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MonotoneBuckets.h"

namespace kestrin {

class TailSums {
 public:
  struct Row {
    double Mass = 0;
    int MaxCount = 0;
    double Least = 0;     // the smallest rounded Mass * count over 0..MaxCount
    double Greatest = 0;  // the largest
  };

  // The buckets First .. Last, both included.
  struct Buckets {
    std::uint32_t First;
    std::uint32_t Last;
  };

  // A combination's sum is rounded as a visit rounds it: s = 0, then
  // s = s + Mass * count for each row in order. The rows' masses are finite
  // and no sum can overflow.
  //
  // The number of combinations whose sum lies in [low, high], or limit + 1
  // when there are more than `limit`; the rows' combinations number below
  // 2^64.
  static std::uint64_t CountWithin(const std::vector<Row>& rows, double low, double high,
                                   std::uint64_t limit);

  // Every combination whose sum lies in [low, high] (`count` of them, as
  // CountWithin gives it, at most 2^30; the rows' combinations number below
  // 2^32), grouped into buckets by a key: the sum when `modulus` is
  // 0, or else Residue(sum, modulus). The buckets split [low, high], or
  // [0, modulus], evenly; a key's bucket never decreases as the key grows.
  // Built on up to `threads` threads, the same table on any number.
  TailSums(const std::vector<Row>& rows, double low, double high, double modulus,
           std::uint64_t count, unsigned threads = 1);

  // A residue of `value` (finite) modulo `modulus` > 0, in [0, modulus]:
  // value - q * modulus for a whole q, within two roundings of numbers no
  // larger than |value| + modulus of a true one.
  static double Residue(double value, double modulus) {
    // Below 2^52 the rounded quotient cannot pass a whole number, so
    // truncated it is the floor of the true one or one above it: the
    // residue then lies in (-modulus, modulus], give or take its roundings,
    // and one step and a clamp bring it into the circle. fmod, exact but a
    // library call of tens of nanoseconds, was a tenth of building a
    // million keys.
    const double quotient = value / modulus;
    if (!(std::fabs(quotient) < 0x1p52)) {
      const double residue = std::fmod(value, modulus);
      return residue < 0 ? residue + modulus : residue;
    }
    double residue = value - static_cast<double>(static_cast<std::int64_t>(quotient)) * modulus;
    if (residue < 0) residue = residue + modulus;
    return std::clamp(residue, 0.0, modulus);
  }

  // The buckets of the keys in [low, high]: every entry whose key lies in
  // the range is in one of them (with others beside it).
  Buckets Within(double low, double high) const { return {m_buckets.Of(low), m_buckets.Of(high)}; }

  // Calls visit(index) with the index of each entry in the buckets, each
  // once: the combination's position in odometer order, last row fastest.
  template <typename Visit>
  void ForEachIn(Buckets buckets, Visit visit) const {
    const std::uint64_t first = std::uint64_t{buckets.First} << 32;
    const std::uint64_t end = (std::uint64_t{buckets.Last} + 1) << 32;
    std::size_t i = m_groupStart[buckets.First >> GroupBits];
    while (i < m_size && m_entries[i] < first) ++i;
    for (; i < m_size && m_entries[i] < end; ++i) {
      visit(static_cast<std::uint32_t>(m_entries[i]));
    }
  }

  // Asks the processor to fetch the first entries a lookup of a key range
  // starting at `low` will read: a table of a million entries is far
  // larger than the caches, and each lookup's first read is otherwise a
  // wait for memory.
  void Prefetch(double low) const {
    // Through a volatile pointer: GCC 12 otherwise drops a prefetch whose
    // address comes from a bucket's arithmetic, loads and all.
    const std::uint64_t* volatile first = &m_entries[m_groupStart[m_buckets.Of(low) >> GroupBits]];
    __builtin_prefetch(first);
  }

  // The counts of the combination at `index`, rows in order.
  void Counts(std::uint32_t index, int* counts) const;

  std::size_t Size() const { return m_size; }

 private:
  std::vector<std::uint32_t> m_radix;  // MaxCount + 1 of each row
  // Each entry's bucket << 32 | its index, in ascending order.
  std::unique_ptr<std::uint64_t[]> m_entries;
  std::size_t m_size = 0;
  MonotoneBuckets m_buckets;  // of the keys
  // m_groupStart[g]: the first entry whose bucket is g << GroupBits or more.
  static constexpr int GroupBits = 4;
  std::vector<std::uint32_t> m_groupStart;
};

}  // namespace kestrin
