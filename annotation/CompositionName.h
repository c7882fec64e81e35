// The name every output gives a composition.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/FormState.h"

namespace kestrin {

struct Hit;

// Appends the name of the composition of `counts` (each row's count) to
// `text`: for each counted group in row order (`groupNames`, one name a
// counted group) whose count is above 0, its name and then its count,
// "Hex5HexNAc4NeuAc2". Nothing for a composition of no group.
void AppendCompositionName(std::string& text, const std::array<std::int16_t, MaxGroups>& counts,
                           const std::vector<std::string>& groupNames);
// The name of the hit's composition, appended as above.
void AppendCompositionName(std::string& text, const Hit& hit,
                           const std::vector<std::string>& groupNames);

}  // namespace kestrin
