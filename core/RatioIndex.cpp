#include "core/RatioIndex.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/CountRules.h"
#include "core/SearchSettings.h"

namespace kestrin {

namespace {

std::uint64_t SaturatingProduct(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > std::numeric_limits<std::uint64_t>::max() / a) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return a * b;
}

int CountedRowsOf(const SearchSettings& settings) {
  return std::min(settings.GroupCount, settings.VariedCount);
}

}  // namespace

std::uint64_t RatioIndex::CountedCombinations(const SearchSettings& settings) {
  std::uint64_t combinations = 1;
  for (int k = 0; k < CountedRowsOf(settings); ++k) {
    combinations =
        SaturatingProduct(combinations, static_cast<std::uint64_t>(settings.MaxCounts[k]) + 1);
  }
  return combinations;
}

std::optional<RatioIndex> RatioIndex::Build(const SearchSettings& settings,
                                            std::uint64_t maxCombinations) {
  const std::uint64_t combinations = CountedCombinations(settings);
  // Entries, ordinals and bucket starts are numbered in 32 bits, one
  // bucket more than entries.
  if (combinations > std::min<std::uint64_t>(maxCombinations, (std::uint64_t{1} << 32) - 2)) {
    return std::nullopt;
  }
  RatioIndex index;
  index.m_rowCount = CountedRowsOf(settings);
  index.m_variedCount = settings.VariedCount;
  index.m_maxCounts = settings.MaxCounts;
  for (int k = 0; k < index.m_rowCount; ++k) {
    index.m_bases[k] = static_cast<std::uint32_t>(settings.MaxCounts[k]) + 1;
    index.m_reciprocals[k] = std::numeric_limits<std::uint64_t>::max() / index.m_bases[k] + 1;
  }
  for (int k = index.m_rowCount; k < settings.VariedCount; ++k) {
    index.m_uncounted = std::min<std::uint64_t>(
        SaturatingProduct(index.m_uncounted, static_cast<std::uint64_t>(settings.MaxCounts[k]) + 1),
        MaxHits);
  }

  const int rows = index.m_rowCount;
  const CountRules* rules =
      settings.Rules && !settings.Rules->empty() ? settings.Rules.get() : nullptr;
  const double charge = std::fabs(settings.ChargeValue);
  const double adduct = settings.AdductMass;
  index.m_entries.reserve(static_cast<std::size_t>(combinations));

  // The combinations in visit order, the last counted row fastest.
  // prefix[k] is the sum over rows 0 .. k-1, formed term by term in row
  // order with one rounding per product and per sum, as the search forms
  // it; a row's count changes only the prefixes after it. Counted rows from
  // VariedCount on keep the count 0, and the search's sum over them adds
  // only zero products, which leave a sum unchanged (it is never -0: it
  // starts at +0, and a rounded sum is -0 only when both operands are).
  std::array<int, MaxGroups> counts{};
  std::array<double, MaxGroups + 1> prefix{};
  for (int k = 0; k < rows; ++k) {
    prefix[k + 1] = prefix[k] + settings.MassValues[k] * 0.0;
  }
  for (std::uint64_t ordinal = 0; ordinal < combinations; ++ordinal) {
    if (rules == nullptr || KeepsRules(*rules, counts)) {
      // The quotient as the search divides it: the adduct added once after
      // the last sum, then one division by |charge|.
      const double ratio = (prefix[rows] + adduct) / charge;
      if (!std::isfinite(ratio)) return std::nullopt;
      index.m_entries.push_back({ratio, static_cast<std::uint32_t>(ordinal)});
    }
    int k = rows - 1;
    while (k >= 0 && counts[k] == settings.MaxCounts[k]) {
      counts[k] = 0;
      --k;
    }
    if (k < 0) break;
    ++counts[k];
    for (int j = k; j < rows; ++j) {
      prefix[j + 1] = prefix[j] + settings.MassValues[j] * static_cast<double>(counts[j]);
    }
  }
  std::sort(index.m_entries.begin(), index.m_entries.end(), [](const Entry& a, const Entry& b) {
    return a.Ratio < b.Ratio || (a.Ratio == b.Ratio && a.Ordinal < b.Ordinal);
  });

  // About one entry a bucket, over the ratios' span.
  const std::vector<Entry>& entries = index.m_entries;
  if (!entries.empty()) {
    index.m_buckets =
        MonotoneBuckets(entries.front().Ratio, entries.back().Ratio - entries.front().Ratio,
                        static_cast<std::uint32_t>(entries.size() + 1));
  }
  const std::uint32_t buckets = index.m_buckets.Count();
  index.m_bucketStarts.assign(buckets + 1, static_cast<std::uint32_t>(entries.size()));
  for (std::size_t i = entries.size(); i-- > 0;) {
    index.m_bucketStarts[index.m_buckets.Of(entries[i].Ratio)] = static_cast<std::uint32_t>(i);
  }
  // A bucket without entries starts where the next one does.
  for (std::size_t b = buckets; b-- > 0;) {
    index.m_bucketStarts[b] = std::min(index.m_bucketStarts[b], index.m_bucketStarts[b + 1]);
  }
  return index;
}

