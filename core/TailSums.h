// The sums of every combination of a search's last rows, sorted, to find
// the few that bring a partial sum near the target range.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace kestrin {

class TailSums {
 public:
  struct Entry {
    double Sum;           // the rounded sum of mass * count over the rows, in row order
    std::uint32_t Index;  // the combination's position in odometer order, last row fastest
  };

  // Every combination of counts 0..maxCounts[k] of `rows` rows with the
  // masses given; at most 2^32 combinations, masses finite.
  TailSums(const double* masses, const int* maxCounts, int rows);

  // Calls visit(entry) for every entry whose Sum lies in [low, high], in
  // ascending order of Sum.
  template <typename Visit>
  void ForEachWithin(double low, double high, Visit visit) const {
    // Entries before low's bucket all lie below `low`; within it (many
    // combinations can share one sum), bisect for the first that does not.
    const std::uint32_t bucket = Bucket(low);
    const auto first = std::partition_point(m_entries.begin() + m_bucketStart[bucket],
                                            m_entries.begin() + m_bucketStart[bucket + 1],
                                            [low](const Entry& entry) { return entry.Sum < low; });
    for (auto entry = first; entry != m_entries.end() && entry->Sum <= high; ++entry) {
      visit(*entry);
    }
  }

  // The counts of the combination at `index`, rows in order.
  void Counts(std::uint32_t index, int* counts) const;

 private:
  // A monotone map of sums onto bucket numbers 0 .. m_buckets-1.
  std::uint32_t Bucket(double sum) const;

  int m_rows;
  std::vector<int> m_radix;  // maxCounts[k] + 1
  std::vector<Entry> m_entries;
  double m_least = 0;
  double m_scale = 0;  // buckets per unit of sum
  std::uint32_t m_buckets = 1;
  // m_bucketStart[b]: the first entry whose bucket is b or more.
  std::vector<std::uint32_t> m_bucketStart;
};

}  // namespace kestrin
