#include "annotation/IsotopeScorer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <utility>

#include "annotation/TargetSource.h"
#include "core/SearchSettings.h"
#include "isotopes/IsotopeScore.h"

namespace kestrin {
namespace {

// Sets each candidate's SameFormula: sorted by formula (in `order`, reused),
// candidates of one formula stand together.
void CountSameFormulas(std::vector<Candidate>& candidates, std::vector<std::size_t>& order) {
  order.clear();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (candidates[i].Formula) order.push_back(i);
  }
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return candidates[a].Formula->Counts < candidates[b].Formula->Counts;
  });
  for (std::size_t first = 0; first < order.size();) {
    std::size_t end = first + 1;
    while (end < order.size() &&
           *candidates[order[end]].Formula == *candidates[order[first]].Formula) {
      ++end;
    }
    for (std::size_t i = first; i < end; ++i) {
      candidates[order[i]].SameFormula = static_cast<int>(end - first - 1);
    }
    first = end;
  }
}

}  // namespace

std::string ScoreText(double score) {
  char text[16];
  const auto end = std::to_chars(text, text + sizeof text, score, std::chars_format::fixed, 3).ptr;
  return std::string(text, end);
}

std::optional<ElementFormula> CompositionFormula(
    const Hit& hit, int groupCount,
    const std::array<std::optional<ElementFormula>, MaxGroups>& groupFormulas) {
  ElementFormula formula;
  for (int k = 0; k < groupCount; ++k) {
    if (hit.Counts[k] <= 0) continue;
    if (!groupFormulas[k]) return std::nullopt;
    try {
      formula.Add(*groupFormulas[k], hit.Counts[k]);
    } catch (const std::overflow_error&) {
      return std::nullopt;  // more atoms than any envelope is computed for
    }
  }
  // Losses (a table's "-H2O") of more atoms than the rest holds leave no
  // molecule, and no formula that Hill order can write.
  if (formula.HasNegativeCount()) return std::nullopt;
  return formula;
}

namespace {

// The eight 16-bit counts as two words, each mixed as splitmix64 mixes
// (small counts differ in few bits, which a plain product spreads badly).
std::uint64_t CompositionHash(const std::array<std::int16_t, MaxGroups>& counts,
                              std::size_t ionPosition) {
  const auto mix = [](std::uint64_t x) {
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9u;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebu;
    return x ^ (x >> 31);
  };
  std::uint64_t words[2] = {};
  for (std::size_t k = 0; k < counts.size(); ++k) {
    words[k / 4] |= std::uint64_t{static_cast<std::uint16_t>(counts[k])} << (16 * (k % 4));
  }
  return mix(words[0] + mix(words[1] + ionPosition));
}

}  // namespace

const IsotopeScorer::Composition* IsotopeScorer::FoundComposition(const Shard& shard,
                                                                  const CompositionKey& key,
                                                                  std::uint64_t hash) {
  if (shard.Slots.empty()) return nullptr;
  const std::size_t mask = shard.Slots.size() - 1;
  for (std::size_t slot = hash & mask; shard.Slots[slot] != 0; slot = (slot + 1) & mask) {
    const Composition& met = shard.Compositions[shard.Slots[slot] - 1];
    if (met.Key == key) return &met;
  }
  return nullptr;
}

IsotopeScorer::Composition& IsotopeScorer::Places::RoomFor(std::optional<unsigned> thread) {
  const auto roomIn = [](Made& made) -> Composition& {
    if (made.Blocks.empty() || made.UsedInLast == BlockSize) {
      made.Blocks.push_back(std::make_unique<Composition[]>(BlockSize));
      made.UsedInLast = 0;
    }
    return made.Blocks.back()[made.UsedInLast++];
  };
  if (thread && *thread + 1 < ByThread.size()) return roomIn(ByThread[*thread]);
  const std::lock_guard lock(OthersGuard);
  return roomIn(ByThread.back());
}

