#include "annotation/TargetSearch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/CombinationSearch.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "reference/RandomSearchSettings.h"
#include "reference/ReferenceSearch.h"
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

// Every plan a searcher can take, named for the failures.
struct NamedPlan {
  const char* Name;
  TargetPlan Plan;
};
const NamedPlan Plans[] = {{"cheapest", TargetPlan::Cheapest},
                           {"windows", TargetPlan::Windows},
                           {"index", TargetPlan::Index}};

// Many targets, in batches, as ion types: every target's result as the
// reference search of the form with its range set around the target gives
// it, whatever the plan, in the list's order, also past a first pass, for
// every batch. Returns how many of the searches stop at 500 hits.
std::size_t ExpectEachTargetAsItsOwnSearch(const FormState& form,
                                           const std::vector<double>& targets,
                                           const Tolerance& tolerance,
                                           const std::vector<IonType>& ions,
                                           const std::shared_ptr<const CountRules>& rules) {
  const std::size_t ionCount = std::max<std::size_t>(ions.size(), 1);
  // expected[i * ionCount + ion]: the form searched for the ion, its range
  // set around target i, and the reference search's outcome and hits.
  struct Expected {
    FormState Searched;
    SearchOutcome Outcome;
    HitList Hits;
  };
  std::vector<Expected> expected;
  for (const double target : targets) {
    for (std::size_t ion = 0; ion < ionCount; ++ion) {
      FormState state = ions.empty() ? form : ChargedAs(form, ions[ion]);
      SetTargetRange(state, target, tolerance);
      SearchSettings settings = DeriveSearchSettings(state);
      if (!ions.empty()) settings.AdductMass = ions[ion].AdductMass;
      settings.Rules = rules;
      HitList hits;
      SilentProgress silent;
      const SearchOutcome outcome = ReferenceSearch::Run(settings, hits, silent);
      if (outcome == SearchOutcome::Completed) SortHits(hits);
      expected.push_back({state, outcome, std::move(hits)});
    }
  }
  for (const NamedPlan& plan : Plans) {
    SCOPED_TRACE(plan.Name);
    SearchSettings settings = DeriveSearchSettings(form);
    settings.Rules = rules;
    const TargetSearcher searcher(form, settings, tolerance, ions, plan.Plan);
    testing::RecordingHost progress;
    // The same targets twice: the second batch finds an index built.
    for (int batch = 0; batch < 2; ++batch) {
      std::size_t next = 0;
      const bool searched =
          searcher.SearchAround(targets, progress, [&](std::size_t i, TargetResult& result) {
            ASSERT_EQ(i, next / ionCount);
            ASSERT_EQ(result.IonPosition, next % ionCount);
            const Expected& wanted = expected[next++];
            EXPECT_EQ(result.SearchedForm(), wanted.Searched);
            EXPECT_EQ(result.Settings->Rules, rules);  // for the reports, which state them
            ASSERT_EQ(result.Outcome, wanted.Outcome) << "target " << i;
            ASSERT_EQ(result.Hits.StoredCount(), wanted.Hits.StoredCount()) << "target " << i;
            for (int slot = 1; slot <= wanted.Hits.StoredCount(); ++slot) {
              ASSERT_EQ(result.Hits.Slot(slot), wanted.Hits.Slot(slot))
                  << "target " << i << ", slot " << slot;
            }
          });
      EXPECT_TRUE(searched);
      EXPECT_EQ(next, expected.size());
    }
    EXPECT_TRUE(progress.Events.empty());
    if (::testing::Test::HasFailure()) break;
  }
  return static_cast<std::size_t>(std::count_if(
      expected.begin(), expected.end(),
      [](const Expected& search) { return search.Outcome == SearchOutcome::StoppedAtCapacity; }));
}

std::vector<double> ManyResidueTargets() {
  std::vector<double> targets;
  for (int i = 0; i < 1100; ++i) targets.push_back(150 + (i * 7919 % 1100) * 0.5);
  targets.push_back(targets[3]);
  return targets;
}

