#include "core/TailSums.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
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
  // Only the first row's counts from `firstFrom` to `firstTo` are walked.
  SumWalker(const std::vector<TailSums::Row>& rows, double low, double high, Run run, int firstFrom,
            int firstTo)
      : m_rows(rows),
        m_low(low),
        m_high(high),
        m_run(std::move(run)),
        m_weight(rows.size()),
        m_firstFrom(firstFrom),
        m_firstTo(firstTo) {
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
    auto [first, last] = CountsBetween(r.Mass, r.MaxCount, below, above);
    if (row == 0) {
      first = std::max(first, m_firstFrom);
      last = std::min(last, m_firstTo);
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
  int m_firstFrom;
  int m_firstTo;
};

// Walks the first row's counts `from` to `to` only.
template <typename Run>
bool WalkSums(const std::vector<TailSums::Row>& rows, double low, double high, Run run,
              int from = 0, int to = std::numeric_limits<int>::max()) {
  if (rows.empty() || !(low <= high)) return true;
  return SumWalker<Run>(rows, low, high, std::move(run), from, to).Walk(0, 0.0, 0);
}

// Runs job(0) .. job(parts - 1), each on a thread of its own but the first,
// which runs on the caller's; returns when all are done.
template <typename Job>
void OnThreads(unsigned parts, const Job& job) {
  std::vector<std::jthread> helpers;
  helpers.reserve(parts - 1);
  for (unsigned part = 1; part < parts; ++part) helpers.emplace_back(job, part);
  job(0u);
}

// Tables smaller than this are built on one thread: a thread costs tens of
// microseconds to start, the work of some thousand entries.
constexpr std::uint64_t EntriesForAThread = std::uint64_t{1} << 16;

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
                   std::uint64_t count, unsigned threads) {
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
  //
  // On several threads each takes a part of every step: of the walk, a run
  // of the first row's counts, listed where the walk on one thread would
  // list them; of each pass, a slice of the list, whose entries of each
  // digit go after those of the slices before it. The sort is stable, so
  // the table is the same, entry for entry, on any number of threads.
  m_size = count;
  m_entries.reset(new std::uint64_t[count]);
  std::uint64_t threadsWanted = count / EntriesForAThread;
  if (rows.size() < 2) threadsWanted = 1;
  const auto parts =
      static_cast<unsigned>(std::clamp<std::uint64_t>(threadsWanted, 1, std::max(threads, 1u)));

  // The first row's counts that each part walks, and where its entries go.
  std::vector<int> partFrom(parts + 1, rows.front().MaxCount + 1);
  std::vector<std::uint64_t> partStart(parts + 1, count);
  partFrom[0] = 0;
  partStart[0] = 0;
  if (parts > 1) {
    std::vector<std::uint64_t> byFirstCount(static_cast<std::size_t>(rows.front().MaxCount) + 1, 0);
    std::uint64_t firstWeight = 1;
    for (std::size_t k = 1; k < rows.size(); ++k) firstWeight *= m_radix[k];
    WalkSums(rows, low, high, [&](int first, int last, double, std::uint64_t index) {
      byFirstCount[index / firstWeight] += static_cast<std::uint64_t>(last - first + 1);
      return true;
    });
    std::uint64_t listed = 0;
    unsigned part = 1;
    for (std::size_t c = 0; c < byFirstCount.size() && part < parts; ++c) {
      listed += byFirstCount[c];
      if (listed * parts >= count * part) {
        partFrom[part] = static_cast<int>(c) + 1;
        partStart[part] = listed;
        ++part;
      }
    }
  }

  const Row& lastRow = rows.back();
  OnThreads(parts, [&](unsigned part) {
    std::uint64_t* next = m_entries.get() + partStart[part];
    WalkSums(
        rows, low, high,
        [&](int first, int last, double sum, std::uint64_t index) {
          for (int c = first; c <= last; ++c) {
            const double full = sum + lastRow.Mass * static_cast<double>(c);
            const double key = modulus > 0 ? Residue(full, modulus) : full;
            *next++ =
                std::uint64_t{m_buckets.Of(key)} << 32 | (index + static_cast<std::uint64_t>(c));
          }
          return true;
        },
        partFrom[part], partFrom[part + 1] - 1);
  });

  constexpr int DigitBits = 11;
  constexpr std::uint32_t Digits = 1u << DigitBits;
  const auto sliceStart = [&](unsigned part) { return count * part / parts; };
  std::unique_ptr<std::uint64_t[]> sorted;
  // start[part * Digits + d]: where the part's next entry of digit d goes.
  std::vector<std::size_t> start(std::size_t{parts} * Digits);
  for (int shift = 32; shift < 64 && ((m_buckets.Count() - 1) >> (shift - 32)) != 0;
       shift += DigitBits) {
    if (!sorted) sorted.reset(new std::uint64_t[count]);
    const auto digit = [shift](std::uint64_t entry) {
      return static_cast<std::uint32_t>(entry >> shift) & (Digits - 1);
    };
    OnThreads(parts, [&](unsigned part) {
      std::size_t* counts = start.data() + std::size_t{part} * Digits;
      std::fill(counts, counts + Digits, 0);
      for (std::size_t i = sliceStart(part); i < sliceStart(part + 1); ++i)
        ++counts[digit(m_entries[i])];
    });
    std::size_t place = 0;
    for (std::uint32_t d = 0; d < Digits; ++d) {
      for (unsigned part = 0; part < parts; ++part) {
        std::size_t& slot = start[std::size_t{part} * Digits + d];
        const std::size_t entries = slot;
        slot = place;
        place += entries;
      }
    }
    OnThreads(parts, [&](unsigned part) {
      std::size_t* next = start.data() + std::size_t{part} * Digits;
      std::uint64_t* to = sorted.get();
      for (std::size_t i = sliceStart(part); i < sliceStart(part + 1); ++i) {
        const std::uint64_t entry = m_entries[i];
        to[next[digit(entry)]++] = entry;
      }
    });
    m_entries.swap(sorted);
  }

  // m_groupStart[g] is the first entry of a group of g or more: each entry
  // that starts a higher group than the one before it sets the groups
  // between them, and the groups after the last entry's start at the end.
  const std::uint32_t groups = (m_buckets.Count() >> GroupBits) + 2;
  m_groupStart.resize(groups);
  const auto groupOf = [&](std::size_t i) {
    return static_cast<std::uint32_t>(m_entries[i] >> 32) >> GroupBits;
  };
  OnThreads(parts, [&](unsigned part) {
    for (std::size_t i = sliceStart(part); i < sliceStart(part + 1); ++i) {
      const std::uint32_t group = groupOf(i);
      const std::uint32_t from = i == 0 ? 0 : groupOf(i - 1) + 1;
      for (std::uint32_t g = from; g <= group; ++g) m_groupStart[g] = static_cast<std::uint32_t>(i);
    }
  });
  const std::uint32_t afterLast = m_size == 0 ? 0 : groupOf(m_size - 1) + 1;
  std::fill(m_groupStart.begin() + afterLast, m_groupStart.end(),
            static_cast<std::uint32_t>(m_size));
}

void TailSums::Counts(std::uint32_t index, int* counts) const {
  for (size_t k = m_radix.size(); k-- > 0;) {
    counts[k] = static_cast<int>(index % m_radix[k]);
    index /= m_radix[k];
  }
}

}  // namespace kestrin
