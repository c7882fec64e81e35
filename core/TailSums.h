// The sums of the combinations of a search's last rows that lie within a
// range, sorted by a key, to find the few that bring a partial sum near the
// target ranges.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrin {

class TailSums {
 public:
  struct Row {
    double Mass = 0;
    int MaxCount = 0;
    double Least = 0;     // the smallest rounded Mass * count over 0..MaxCount
    double Greatest = 0;  // the largest
  };

  struct Entry {
    double Key;
    std::uint64_t Index;  // the combination's position in odometer order, last row fastest
  };

  // A combination's sum is rounded as a visit rounds it: s = 0, then
  // s = s + Mass * count for each row in order. The rows' masses are finite
  // and no sum can overflow; their combinations number below 2^64.
  //
  // The number of combinations whose sum lies in [low, high], or limit + 1
  // when there are more than `limit`.
  static std::uint64_t CountWithin(const std::vector<Row>& rows, double low, double high,
                                   std::uint64_t limit);

  // Every combination whose sum lies in [low, high] (`count` of them, as
  // CountWithin gives it, at most 2^31), keyed by its sum when `modulus` is
  // 0, or else by the residue of the sum modulo `modulus` > 0: fmod(sum,
  // modulus), plus modulus when that is negative, so a key lies in
  // [0, modulus] and differs from a true residue of the sum by at most one
  // rounding of a number below modulus.
  TailSums(const std::vector<Row>& rows, double low, double high, double modulus,
           std::uint64_t count);

  // Calls visit(entry) for every entry whose Key lies in [low, high], in
  // ascending order of Key.
  template <typename Visit>
  void ForEachWithin(double low, double high, Visit visit) const {
    // Entries before low's bucket all lie below `low`; within it (many
    // combinations can share one key), bisect for the first that does not.
    const std::uint32_t bucket = Bucket(low);
    const auto first = std::partition_point(m_entries.begin() + m_bucketStart[bucket],
                                            m_entries.begin() + m_bucketStart[bucket + 1],
                                            [low](const Entry& entry) { return entry.Key < low; });
    for (auto entry = first; entry != m_entries.end() && entry->Key <= high; ++entry) {
      visit(*entry);
    }
  }

  // The counts of the combination at `index`, rows in order.
  void Counts(std::uint64_t index, int* counts) const;

  std::size_t Size() const { return m_entries.size(); }

 private:
  // A monotone map of keys onto bucket numbers 0 .. m_buckets-1.
  std::uint32_t Bucket(double key) const;
  void SortByKey();

  std::vector<std::uint64_t> m_radix;  // MaxCount + 1 of each row
  std::vector<Entry> m_entries;
  double m_least = 0;  // the smallest key a bucket stands for
  double m_scale = 0;  // buckets per unit of key
  std::uint32_t m_buckets = 1;
  // m_bucketStart[b]: the first entry whose bucket is b or more.
  std::vector<std::uint32_t> m_bucketStart;
};

}  // namespace kestrin
