// Every combination of a form held once, by its ratio, so that many windows
// are each answered by bisection.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/CombinationSearch.h"
#include "core/HitList.h"
#include "core/MonotoneBuckets.h"

namespace kestrin {

struct SearchSettings;

// The combinations of the counted varied rows of one form (rows 0 to
// min(GroupCount, VariedCount) - 1), each with its ratio formed exactly as
// CombinationSearch::Run forms it, those that break the settings' rules
// left out, ordered by ratio. A window is then answered from the few
// combinations whose ratios lie in it rather than by a pass over the form.
class RatioIndex {
 public:
  // The combinations of the counted varied rows: the product of their
  // (MaxCounts[k] + 1), saturated at UINT64_MAX. The index holds one entry
  // of 16 bytes for each that keeps the rules.
  static std::uint64_t CountedCombinations(const SearchSettings& settings);

  // Indexes the form of `settings` (its LowValue and HighValue aside).
  // Nothing when it has more than `maxCombinations` counted combinations
  // (at most 2^32 - 2), or when a ratio is not a finite number (an infinite or
  // NaN mass or charge, or sums beyond the doubles), which cannot be
  // ordered: such forms are left to CombinationSearch. `settings` must be
  // within CheckSearchLimits.
  static std::optional<RatioIndex> Build(const SearchSettings& settings,
                                         std::uint64_t maxCombinations);

  // Exactly what CombinationSearch::RunWindows gives for one window of
  // `low` to `high`, both included: the hits in the order the search finds
  // them, stopped right after the MaxHits-th (StoppedAtCapacity), Completed
  // otherwise. `hits` must be empty. Safe to call from many threads at
  // once.
  SearchOutcome Search(double low, double high, HitList& hits) const;

  // Asks the processor to fetch where the Search of a window from `low`
  // will look, ahead of it: a run's windows land far apart in an index of
  // megabytes, and each Search would otherwise wait for its memory. The
  // bucket first, some windows ahead, then, fewer windows ahead, the
  // entries it leads to (read from the bucket). Changes nothing else.
  enum class Fetch { Bucket, Entries };
  void Prefetch(double low, Fetch what) const;

 private:
  struct Entry {
    double Ratio;
    std::uint32_t Ordinal;  // the combination's place in the search's visit order
  };

  RatioIndex() = default;

  // The first entry whose ratio is not below `value`.
  std::size_t FirstEntry(double value) const;

  // Rows 0 .. m_rowCount-1 are counted and varied; rows m_rowCount ..
  // m_variedCount-1 are varied but add nothing, so each counted
  // combination is m_uncounted hits in a row.
  int m_rowCount = 0;
  int m_variedCount = 0;
  std::array<std::int16_t, MaxGroups> m_maxCounts{};
  // Each counted row's MaxCounts + 1 (2 or more: a counted row is varied),
  // and 2^64 / that rounded up, by which an ordinal's digits are divided
  // out with multiplications (see Search).
  std::array<std::uint32_t, MaxGroups> m_bases{};
  std::array<std::uint64_t, MaxGroups> m_reciprocals{};
  std::uint64_t m_uncounted = 1;  // saturated at MaxHits: no window takes more
  std::vector<Entry> m_entries;   // by ratio, then ordinal
  // The entries' ratios in about one bucket each; m_bucketStarts[b] is the
  // first entry of bucket b or above, for b up to the bucket count (the
  // last is the entries' end).
  MonotoneBuckets m_buckets;
  std::vector<std::uint32_t> m_bucketStarts;
};

}  // namespace kestrin