TEST(TargetSearcher, GivesEachOfManyTargetsWhatItsOwnSearchGives) {
  ExpectEachTargetAsItsOwnSearch(ResidueForm(), ManyResidueTargets(), {.Da = 0.75}, {}, nullptr);
}

TEST(TargetSearcher, GivesEachOfManyTargetsWhatItsOwnSearchGivesWithRules) {
  CountRule moreOfRowOne;  // count 1 >= count 2
  moreOfRowOne.Coefficients = {1, -1};
  moreOfRowOne.Relation = RuleRelation::AtLeast;
  CountRule fewOfTheLastTwo;  // count 3 + count 4 <= 3
  fewOfTheLastTwo.Coefficients = {0, 0, 1, 1};
  fewOfTheLastTwo.Constant = -3;
  fewOfTheLastTwo.Relation = RuleRelation::AtMost;
  ExpectEachTargetAsItsOwnSearch(
      ResidueForm(), ManyResidueTargets(), {.Da = 0.75}, {},
      std::make_shared<const CountRules>(CountRules{moreOfRowOne, fewOfTheLastTwo}));
}

// Wide windows that stop at 500 hits, beside narrow ones, as two ion types,
// with a varied row beyond the groups (each combination of the groups is
// then several hits in a row) and a zero maximum, after which no row is
// varied.
TEST(TargetSearcher, StopsAtTheFiveHundredthHitAsItsOwnSearchDoes) {
  FormState form = ResidueForm();
  form.Rows[0].MaxCount = "40";
  form.Rows[4].Mass = "";
  form.Rows[4].MaxCount = "3";
  form.Rows[5].MaxCount = "0";
  form.Rows[6].MaxCount = "2";
  std::vector<double> targets;
  for (int i = 0; i < 40; ++i) targets.push_back(100 + i * 37.5);
  EXPECT_GT(ExpectEachTargetAsItsOwnSearch(form, targets, {.Da = 60},
                                           ParseIonTypes("[M+H]+,[M-2H]2-"), nullptr),
            0u);
  ExpectEachTargetAsItsOwnSearch(form, targets, {.Ppm = 5}, ParseIonTypes("[M+Na]+"), nullptr);
}

// Random forms (some that no index can take), random targets around their
// combinations' ratios, random tolerances and ion types.
TEST(TargetSearcher, GivesRandomTargetsOfRandomFormsWhatTheirOwnSearchesGive) {
  const char* const ionLists[] = {"", "[M+H]+", "[M-H]-,[M-2H]2-", "[M+Na]+,[M+2H]2+,[M+3H]3+"};
  const Tolerance tolerances[] = {{.Da = 0.5}, {.Ppm = 20}, {.Da = 40}};
  constexpr int Forms = 40;
  for (int seed = 1; seed <= Forms; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937_64 random(static_cast<std::uint64_t>(seed));
    const SearchSettings drawn = testing::RandomSearchSettings(seed + 17000, 2000);
    FormState form;
    form.Charge = "1";
    for (int k = 0; k < MaxGroups; ++k) {
      if (k < drawn.GroupCount) form.Rows[k].Mass = NumberText(drawn.MassValues[k]);
      if (k < drawn.VariedCount) form.Rows[k].MaxCount = std::to_string(drawn.MaxCounts[k]);
    }
    std::vector<double> targets;
    for (int i = 0; i < 30; ++i) {
      double sum = 0;
      for (int k = 0; k < drawn.GroupCount; ++k) {
        const int count = static_cast<int>(random() % (drawn.MaxCounts[k] + 1u));
        sum = sum + NumericValue(form.Rows[k].Mass) * count;
      }
      targets.push_back(std::fabs(sum) + static_cast<double>(random() % 3));
    }
    const std::string ionList = ionLists[seed % 4];
    const std::vector<IonType> ions =
        ionList.empty() ? std::vector<IonType>{} : ParseIonTypes(ionList);
    ExpectEachTargetAsItsOwnSearch(form, targets, tolerances[seed % 3], ions, nullptr);
    if (HasFailure()) break;
  }
}

