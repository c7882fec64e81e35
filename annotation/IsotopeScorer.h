// Ranking each target's compositions by how well their isotope envelopes
// fit the peaks around it, and recognising the isotope peaks of the
// compositions found.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <vector>

#include "annotation/ScoredTarget.h"
#include "core/ElementMasses.h"
#include "core/FormState.h"
#include "core/HitList.h"
#include "core/SearchSettings.h"
#include "core/Tolerance.h"
#include "isotopes/EnvelopeCache.h"

namespace kestrin {

struct TargetBatch;

struct IsotopeRequest {
  // The formula of each counted group, by row; nothing for a group without.
  std::array<std::optional<ElementFormula>, MaxGroups> GroupFormulas;
  int IsotopeErrors =
      0;  // also search each target as its k-th isotope peak, k = 1 to this (0 to 3)
};

// A candidate whose score is at least this is a molecule whose isotope
// peaks are recognised as such.
inline constexpr double RecognisedScore = 0.5;

// The formula of a composition: each counted group's count times its
// formula, over the counted groups (below `groupCount`) of a count above 0.
// Nothing when one of them has no formula, or when losses leave an element
// with fewer than no atoms.
std::optional<ElementFormula> CompositionFormula(
    const Hit& hit, int groupCount,
    const std::array<std::optional<ElementFormula>, MaxGroups>& groupFormulas);

// Scores the batches of one run, computing each ion's envelope once.
class IsotopeScorer {
 public:
  // `ionMz`: OfIonType when the run's searches are of ion types (whose
  // formulas hold their adducts' atoms and whose charges have lost or
  // gained electrons), OfFormCharge for the form's own charge. `form`:
  // the settings the run searches with, of `ionCount` ion types (1 for the
  // form's own charge), whose counted groups' maxima bound the compositions
  // met. `threads`: how many of a pool's threads score (see Score).
  IsotopeScorer(IsotopeRequest request, Tolerance tolerance, IonMz ionMz,
                const SearchSettings& form, std::size_t ionCount, unsigned threads);

  // Takes each target's searches (searches[i] for batch.Targets[i], as
  // ScoredTarget::Searches orders them) and returns the targets scored, in
  // the batch's order. Each candidate of a target with an intensity above
  // 0 is scored by FitEnvelope of its ion's envelope on the batch's peaks,
  // anchored on the target as its IsotopeError-th isotope; a candidate of
  // an isotope error k above 0 is kept only when its envelope's k-th peak
  // lies within the tolerance of the target and its peaks below the k-th
  // hold no observed peak (HoldsPeakBelowAnchor). Then, in increasing m/z: a
  // target whose peak a lower target's best candidate (ranked first, with a
  // score of at least RecognisedScore) matched as its k-th isotope becomes
  // that isotope peak, with no searches and no candidates.
  //
  // Safe to call from many threads at once, each with its own batch: the
  // compositions and envelopes met are kept for all of them. `thread`: the
  // position of the pool's thread that calls (WorkerPool::CurrentThread),
  // below `threads`, each calling with its own; nothing for any other.
  std::vector<ScoredTarget> Score(const TargetBatch& batch,
                                  std::vector<std::vector<TargetResult>> searches,
                                  std::optional<unsigned> thread);

 private:
  // A composition as one ion type: its neutral formula and its ion's
  // envelope (nullptr when there is none), worked out once a run, since a
  // run meets the same compositions in spectrum after spectrum.
  struct CompositionKey {
    std::array<std::int16_t, MaxGroups> Counts;
    std::size_t IonPosition;
    // As two words: the library's compare of the counts was a call a
    // lookup.
    bool operator==(const CompositionKey& other) const {
      static_assert(sizeof(Counts) == 2 * sizeof(std::uint64_t));
      std::uint64_t mine[2];
      std::uint64_t theirs[2];
      std::memcpy(mine, Counts.data(), sizeof mine);
      std::memcpy(theirs, other.Counts.data(), sizeof theirs);
      return mine[0] == theirs[0] && mine[1] == theirs[1] && IonPosition == other.IonPosition;
    }
  };
  struct Composition {
    CompositionKey Key;
    std::optional<ElementFormula> Formula;
    const Envelope* IonEnvelope = nullptr;
  };
  // The compositions met, in shards by their hash, each found through an
  // open-addressing table of their indices plus 1 (0: empty), at most half
  // full: a run looks a composition up for every candidate, and a
  // node-based map's two cache misses a lookup were a tenth of a run's
  // time. A deque, so that a composition stays where it is while other
  // threads add theirs. Shards, so that threads adding compositions hold
  // up the others' lookups in one shard only: one lock over them all was a
  // fifth of a run's time on eight threads, waiting.
  struct Shard {
    mutable std::shared_mutex Guard;  // over the rest
    std::deque<Composition> Compositions;
    std::vector<std::uint32_t> Slots;
  };
  static constexpr int ShardBits = 6;