std::atomic<const IsotopeScorer::Composition*>* IsotopeScorer::Places::SlotOf(
    const Hit& hit, std::size_t ionPosition) const {
  if (!Slots) return nullptr;
  std::size_t place = 0;
  for (int k = 0; k < Rows; ++k) {
    const std::int16_t count = hit.Counts[k];
    if (count < 0 || count > MaxCounts[k]) return nullptr;  // no composition of the form
    place += static_cast<std::size_t>(count) * Strides[k];
  }
  return &Slots[place * IonCount + ionPosition];
}

IsotopeScorer::Composition IsotopeScorer::MakeComposition(const Hit& hit,
                                                          const TargetResult& search) {
  Composition composition;
  composition.Key = CompositionKey{hit.Counts, search.IonPosition};
  composition.Formula =
      CompositionFormula(hit, search.Settings->GroupCount, m_request.GroupFormulas);
  if (composition.Formula) {
    ElementFormula ion = *composition.Formula;
    try {
      if (search.Ion != nullptr) ion.Add(search.Ion->AdductFormula);
      const double charge =
          search.Ion != nullptr ? search.Ion->Charge : search.Settings->ChargeValue;
      composition.IonEnvelope = m_envelopes.IonEnvelope(ion, charge);
    } catch (const std::overflow_error&) {
      composition.IonEnvelope = nullptr;  // more atoms than any envelope is computed for
    }
  }
  return composition;
}

const IsotopeScorer::Composition& IsotopeScorer::CompositionOf(const Hit& hit,
                                                               const TargetResult& search,
                                                               std::optional<unsigned> thread) {
  // A composition is worked out outside any lock, so that the other threads
  // go on finding theirs; two threads meeting the same composition work out
  // the same, and the first one kept is kept.
  if (std::atomic<const Composition*>* slot = m_places.SlotOf(hit, search.IonPosition)) {
    const Composition* met = slot->load(std::memory_order_acquire);
    if (met != nullptr) return *met;
    Composition composition = MakeComposition(hit, search);
    Composition& room = m_places.RoomFor(thread);
    room = std::move(composition);
    // On failure `met` becomes the composition another thread placed first.
    if (!slot->compare_exchange_strong(met, &room, std::memory_order_acq_rel,
                                       std::memory_order_acquire)) {
      return *met;
    }
    return room;
  }

  const CompositionKey key{hit.Counts, search.IonPosition};
  const std::uint64_t hash = CompositionHash(key.Counts, key.IonPosition);
  // The shard by the hash's top bits, the slot within it by its low ones.
  Shard& shard = m_shards[hash >> (64 - ShardBits)];
  {
    const std::shared_lock lock(shard.Guard);
    if (const Composition* met = FoundComposition(shard, key, hash)) return *met;
  }
  Composition composition = MakeComposition(hit, search);

  const std::unique_lock lock(shard.Guard);
  if (const Composition* met = FoundComposition(shard, key, hash)) return *met;
  std::deque<Composition>& compositions = shard.Compositions;
  compositions.push_back(std::move(composition));
  if (2 * compositions.size() > shard.Slots.size()) {
    // Grows to a power of two of at least four slots a composition, and
    // places them all again.
    shard.Slots.assign(std::bit_ceil(std::max<std::size_t>(64, 4 * compositions.size())), 0);
    for (std::size_t i = 0; i < compositions.size(); ++i) {
      const CompositionKey& placed = compositions[i].Key;
      PlaceComposition(shard, i, CompositionHash(placed.Counts, placed.IonPosition));
    }
  } else {
    PlaceComposition(shard, compositions.size() - 1, hash);
  }
  return compositions.back();
}

void IsotopeScorer::PlaceComposition(Shard& shard, std::size_t index, std::uint64_t hash) {
  const std::size_t mask = shard.Slots.size() - 1;
  std::size_t free = hash & mask;
  while (shard.Slots[free] != 0) free = (free + 1) & mask;
  shard.Slots[free] = static_cast<std::uint32_t>(index + 1);
}

