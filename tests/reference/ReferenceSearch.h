// The straightforward search, kept as the reference the fast search is
// checked and measured against.
#pragma once

#include "core/CombinationSearch.h"

namespace kestrin {

class SearchProgress;
class HitList;
struct SearchSettings;

namespace ReferenceSearch {

// Visits every combination of counts of the varied rows one by one, in the
// odometer order of CombinationSearch::Run, computes each ratio, stores the
// in-range ones that keep the settings' rules, and calls host.ShowStatus at every visit and
// host.Repaint at the cadence of a tenth of TotalCombinations. Same contract and results as
// CombinationSearch::Run; its cost is the number of combinations.
SearchOutcome Run(const SearchSettings& settings, HitList& hits, SearchProgress& host);

}  // namespace ReferenceSearch
}  // namespace kestrin
