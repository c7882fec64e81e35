// The name every output gives a composition.
#pragma once

#include <string>
#include <vector>

namespace kestrin {

struct Hit;

// Appends the name of the hit's composition to `text`: for each counted
// group in row order (`groupNames`, one name a counted group) whose count
// is above 0, its name and then its count, "Hex5HexNAc4NeuAc2". Nothing
// for a composition of no group.
void AppendCompositionName(std::string& text, const Hit& hit,
                           const std::vector<std::string>& groupNames);

}  // namespace kestrin