  // A form of few enough combinations has a slot for each composition it
  // can make as each ion type, at its place among them: found with one
  // load, without a hash or a lock (looking compositions up in shards was
  // an eighth of a run's time on eight threads). A composition met is
  // placed in its slot by the first thread to swap it in, which takes no
  // lock either (one lock over placing them was half of the run's waits).
  // The compositions are made into blocks of the thread that makes them,
  // freed block by block: freed one by one, the hundred thousand of a
  // glycan run took the run's thread a thirtieth of the run as it ended.
  struct Places {
    // A thread's blocks, each of BlockSize compositions, the last used up
    // to UsedInLast; on a cache line of its own.
    struct alignas(64) Made {
      std::vector<std::unique_ptr<Composition[]>> Blocks;
      std::size_t UsedInLast = 0;
    };
    static constexpr std::size_t BlockSize = 1024;

    int Rows = 0;  // the counted groups
    std::array<std::int16_t, MaxGroups> MaxCounts{};
    std::array<std::size_t, MaxGroups> Strides{};  // of each row's count among the places
    std::size_t IonCount = 1;
    std::unique_ptr<std::atomic<const Composition*>[]> Slots;  // none for a larger form
    // ByThread[t] for the pool's thread t, the last for any other thread,
    // under OthersGuard.
    std::vector<Made> ByThread;
    std::mutex OthersGuard;

    // The slot of the hit's composition as the ion type at `ionPosition`;
    // nullptr without slots.
    std::atomic<const Composition*>* SlotOf(const Hit& hit, std::size_t ionPosition) const;
    // Room for a composition made on `thread` (as Score's), its own until
    // it places it; a room whose composition another thread placed first
    // stays unused.
    Composition& RoomFor(std::optional<unsigned> thread);
  };
  // At most this many slots: 8 MB.
  static constexpr std::size_t MaxPlaces = std::size_t{1} << 20;

  // A listed hit of one of a target's searches, and its composition.
  struct ListedHit {
    std::size_t SearchIndex = 0;
    int HitSlot = 1;
    const Composition* Met = nullptr;
  };

  const Composition& CompositionOf(const Hit& hit, const TargetResult& search,
                                   std::optional<unsigned> thread);
  // The listed hits of the completed `searches` of a target, in their
  // order, each with its composition (CompositionOf), into `listed`.
  void LookUpCompositions(const std::vector<TargetResult>& searches, std::optional<unsigned> thread,
                          std::vector<ListedHit>& listed);
  // The composition worked out: its formula and its ion's envelope.
  Composition MakeComposition(const Hit& hit, const TargetResult& search);
  // The composition of `key` met before, or nullptr; under the shard's
  // guard.
  static const Composition* FoundComposition(const Shard& shard, const CompositionKey& key,
                                             std::uint64_t hash);
  // Puts shard.Compositions[index] into the first free slot from its
  // hash's; under the shard's guard, held alone.
  static void PlaceComposition(Shard& shard, std::size_t index, std::uint64_t hash);

  IsotopeRequest m_request;
  Tolerance m_tolerance;
  EnvelopeCache m_envelopes;
  Places m_places;
  // The compositions of a form without places.
  std::array<Shard, std::size_t{1} << ShardBits> m_shards;
};

}  // namespace kestrin
