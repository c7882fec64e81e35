#include "isotopes/EnvelopeCache.h"

#include <cmath>
#include <functional>
#include <limits>
#include <mutex>
#include <shared_mutex>

namespace kestrin {

double IonTypeMz(double formulaMass, double charge) {
  // The electrons leave the whole mass before the one division, as the
  // search's ratio adds its adduct mass before dividing.
  return (formulaMass - charge * ElectronMass) / std::fabs(charge);
}

Envelope IonMzEnvelope(const ElementFormula& ion, double charge, IonMz ionMz) {
  if (ion.IsEmpty() || ion.HasNegativeCount()) return {};
  Envelope envelope = MassEnvelope(ion);
  for (IsotopePeak& peak : envelope.Peaks) {
    peak.Mz = ionMz == IonMz::OfIonType ? IonTypeMz(peak.Mz, charge) : peak.Mz / std::fabs(charge);
  }
  return envelope;
}

std::size_t EnvelopeCache::KeyHash::operator()(const Key& key) const {
  std::size_t hash = std::hash<double>{}(key.Charge);
  for (const std::int16_t count : key.Counts) {
    hash = hash * 1000003u ^ std::hash<std::int16_t>{}(count);
  }
  return hash;
}

const Envelope* EnvelopeCache::IonEnvelope(const ElementFormula& ion, double charge) {
  if (ion.IsEmpty() || ion.HasNegativeCount()) return nullptr;
  // A formula of more atoms has no envelope, and no key.
  static_assert(MaxEnvelopeAtoms <= std::numeric_limits<std::int16_t>::max());
  if (!WithinEnvelopeAtoms(ion)) return nullptr;
  Key key{{}, charge};
  for (std::size_t e = 0; e < ElementTableSize; ++e) {
    key.Counts[e] = static_cast<std::int16_t>(ion.Counts[e]);
  }
  const auto shown = [](const Envelope& envelope) {
    return envelope.Peaks.empty() ? nullptr : &envelope;
  };
  const std::size_t hash = KeyHash{}(key);
  // The shard by bits of the hash that the maps' own buckets use least.
  Shard& shard = m_shards[(hash >> 32) % ShardCount];
  {
    const std::shared_lock lock(shard.Guard);
    const auto found = shard.Envelopes.find(key);
    if (found != shard.Envelopes.end()) return shown(found->second);
  }
  Envelope envelope = IonMzEnvelope(ion, charge, m_ionMz);
  const std::unique_lock lock(shard.Guard);
  // Another thread's envelope of the same ion, if it came first, is kept.
  return shown(shard.Envelopes.emplace(std::move(key), std::move(envelope)).first->second);
}

std::size_t EnvelopeCache::Size() const {
  std::size_t size = 0;
  for (const Shard& shard : m_shards) {
    const std::shared_lock lock(shard.Guard);
    size += shard.Envelopes.size();
  }
  return size;
}

}  // namespace kestrin
