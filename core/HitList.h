// The in-range combinations of one calculation.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/FormState.h"

namespace kestrin {

// A search stops when it stores this many hits.
inline constexpr int MaxHits = 500;

// One in-range combination.
struct Hit {
  double Ratio = 0;  // (summed mass + adduct) / |charge|
  // Each row's count, for all eight rows; rows the search does not vary
  // hold 0.
  std::array<std::int16_t, MaxGroups> Counts{};

  bool operator==(const Hit&) const = default;
};

// Up to MaxHits hits, in slots numbered from 1, filled in the order found.
class HitList {
 public:
  HitList() = default;
  // The hits in slots 1, 2, ...; at most MaxHits.
  explicit HitList(std::vector<Hit> hits) : m_slots(std::move(hits)) {}

  // Room for this many hits without moving those stored.
  void Reserve(int count) { m_slots.reserve(static_cast<size_t>(count)); }

  int StoredCount() const { return static_cast<int>(m_slots.size()); }
  bool IsFull() const { return StoredCount() == MaxHits; }

  // The hit in slot i, 1 <= i <= StoredCount().
  Hit& Slot(int i) { return m_slots[static_cast<size_t>(i - 1)]; }
  const Hit& Slot(int i) const { return m_slots[static_cast<size_t>(i - 1)]; }

  // Puts the hit into slot StoredCount() + 1. Only while !IsFull().
  void Store(const Hit& hit) { m_slots.push_back(hit); }

 private:
  std::vector<Hit> m_slots;
};

// Sorts the stored hits in place by Ratio with the report's exchange sort:
// for each slot a from 1, every later slot b whose ratio is smaller than
// slot a's is exchanged with it. Hits of equal ratio come out in the order
// these exchanges leave them (found as 5, 5, 3: 3, the second 5, the first),
// which the report's readers see, so no other sort may stand in for it.
void SortHits(HitList& hits);

}  // namespace kestrin
