#include "reference/ReferenceSearch.h"

#include <array>
#include <cmath>
#include <cstdint>

#include "core/HitList.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"

namespace kestrin::ReferenceSearch {

SearchOutcome Run(const SearchSettings& settings, HitList& hits, SearchProgress& host) {
  const int varied = settings.VariedCount;
  const double total = settings.TotalCombinations;
  const ProgressCadence cadence(total);
  const double absCharge = std::fabs(settings.ChargeValue);

  std::array<std::int16_t, MaxGroups> counts{};
  std::uint64_t visits = 0;
  std::uint64_t tick = 0;

  while (true) {
    // The sum runs in row order, one rounding per product and per addition
    // (the build forbids fused multiply-adds): the reported ratios and the
    // range test depend on exactly these roundings.
    double sum = 0;
    for (int k = 0; k < settings.GroupCount; ++k) {
      sum = sum + settings.MassValues[k] * static_cast<double>(counts[k]);
    }
    const double ratio = (sum + settings.AdductMass) / absCharge;

    ++visits;
    ++tick;
    if (static_cast<double>(tick) == cadence.ResetAt) tick = 0;
    host.ShowStatus(ProgressText(static_cast<double>(visits), total));
    if (static_cast<double>(tick) == cadence.RepaintAt) host.Repaint();

    const bool keepsRules = !settings.Rules || KeepsRules(*settings.Rules, counts);
    if (ratio >= settings.LowValue && ratio <= settings.HighValue && keepsRules) {
      hits.Store({ratio, counts});
      if (hits.IsFull()) return SearchOutcome::StoppedAtCapacity;
    }

    int k = varied - 1;
    ++counts[k];
    while (k > 0 && counts[k] == settings.MaxCounts[k] + 1) {
      counts[k] = 0;
      --k;
      ++counts[k];
    }
    if (counts[0] == settings.MaxCounts[0] + 1) return SearchOutcome::Completed;
  }
}

}  // namespace kestrin::ReferenceSearch
