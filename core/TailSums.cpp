#include "core/TailSums.h"

#include <algorithm>
#include <cmath>

namespace kestrin {

TailSums::TailSums(const double* masses, const int* maxCounts, int rows) : m_rows(rows) {
  std::uint64_t size = 1;
  for (int k = 0; k < rows; ++k) {
    m_radix.push_back(maxCounts[k] + 1);
    size *= static_cast<std::uint64_t>(maxCounts[k] + 1);
  }
  m_entries.reserve(size);
  std::vector<int> counts(static_cast<size_t>(rows), 0);
  for (std::uint64_t index = 0; index < size; ++index) {
    double sum = 0;
    for (int k = 0; k < rows; ++k) sum = sum + masses[k] * static_cast<double>(counts[k]);
    m_entries.push_back({sum, static_cast<std::uint32_t>(index)});
    for (int k = rows - 1; k >= 0 && ++counts[k] == m_radix[k]; --k) counts[k] = 0;
  }
  std::sort(m_entries.begin(), m_entries.end(),
            [](const Entry& a, const Entry& b) { return a.Sum < b.Sum; });

  m_least = m_entries.front().Sum;
  const double span = m_entries.back().Sum - m_least;
  m_buckets = static_cast<std::uint32_t>(m_entries.size());
  m_scale = span > 0 ? static_cast<double>(m_buckets - 1) / span : 0;
  m_bucketStart.assign(m_buckets + 1, static_cast<std::uint32_t>(m_entries.size()));
  for (std::uint32_t i = static_cast<std::uint32_t>(m_entries.size()); i-- > 0;) {
    m_bucketStart[Bucket(m_entries[i].Sum)] = i;
  }
  // Buckets that no entry falls in start where the next one starts.
  for (std::uint32_t b = m_buckets; b-- > 0;) {
    m_bucketStart[b] = std::min(m_bucketStart[b], m_bucketStart[b + 1]);
  }
}

std::uint32_t TailSums::Bucket(double sum) const {
  // Rounded subtraction and product are monotone in `sum`, and so is the
  // clamp: a sum at or above `low` never lands in an earlier bucket than
  // `low` does, so a scan from low's bucket misses none.
  const double position = (sum - m_least) * m_scale;
  if (!(position > 0)) return 0;
  if (position >= static_cast<double>(m_buckets - 1)) return m_buckets - 1;
  return static_cast<std::uint32_t>(position);
}

void TailSums::Counts(std::uint32_t index, int* counts) const {
  for (int k = m_rows - 1; k >= 0; --k) {
    counts[k] = static_cast<int>(index % static_cast<std::uint32_t>(m_radix[k]));
    index /= static_cast<std::uint32_t>(m_radix[k]);
  }
}

}  // namespace kestrin
