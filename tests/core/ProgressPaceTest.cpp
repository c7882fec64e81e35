// The search under each progress pace: the same hits and final status line,
// with only real cadence points repainted, never faster than the host asks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CombinationSearch.h"
#include "core/FormState.h"
#include "core/SearchSettings.h"
#include "reference/RandomSearchSettings.h"
#include "reference/SearchRecord.h"
#include "support/RecordingHost.h"

namespace kestrin {
namespace {

using testing::Describe;
using testing::RandomSearchSettings;
using testing::RecordingHost;

struct PacedRun {
  SearchOutcome Outcome;
  std::vector<Hit> Hits;
  RecordingHost Host;
};

PacedRun RunWithPace(const SearchSettings& settings, ProgressRepaints pace, long paceTicks) {
  PacedRun run;
  run.Host.Pace = pace;
  run.Host.PaceTicks = paceTicks;
  HitList hits;
  run.Outcome = CombinationSearch::Run(settings, hits, run.Host);
  for (int i = 1; i <= hits.StoredCount(); ++i) run.Hits.push_back(hits.Slot(i));
  return run;
}

// Every paced repaint shows the text of a cadence point that the search
// under Every repaints too, later points later, and none comes sooner than
// PaceTicks after the one before it.
void ExpectPacedSubsequence(const std::vector<std::string>& every, const PacedRun& paced,
                            long paceTicks) {
  const std::vector<std::string> shown = paced.Host.RepaintedStatuses();
  size_t next = 0;
  for (size_t i = 0; i < shown.size(); ++i) {
    while (next < every.size() && every[next] != shown[i]) ++next;
    ASSERT_LT(next, every.size()) << "repaint " << i << " shows \"" << shown[i]
                                  << "\", which is no later cadence point";
    ++next;
    if (i > 0) {
      EXPECT_GE(paced.Host.RepaintClocks[i] - paced.Host.RepaintClocks[i - 1], paceTicks)
          << "repaint " << i;
    }
  }
}

void ExpectSameEndUnderEveryPace(const SearchSettings& settings) {
  const PacedRun every = RunWithPace(settings, ProgressRepaints::Every, 1);
  for (const long paceTicks : {1L, 3L, 50L}) {
    SCOPED_TRACE("paced at " + std::to_string(paceTicks) + " ticks: " + Describe(settings));
    const PacedRun paced = RunWithPace(settings, ProgressRepaints::Paced, paceTicks);
    EXPECT_EQ(paced.Outcome, every.Outcome);
    EXPECT_EQ(paced.Hits, every.Hits);
    EXPECT_EQ(paced.Host.Status, every.Host.Status);
    ExpectPacedSubsequence(every.Host.RepaintedStatuses(), paced, paceTicks);
  }
  SCOPED_TRACE("no progress: " + Describe(settings));
  const PacedRun none = RunWithPace(settings, ProgressRepaints::None, 1);
  EXPECT_EQ(none.Outcome, every.Outcome);
  EXPECT_EQ(none.Hits, every.Hits);
  EXPECT_EQ(none.Host.Status, every.Host.Status);
  EXPECT_TRUE(none.Host.Events.empty());
  EXPECT_EQ(none.Host.Clock, 0) << "a host that wants no repaints is never asked";
}

TEST(ProgressPace, RandomFormsEndTheSameUnderEveryPace) {
  for (std::uint64_t seed = 1; seed <= 400; ++seed) {
    ExpectSameEndUnderEveryPace(RandomSearchSettings(seed, 20000));
    if (HasFailure()) break;
  }
}

SearchSettings UncountedRowsForm(const std::string& uncountedMax) {
  // A glycan form whose fifth row names no known group: its mass stays
  // empty, so rows 4 to 7 are varied but add nothing to the sum.
  FormState state;
  state.LowMass = "1999.99";
  state.HighMass = "2000";
  const char* const masses[] = {"162.0528", "203.0794", "146.0579", "291.0954", ""};
  const char* const maxima[] = {"10", "8", "4", "4"};
  for (int k = 0; k < MaxGroups; ++k) {
    state.Rows[k].Mass = k < 5 ? masses[k] : "79.9568";
    state.Rows[k].MaxCount = k < 4 ? maxima[k] : uncountedMax;
  }
  return DeriveSearchSettings(state);
}

TEST(ProgressPace, UncountedRowsEndTheSameUnderEveryPace) {
  ExpectSameEndUnderEveryPace(UncountedRowsForm("3"));
}

TEST(ProgressPace, UncountedRowsWithHugeMaximaCostNothingWithoutProgress) {
  // About 1e13 visits and 4e10 cadence points (2,475 counted combinations times 251^4); only a
  // schedule that never counts them one by one ends.
  const SearchSettings settings = UncountedRowsForm("250");
  const PacedRun none = RunWithPace(settings, ProgressRepaints::None, 1);
  EXPECT_EQ(none.Outcome, SearchOutcome::Completed);
  EXPECT_TRUE(none.Hits.empty());
  EXPECT_EQ(none.Host.Status, "Combinations 396912600100% Completed");
  const PacedRun paced = RunWithPace(settings, ProgressRepaints::Paced, 1000);
  EXPECT_EQ(paced.Host.Status, none.Host.Status);
  EXPECT_LE(paced.Host.RepaintedStatuses().size(), 2u);
}

}  // namespace
}  // namespace kestrin