std::size_t RatioIndex::FirstEntry(double value) const {
  // Every entry of a lower bucket than the value's has a smaller ratio, and
  // every entry of a higher one a larger ratio, since buckets keep order.
  const std::uint32_t bucket = m_buckets.Of(value);
  const auto from = m_entries.begin() + m_bucketStarts[bucket];
  const auto to = m_entries.begin() + m_bucketStarts[bucket + 1];
  const auto first =
      std::lower_bound(from, to, value, [](const Entry& e, double v) { return e.Ratio < v; });
  return static_cast<std::size_t>(first - m_entries.begin());
}

void RatioIndex::Prefetch(double low, Fetch what) const {
  const std::uint32_t bucket = m_buckets.Of(low);
  if (what == Fetch::Bucket) {
    __builtin_prefetch(m_bucketStarts.data() + bucket);
    return;
  }
  if (m_entries.empty()) return;
  const std::uint32_t start = m_bucketStarts[bucket];
  __builtin_prefetch(m_entries.data() + std::min<std::size_t>(start, m_entries.size() - 1));
}

SearchOutcome RatioIndex::Search(double low, double high, HitList& hits) const {
  // No ratio lies in an empty range, or in one with a NaN end.
  if (!(low <= high)) return SearchOutcome::Completed;
  // The comparisons are the search's own: low <= ratio and ratio <= high.
  // The window's entries follow its first one; they are copied below in
  // any case, so walking to their end costs no more than finding it.
  const auto first = m_entries.begin() + static_cast<std::ptrdiff_t>(FirstEntry(low));
  auto last = first;
  while (last != m_entries.end() && !(high < last->Ratio)) ++last;
  // One buffer a thread, reused from window to window: a run answers
  // millions of windows, and the threads that answer them would otherwise
  // meet in the allocator for each.
  thread_local std::vector<Entry> found;
  found.assign(first, last);

  // The search finds the hits in visit order and stops at the MaxHits-th,
  // which lies among the first ceil(MaxHits / m_uncounted) combinations.
  const auto byOrdinal = [](const Entry& a, const Entry& b) { return a.Ordinal < b.Ordinal; };
  const std::size_t needed = static_cast<std::size_t>((MaxHits + m_uncounted - 1) / m_uncounted);
  if (found.size() > needed) {
    std::nth_element(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(needed),
                     found.end(), byOrdinal);
    found.resize(needed);
  }
  std::sort(found.begin(), found.end(), byOrdinal);

  hits.Reserve(static_cast<int>(
      std::min<std::uint64_t>(found.size() * m_uncounted, static_cast<std::uint64_t>(MaxHits))));
  for (const Entry& entry : found) {
    Hit hit{entry.Ratio, {}};
    // The ordinal's digits in the rows' bases, last row lowest. A quotient
    // of a 32-bit number by a base of 2 or more is the high word of its
    // product with the base's rounded-up 2^64 / base, exactly for every
    // such number and base (Lemire, Kaser and Kurz, "Faster remainder by
    // direct computation", 2019): a division each row cost more than the
    // rest of a hit.
    std::uint32_t rest = entry.Ordinal;
    for (int k = m_rowCount - 1; k >= 0; --k) {
      __extension__ typedef unsigned __int128 Wide;
      const auto quotient =
          static_cast<std::uint32_t>((static_cast<Wide>(m_reciprocals[k]) * rest) >> 64);
      hit.Counts[k] = static_cast<std::int16_t>(rest - quotient * m_bases[k]);
      rest = quotient;
    }
    // One hit for each combination of the rows that add nothing, last row
    // fastest, all sharing the counted rows' ratio.
    while (true) {
      hits.Store(hit);
      if (hits.IsFull()) return SearchOutcome::StoppedAtCapacity;
      int k = m_variedCount - 1;
      while (k >= m_rowCount && hit.Counts[k] == m_maxCounts[k]) {
        hit.Counts[k] = 0;
        --k;
      }
      if (k < m_rowCount) break;
      ++hit.Counts[k];
    }
  }
  return SearchOutcome::Completed;
}

}  // namespace kestrin