IsotopeScorer::IsotopeScorer(IsotopeRequest request, Tolerance tolerance, IonMz ionMz,
                             const SearchSettings& form, std::size_t ionCount, unsigned threads)
    : m_request(std::move(request)), m_tolerance(tolerance), m_envelopes(ionMz) {
  // The places: the counts of the counted rows as the digits of a number,
  // row 0 the lowest, each of its maximum plus 1 values.
  const std::size_t ions = std::max<std::size_t>(ionCount, 1);
  std::size_t combinations = 1;
  std::array<std::size_t, MaxGroups> strides{};
  for (int k = 0; k < form.GroupCount; ++k) {
    if (form.MaxCounts[k] < 0) return;  // no composition at all
    strides[k] = combinations;
    const auto values = static_cast<std::size_t>(form.MaxCounts[k]) + 1;
    if (combinations > MaxPlaces / ions / values) return;  // too many to hold
    combinations *= values;
  }
  m_places.Rows = form.GroupCount;
  m_places.MaxCounts = form.MaxCounts;
  m_places.Strides = strides;
  m_places.IonCount = ions;
  m_places.Slots = std::make_unique<std::atomic<const Composition*>[]>(combinations * ions);
  m_places.ByThread.resize(std::size_t{threads} + 1);
}

void IsotopeScorer::LookUpCompositions(const std::vector<TargetResult>& searches,
                                       std::optional<unsigned> thread,
                                       std::vector<ListedHit>& listed) {
  // Each listed hit's composition is three loads away (its slot, the
  // composition, its envelope), each likely a cache miss: a run meets its
  // compositions in no order. Taken one hit after another they waited in
  // turn, two fifths of the scoring's own time; taken a step at a time over
  // all the target's hits, the misses of one step overlap.
  listed.clear();
  for (std::size_t s = 0; s < searches.size(); ++s) {
    const TargetResult& search = searches[s];
    if (search.Outcome != SearchOutcome::Completed) continue;
    for (int slot = 1; slot <= search.Hits.StoredCount(); ++slot) {
      const Hit& hit = search.Hits.Slot(slot);
      if (!IsListedHit(hit, *search.Settings)) continue;
      if (const auto* place = m_places.SlotOf(hit, search.IonPosition)) __builtin_prefetch(place);
      listed.push_back({s, slot, nullptr});
    }
  }
  for (ListedHit& met : listed) {
    const TargetResult& search = searches[met.SearchIndex];
    met.Met = &CompositionOf(search.Hits.Slot(met.HitSlot), search, thread);
    __builtin_prefetch(&met.Met->IonEnvelope);
  }
  for (const ListedHit& met : listed) {
    if (const Envelope* envelope = met.Met->IonEnvelope) __builtin_prefetch(envelope);
  }
  for (const ListedHit& met : listed) {
    if (const Envelope* envelope = met.Met->IonEnvelope) {
      __builtin_prefetch(envelope->Peaks.data());
    }
  }
}

