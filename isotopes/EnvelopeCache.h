// The envelopes of a run's ions, each computed once.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <unordered_map>

#include "core/ElementMasses.h"
#include "isotopes/Envelope.h"

namespace kestrin {

// The m/z of an ion of an ion type, from the mass M of its formula (the
// molecule's and its adduct's atoms, all neutral): the ion has lost z
// electrons (a negative one gained |z|), so m/z = (M - z * ElectronMass) /
// |z|. `charge` is not 0.
double IonTypeMz(double formulaMass, double charge);

// How an ion's m/z comes from the mass M of its formula and its charge z.
enum class IonMz {
  // An ion type's: its formula (whose adduct atoms are neutral) less z
  // electrons, IonTypeMz.
  OfIonType,
  // The form's own: M / |z|, as the form's ratio divides the sum of its
  // groups, whose masses carry any charge.
  OfFormCharge,
};

// The envelope of an ion in m/z, computed afresh, as an EnvelopeCache(ionMz)
// gives it: no peak when the formula is empty, has a negative count or is
// beyond MassEnvelope. `charge` is not 0.
Envelope IonMzEnvelope(const ElementFormula& ion, double charge, IonMz ionMz);

// Envelopes in m/z by ion formula and charge, each peak's mass made an m/z
// as `ionMz` says.
class EnvelopeCache {
 public:
  explicit EnvelopeCache(IonMz ionMz) : m_ionMz(ionMz) {}

  // The envelope of the ion, computed on first use (MassEnvelope); nullptr
  // when the formula is empty, has a negative count, or gives no peak.
  // `charge` is not 0. The pointer stays valid as long as the cache. Safe
  // to call from many threads at once: an envelope is computed outside the
  // lock, so two threads may compute the same one, and the first kept.
  const Envelope* IonEnvelope(const ElementFormula& ion, double charge);

  std::size_t Size() const;

 private:
  // The ion's counts, each at most MaxEnvelopeAtoms, in 16 bits: half the
  // formula's size, for the 100,000 and more envelopes of a glycan space.
  struct Key {
    std::array<std::int16_t, ElementTableSize> Counts;
    double Charge;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const;
  };

  // In shards by hash, each under its own lock, so that a thread adding
  // an envelope holds up the lookups of one shard only.
  struct Shard {
    mutable std::shared_mutex Guard;  // over Envelopes
    std::unordered_map<Key, Envelope, KeyHash> Envelopes;
  };
  static constexpr std::size_t ShardCount = 64;

  IonMz m_ionMz;
  std::array<Shard, ShardCount> m_shards;
};

}  // namespace kestrin
