// Random forms for checking one search against another.
#pragma once

#include <cstdint>

#include "core/SearchSettings.h"

namespace kestrin::testing {

// The settings of a random form, the same for the same seed: one to eight
// counted rows with masses of a random kind (whole, with fractions, of
// mixed signs, all equal, tiny and huge, sums that round), sometimes varied
// rows beyond GroupCount or counted rows after a zero maximum, a random
// charge of either sign, and a target range placed on or around the ratio
// of one of its combinations (exactly on it, beside it, empty, wide enough
// for the 500-hit stop). Its combinations number at most `maxVisits`.
SearchSettings RandomSearchSettings(std::uint64_t seed, std::uint64_t maxVisits);

// The same forms with a random adduct mass (positive, negative, tiny, large,
// of a proton or sodium, a fraction of the masses), the range placed around
// a combination's ratio with that adduct.
SearchSettings RandomIonSearchSettings(std::uint64_t seed, std::uint64_t maxVisits);

// One to three random rules between the counts of the counted rows, each
// with small coefficients of either sign (some 0) and a random comparison,
// its bound placed at or beside the value of a random combination, so that
// some combinations keep it and others break it.
void AddRandomRules(std::uint64_t seed, SearchSettings& settings);

// The number of combinations the search visits for `settings`.
std::uint64_t VisitsOf(const SearchSettings& settings);

}  // namespace kestrin::testing