std::vector<ScoredTarget> IsotopeScorer::Score(const TargetBatch& batch,
                                               std::vector<std::vector<TargetResult>> searches,
                                               std::optional<unsigned> thread) {
  const std::size_t count = batch.Targets.size();
  std::vector<ScoredTarget> scored(count);
  std::vector<std::size_t> byMz(count);
  std::iota(byMz.begin(), byMz.end(), std::size_t{0});
  std::stable_sort(byMz.begin(), byMz.end(), [&](std::size_t a, std::size_t b) {
    return batch.Targets[a].Mz < batch.Targets[b].Mz;
  });
  // claims[p]: the isotope peak that the peak at p is of a lower target's
  // best candidate, the first such claim winning.
  std::vector<std::optional<IsotopePeakOf>> claims(batch.Peaks.size());

  std::vector<ListedHit> listed;
  std::vector<Candidate> candidates;
  std::vector<std::vector<std::size_t>> matched;  // each candidate's fit, by isotope
  std::vector<std::size_t> ranked;
  std::vector<std::size_t> byFormula;
  for (const std::size_t i : byMz) {
    const Target& target = batch.Targets[i];
    ScoredTarget& result = scored[i];
    if (target.PeakIndex != NoPeak && claims[target.PeakIndex]) {
      result.IsotopeOf = claims[target.PeakIndex];
      continue;
    }
    result.Searches = std::move(searches[i]);
    const bool hasIntensity =
        target.Intensity && *target.Intensity > 0 && target.PeakIndex != NoPeak;

    LookUpCompositions(result.Searches, thread, listed);
    candidates.clear();
    std::size_t fits = 0;  // the first `fits` of `matched` belong to this target
    for (const ListedHit& met : listed) {
      const TargetResult& search = result.Searches[met.SearchIndex];
      const int isotope = search.IsotopeError;
      const Composition& composition = *met.Met;
      Candidate candidate;
      candidate.SearchIndex = met.SearchIndex;
      candidate.HitSlot = met.HitSlot;
      candidate.Formula = composition.Formula;
      const Envelope* envelope = composition.IonEnvelope;
      if (envelope != nullptr && envelope->Peaks.size() <= static_cast<std::size_t>(isotope)) {
        envelope = nullptr;
      }
      if (isotope > 0) {
        // The window was only where the k-th peak of a molecule near
        // that mass lies; the candidate's own envelope confirms it.
        if (envelope == nullptr) continue;
        const auto anchor = static_cast<std::size_t>(isotope);
        const double kthPeak = envelope->Peaks[anchor].Mz;
        if (std::fabs(kthPeak - target.Mz) > m_tolerance.HalfWidth(target.Mz)) continue;
        // A peak where a lower isotope of the molecule lies is the
        // envelope's own: the target is then its isotope peak, already
        // annotated through that peak.
        if (HoldsPeakBelowAnchor(*envelope, anchor, batch.Peaks, target.Mz, target.PeakIndex,
                                 m_tolerance)) {
          continue;
        }
      }
      if (fits == matched.size()) matched.emplace_back();
      matched[fits].clear();
      if (envelope != nullptr && hasIntensity) {
        candidate.Score = FitEnvelope(*envelope, static_cast<std::size_t>(isotope), batch.Peaks,
                                      target.PeakIndex, m_tolerance, matched[fits]);
        candidate.ShownScore = ScoreText(*candidate.Score);
      }
      ++fits;
      candidates.push_back(std::move(candidate));
    }

    // Ranked by the score as shown: texts of one length (scores are from 0
    // to 1) compare as their values, and "" (none) below every score.
    ranked.resize(candidates.size());
    std::iota(ranked.begin(), ranked.end(), std::size_t{0});
    std::stable_sort(ranked.begin(), ranked.end(), [&](std::size_t a, std::size_t b) {
      return candidates[a].ShownScore > candidates[b].ShownScore;
    });
    result.Candidates.reserve(candidates.size());
    for (std::size_t r = 0; r < ranked.size(); ++r) {
      Candidate& candidate = candidates[ranked[r]];
      const bool tied = r > 0 && candidate.ShownScore == result.Candidates.back().ShownScore;
      candidate.Rank = tied ? result.Candidates.back().Rank : static_cast<int>(r) + 1;
      result.Candidates.push_back(std::move(candidate));
    }

    CountSameFormulas(result.Candidates, byFormula);

    if (result.Candidates.empty()) continue;
    const Candidate& best = result.Candidates.front();
    if (!best.Score || *best.Score < RecognisedScore) continue;
    const std::vector<std::size_t>& bestMatched = matched[ranked.front()];
    const int anchor = result.Searches[best.SearchIndex].IsotopeError;
    for (std::size_t k = static_cast<std::size_t>(anchor) + 1; k < bestMatched.size(); ++k) {
      const std::size_t peak = bestMatched[k];
      if (peak != NoPeak && !claims[peak]) {
        claims[peak] = IsotopePeakOf{static_cast<int>(k), target.Mz};
      }
    }
  }
  return scored;
}

}  // namespace kestrin
