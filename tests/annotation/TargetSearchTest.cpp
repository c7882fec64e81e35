#include "annotation/TargetSearch.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/CombinationSearch.h"
#include "core/SearchSettings.h"
#include "support/RecordingHost.h"

namespace kestrin {
namespace {

// Four amino-acid residues, at most five of each.
FormState ResidueForm() {
  FormState form;
  form.Charge = "1";
  const char* const masses[] = {"57.02146", "71.03711", "87.03203", "97.05276"};
  for (int k = 0; k < 4; ++k) {
    form.Rows[k].Mass = masses[k];
    form.Rows[k].MaxCount = "5";
  }
  return form;
}

// Passes of many targets: every target's result as its own search gives it,
// in the list's order, also past the first pass.
void ExpectEachTargetAsItsOwnSearch(const std::shared_ptr<const CountRules>& rules) {
  const FormState form = ResidueForm();
  std::vector<double> targets;
  for (int i = 0; i < 1100; ++i) targets.push_back(150 + (i * 7919 % 1100) * 0.5);
  targets.push_back(targets[3]);
  const Tolerance tolerance{.Da = 0.75};
  std::size_t next = 0;
  testing::RecordingHost progress;
  const bool searched = SearchAroundTargets(
      form, targets, tolerance, {}, rules, progress, [&](std::size_t i, TargetResult& result) {
        ASSERT_EQ(i, next++);
        FormState state = form;
        SetTargetRange(state, targets[i], tolerance);
        EXPECT_EQ(result.SearchedForm(), state);
        SearchSettings settings = DeriveSearchSettings(state);
        settings.Rules = rules;
        EXPECT_EQ(result.Settings.Rules, rules);  // for the reports, which state them
        HitList hits;
        testing::RecordingHost host;
        const SearchOutcome outcome = CombinationSearch::Run(settings, hits, host);
        if (outcome == SearchOutcome::Completed) SortHits(hits);
        ASSERT_EQ(result.Outcome, outcome) << "target " << i;
        ASSERT_EQ(result.Hits.StoredCount(), hits.StoredCount()) << "target " << i;
        for (int slot = 1; slot <= hits.StoredCount(); ++slot) {
          ASSERT_EQ(result.Hits.Slot(slot), hits.Slot(slot)) << "target " << i << ", slot " << slot;
        }
      });
  EXPECT_TRUE(searched);
  EXPECT_EQ(next, targets.size());
  EXPECT_TRUE(progress.Events.empty());
}

TEST(SearchAroundTargets, GivesEachOfManyTargetsWhatItsOwnSearchGives) {
  ExpectEachTargetAsItsOwnSearch(nullptr);
}

TEST(SearchAroundTargets, GivesEachOfManyTargetsWhatItsOwnSearchGivesWithRules) {
  CountRule moreOfRowOne;  // count 1 >= count 2
  moreOfRowOne.Coefficients = {1, -1};
  moreOfRowOne.Relation = RuleRelation::AtLeast;
  CountRule fewOfTheLastTwo;  // count 3 + count 4 <= 3
  fewOfTheLastTwo.Coefficients = {0, 0, 1, 1};
  fewOfTheLastTwo.Constant = -3;
  fewOfTheLastTwo.Relation = RuleRelation::AtMost;
  ExpectEachTargetAsItsOwnSearch(
      std::make_shared<const CountRules>(CountRules{moreOfRowOne, fewOfTheLastTwo}));
}

TEST(SearchAroundTargets, EachIonTypeIsSearchedWithItsChargeAndAdduct) {
  const FormState form = ResidueForm();
  const std::vector<IonType> ions = ParseIonTypes("[M+H]+,[M+2H]2+");
  const Tolerance tolerance{.Da = 0.01};
  testing::RecordingHost progress;
  std::vector<std::pair<std::size_t, std::size_t>> order;
  SearchAroundTargets(form, {300, 200}, tolerance, ions, nullptr, progress,
                      [&](std::size_t i, TargetResult& result) {
                        order.emplace_back(i, result.IonPosition);
                        EXPECT_EQ(result.Ion, &ions[result.IonPosition]);
                        EXPECT_EQ(result.Form->Charge, result.IonPosition == 0 ? "1" : "2");
                        EXPECT_EQ(result.Settings.AdductMass, ions[result.IonPosition].AdductMass);
                      });
  const std::vector<std::pair<std::size_t, std::size_t>> byTargetThenIon = {
      {0, 0}, {0, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(order, byTargetThenIon);
}

TEST(SearchAroundTargets, AskedToStopHandsOverNoMoreResults) {
  const FormState form = ResidueForm();
  testing::RecordingHost progress;
  progress.StopAfter = 0;
  int handed = 0;
  const bool searched = SearchAroundTargets(form, {300, 400}, {.Da = 1}, {}, nullptr, progress,
                                            [&](std::size_t, TargetResult&) { ++handed; });
  EXPECT_FALSE(searched);
  EXPECT_EQ(handed, 0);
}

}  // namespace
}  // namespace kestrin
