// What a search leaves for a user to see, for comparing two searches.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/CombinationSearch.h"
#include "core/HitList.h"
#include "support/RecordingHost.h"

namespace kestrin {

struct SearchSettings;

namespace testing {

using SearchFunction =
    std::function<SearchOutcome(const SearchSettings&, HitList&, SearchProgress&)>;

// One run of a search on a RecordingHost: its outcome, its hits in slot
// order, the host's screens (each repaint with the status line it showed)
// and the status line when the search returned.
struct SearchRecord {
  SearchOutcome Outcome = SearchOutcome::Completed;
  std::vector<Hit> Hits;
  std::vector<HostEvent> Events;
  std::string FinalStatus;
};

SearchRecord RecordSearch(const SearchFunction& search, const SearchSettings& settings);

// Runs the reference search and the fast one (tuned to take one way or
// another) on the same settings.
SearchRecord RecordReferenceSearch(const SearchSettings& settings);
SearchRecord RecordFastSearch(const SearchSettings& settings,
                              const CombinationSearch::SearchTuning& tuning = {});

// The first difference between two records, in words, or "" when they agree.
std::string FirstDifference(const SearchRecord& expected, const SearchRecord& actual);

// The settings in one line, to name a failing case.
std::string Describe(const SearchSettings& settings);

}  // namespace testing
}  // namespace kestrin
