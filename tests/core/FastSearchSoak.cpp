// The long randomised check of the fast search against the reference:
//   FastSearchSoak [FORMS [FIRST_SEED [MAX_VISITS]]]
// Runs FORMS random forms (default 20000) from FIRST_SEED on (default 1),
// each of at most MAX_VISITS combinations (default 200000; every third form
// is an ion's, with an adduct mass), once as formed
// and once with T = 1, each time as the search chooses and with a plan the
// seed picks (sorted or folded tail sums from a row, chosen after a few
// blocks), and prints every form whose run differs. Exits with 1 when one
// does.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <string>

#include "core/CombinationSearch.h"
#include "core/SearchPlan.h"
#include "core/SearchSettings.h"
#include "reference/RandomSearchSettings.h"
#include "reference/SearchRecord.h"

namespace {

std::uint64_t Argument(int argc, char** argv, int index, std::uint64_t fallback) {
  return argc > index ? std::strtoull(argv[index], nullptr, 10) : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kestrin;
  const std::uint64_t forms = Argument(argc, argv, 1, 20000);
  const std::uint64_t firstSeed = Argument(argc, argv, 2, 1);
  const std::uint64_t maxVisits = Argument(argc, argv, 3, 200000);
  std::uint64_t failures = 0;
  // What the forms covered, so that a run shows it tried the hard cases.
  std::uint64_t withHits = 0, stopped = 0, variedBeyondCounted = 0, countedBeyondVaried = 0,
                withAdduct = 0;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + forms; ++seed) {
    SearchSettings settings = seed % 3 == 0
                                  ? kestrin::testing::RandomIonSearchSettings(seed, maxVisits)
                                  : kestrin::testing::RandomSearchSettings(seed, maxVisits);
    CombinationSearch::SearchTuning planned;
    planned.BlocksBeforePlanning = 1 + seed % 7;
    const int rows = std::min(settings.GroupCount, settings.VariedCount);
    planned.Plan =
        SearchPlan{seed % 2 == 0 ? SearchPlan::Way::SortedTail : SearchPlan::Way::FoldedTail,
                   static_cast<int>(seed / 2 % static_cast<std::uint64_t>(rows)), 0};
    for (int pass = 0; pass < 2; ++pass) {
      if (pass == 1) settings.TotalCombinations = 1;
      const kestrin::testing::SearchRecord expected =
          kestrin::testing::RecordReferenceSearch(settings);
      std::string difference =
          kestrin::testing::FirstDifference(expected, kestrin::testing::RecordFastSearch(settings));
      if (difference.empty()) {
        difference = kestrin::testing::FirstDifference(
            expected, kestrin::testing::RecordFastSearch(settings, planned));
        if (!difference.empty()) difference = "with a plan: " + difference;
      }
      if (pass == 0) {
        withHits += expected.Hits.empty() ? 0 : 1;
        stopped += expected.Outcome == SearchOutcome::StoppedAtCapacity ? 1 : 0;
        variedBeyondCounted += settings.VariedCount > settings.GroupCount ? 1 : 0;
        countedBeyondVaried += settings.VariedCount < settings.GroupCount ? 1 : 0;
        withAdduct += settings.AdductMass != 0 ? 1 : 0;
      }
      if (!difference.empty()) {
        ++failures;
        std::cout << "seed " << seed << (pass == 1 ? " (T = 1)" : "") << ": " << difference
                  << "\n  " << kestrin::testing::Describe(settings) << '\n';
      }
    }
  }
  std::cout << forms << " forms from seed " << firstSeed << ": " << withHits << " with hits, "
            << stopped << " stopped at capacity, " << variedBeyondCounted
            << " varying rows beyond GroupCount, " << countedBeyondVaried
            << " counting rows beyond VariedCount, " << withAdduct << " with an adduct; "
            << failures << " runs differing\n";
  return failures == 0 ? 0 : 1;
}