TEST(TargetSearcher, EachIonTypeIsSearchedWithItsChargeAndAdduct) {
  const FormState form = ResidueForm();
  const std::vector<IonType> ions = ParseIonTypes("[M+H]+,[M+2H]2+");
  const Tolerance tolerance{.Da = 0.01};
  testing::RecordingHost progress;
  std::vector<std::pair<std::size_t, std::size_t>> order;
  const TargetSearcher searcher(form, DeriveSearchSettings(form), tolerance, ions);
  searcher.SearchAround({300, 200}, progress, [&](std::size_t i, TargetResult& result) {
    order.emplace_back(i, result.IonPosition);
    EXPECT_EQ(result.Ion, &ions[result.IonPosition]);
    EXPECT_EQ(result.Form->Charge, result.IonPosition == 0 ? "1" : "2");
    EXPECT_EQ(result.Settings->AdductMass, ions[result.IonPosition].AdductMass);
  });
  const std::vector<std::pair<std::size_t, std::size_t>> byTargetThenIon = {
      {0, 0}, {0, 1}, {1, 0}, {1, 1}};
  EXPECT_EQ(order, byTargetThenIon);
}

// At isotope error k each ion type's range lies around target - k *
// 1.0033548 / |z|: ion types of one |z| share it, others not, in whatever
// order the list gives them. The values here worked out by hand at 10 ppm.
TEST(TargetSearcher, SearchesAnIsotopeErrorBelowTheTargetByEachIonTypesCharge) {
  const FormState form = ResidueForm();
  const std::vector<IonType> ions = ParseIonTypes("[M+H]+,[M+2H]2+,[M+Na]+");
  const TargetSearcher searcher(form, DeriveSearchSettings(form), {.Ppm = 10}, ions);
  struct Case {
    int IsotopeError;
    std::vector<double> Searched;  // by ion type, for the target 1000 and 500
  };
  for (const Case& c :
       {Case{0, {1000, 1000, 1000, 500, 500, 500}},
        Case{1, {998.9966452, 999.4983226, 998.9966452, 498.9966452, 499.4983226, 498.9966452}},
        Case{2, {997.9932904, 998.9966452, 997.9932904, 497.9932904, 498.9966452, 497.9932904}}}) {
    testing::RecordingHost progress;
    std::size_t next = 0;
    searcher.SearchAround(
        {1000, 500}, progress,
        [&](std::size_t, TargetResult& result) {
          ASSERT_LT(next, c.Searched.size());
          const double searched = c.Searched[next++];
          EXPECT_NEAR(result.SearchedMz, searched, 1e-9) << c.IsotopeError;
          EXPECT_NEAR(result.LowValue, searched * (1 - 1e-5), 1e-9) << c.IsotopeError;
          EXPECT_NEAR(result.HighValue, searched * (1 + 1e-5), 1e-9) << c.IsotopeError;
        },
        c.IsotopeError);
    EXPECT_EQ(next, c.Searched.size());
  }
}

TEST(TargetSearcher, AskedToStopHandsOverNoMoreResults) {
  const FormState form = ResidueForm();
  const std::vector<IonType> none;
  for (const NamedPlan& plan : Plans) {
    testing::RecordingHost progress;
    progress.StopAfter = 0;
    int handed = 0;
    const TargetSearcher searcher(form, DeriveSearchSettings(form), {.Da = 1}, none, plan.Plan);
    const bool searched =
        searcher.SearchAround({300, 400}, progress, [&](std::size_t, TargetResult&) { ++handed; });
    EXPECT_FALSE(searched) << plan.Name;
    EXPECT_EQ(handed, 0) << plan.Name;
  }
}

}  // namespace
}  // namespace kestrin
