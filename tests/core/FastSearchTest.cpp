// The fast search against the straightforward one: same hits, same visits,
// same screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/CombinationSearch.h"
#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/RatioIndex.h"
#include "core/SearchPlan.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "reference/RandomSearchSettings.h"
#include "reference/SearchRecord.h"

namespace kestrin {
namespace {

using testing::Describe;
using testing::FirstDifference;
using testing::RecordFastSearch;
using testing::RecordReferenceSearch;
using testing::SearchRecord;

struct Row {
  std::string Mass;
  std::string MaxCount;
};

SearchSettings Settings(std::string charge, std::string low, std::string high,
                        const std::vector<Row>& rows) {
  FormState state;
  state.Charge = std::move(charge);
  state.LowMass = std::move(low);
  state.HighMass = std::move(high);
  for (size_t k = 0; k < MaxGroups; ++k) {
    state.Rows[k].Mass = k < rows.size() ? rows[k].Mass : "";
    state.Rows[k].MaxCount = k < rows.size() ? rows[k].MaxCount : "";
  }
  return DeriveSearchSettings(state);
}

using CombinationSearch::SearchTuning;

// One way the fast search can go on a form, named.
struct Way {
  std::string Name;
  SearchTuning Tuning;
};

// Every way: as chosen, by bounds alone, and each plan with tail sums,
// sorted or folded, chosen at the first block (so that it searches the whole
// form) and after a few (so that it starts again past the blocks searched).
std::vector<Way> EveryWay(const SearchSettings& settings) {
  std::vector<Way> ways = {{"as chosen", {}}, {"by bounds alone", {0, std::nullopt}}};
  const int rows = std::min(settings.GroupCount, settings.VariedCount);
  for (const std::uint64_t after : {1, 4, 9}) {
    const std::string when = " from block " + std::to_string(after);
    for (int split = 0; split < rows; ++split) {
      const std::string row = std::to_string(split);
      ways.push_back({"rows " + row + " on sorted" + when,
                      {after, SearchPlan{SearchPlan::Way::SortedTail, split, 0}}});
      ways.push_back({"row " + row + " folded" + when,
                      {after, SearchPlan{SearchPlan::Way::FoldedTail, split, 0}}});
    }
  }
  return ways;
}

void ExpectSameAsReference(const SearchSettings& settings) {
  const SearchRecord expected = RecordReferenceSearch(settings);
  for (const Way& way : EveryWay(settings)) {
    const SearchRecord actual = RecordFastSearch(settings, way.Tuning);
    EXPECT_EQ(FirstDifference(expected, actual), "") << way.Name << ": " << Describe(settings);
  }
}

struct NamedForm {
  const char* Name;
  SearchSettings Settings;
};

void PrintTo(const NamedForm& form, std::ostream* out) { *out << form.Name; }

class FastSearchForm : public ::testing::TestWithParam<NamedForm> {};

TEST_P(FastSearchForm, MatchesReference) { ExpectSameAsReference(GetParam().Settings); }

// Also with T = 1, where every visit repaints and shows 100 times its number:
// each visit is then seen, and the stop at the very visit of the 500th hit.
TEST_P(FastSearchForm, MatchesReferenceAtEveryVisit) {
  SearchSettings settings = GetParam().Settings;
  settings.TotalCombinations = 1;
  ExpectSameAsReference(settings);
}

SearchSettings WithAdduct(SearchSettings settings, double adduct) {
  settings.AdductMass = adduct;
  return settings;
}

SearchSettings WithRange(SearchSettings settings, double low, double high) {
  settings.LowValue = low;
  settings.HighValue = high;
  return settings;
}

const SearchSettings Glycan =
    Settings("1", "1500", "1510",
             {{"162.0528", "12"}, {"203.0794", "8"}, {"146.0579", "4"}, {"291.0954", "4"}});
const SearchSettings Tenths =
    Settings("1", "0.6", "0.6", {{"0.1", "12"}, {"0.2", "9"}, {"0.3", "7"}, {"0.1", "5"}});

INSTANTIATE_TEST_SUITE_P(
    Forms, FastSearchForm,
    ::testing::Values(
        NamedForm{"InitialForm", DeriveSearchSettings(FormState{})},
        NamedForm{"SingleCombination", Settings("1", "0", "0", {{"100", "0"}, {"50", "0"}})},
        NamedForm{"ZeroMaximumEndsVariedRows",
                  Settings("1", "0", "500", {{"100", "2"}, {"50", "0"}, {"70", "3"}})},
        NamedForm{"VariedRowBeyondGroupCount",
                  Settings("1", "100", "500", {{"100", "2"}, {"", "3"}})},
        NamedForm{"VariedRowsAfterZeroMass",
                  Settings("1", "100", "260",
                           {{"100", "2"}, {"30", "2"}, {"0", "3"}, {"75", "2"}, {"", "4"}})},
        NamedForm{"ZeroMassInRowZero", Settings("1", "0", "40", {{"0", "5"}, {"20", "3"}})},
        NamedForm{"EmptyRangeLowAboveHigh",
                  Settings("1", "500", "100", {{"100", "9"}, {"60", "9"}, {"7", "9"}})},
        NamedForm{"NegativeMassesAndCharge",
                  Settings("-3", "-20", "30",
                           {{"14.01565", "30"}, {"-18.01056", "6"}, {"21.98194", "4"}})},
        NamedForm{"AllNegativeMasses",
                  Settings("2", "-150", "-100", {{"-14.5", "20"}, {"-3.25", "12"}, {"-7", "9"}})},
        NamedForm{"NegativeMassBetweenPositive",
                  Settings("1", "99.9", "100.1",
                           {{"57.02146", "8"}, {"-18.01056", "8"}, {"71.03711", "8"}})},
        NamedForm{
            "EqualMasses",
            Settings("1", "800", "800", {{"100", "9"}, {"100", "9"}, {"100", "9"}, {"100", "9"}})},
        NamedForm{"EqualMassesGapInRange",
                  Settings("1", "800.2", "800.4",
                           {{"100", "9"}, {"100", "9"}, {"100", "9"}, {"100", "9"}})},
        NamedForm{"SumsThatRound", Tenths},
        NamedForm{"RangeEndsOnRoundedRatio", WithRange(Tenths, 0.30000000000000004, 0.6)},
        NamedForm{"GlycanWindow", Glycan}, NamedForm{"StopAtCapacity", WithRange(Glycan, 0, 3000)},
        NamedForm{"ExactlyFiveHundredAtLastCombination",
                  Settings("1", "0", "1e9", {{"1", "19"}, {"2", "24"}})},
        NamedForm{"FourHundredNinetyNineHits", Settings("1", "0", "1e9", {{"1", "498"}})},
        NamedForm{"ChargeBelowOne", Settings("0.25", "100", "101", {{"3.3", "40"}, {"1.7", "40"}})},
        NamedForm{"LongRow", Settings("1", "3000", "3000.5", {{"0.731", "30000"}})},
        NamedForm{"RangeAroundZero", Settings("1", "-0", "0", {{"5", "4"}, {"-5", "4"}})},
        // Forms whose last rows are searched through their sorted sums.
        NamedForm{"TailSumsNarrowWindow",
                  Settings("1", "300.1", "300.3", {{"1.1", "60"}, {"7.3", "9"}, {"13.7", "9"}})},
        NamedForm{"TailSumsEqualMasses",
                  Settings("1", "2000", "2000", {{"100", "30"}, {"100", "9"}, {"100", "9"}})},
        NamedForm{"TailSumsNegativeMass",
                  Settings("-2", "40", "41", {{"5", "60"}, {"-3.3", "9"}, {"2.2", "9"}})},
        NamedForm{"TailSumsStopAtCapacity",
                  Settings("1", "100", "1e6", {{"1.1", "60"}, {"7.3", "9"}, {"13.7", "9"}})},
        // Windows as wide as a folded row's mass, or wider: the residues of
        // the tail sums wrap round more than once.
        NamedForm{"WindowWiderThanMasses",
                  Settings("1", "40", "47.5", {{"2.5", "30"}, {"3.1", "12"}, {"7.3", "12"}})},
        NamedForm{"WindowHalfAMass",
                  Settings("2", "33.1", "33.6", {{"1.1", "40"}, {"2.3", "12"}, {"1.7", "12"}})},
        NamedForm{"NegativeFoldedRow", Settings("1", "-20.3", "-20.29",
                                                {{"-1.3", "40"}, {"-0.7", "25"}, {"0.9", "12"}})},
        NamedForm{"WholeMassesBetweenMultiples",
                  Settings("1", "1201", "1299", {{"100", "9"}, {"200", "9"}, {"300", "9"}})},
        NamedForm{"WholeMassesOnAMultiple",
                  Settings("3", "400", "400", {{"300", "9"}, {"-600", "9"}, {"900", "9"}})},
        NamedForm{"WholeMassesMixedSteps",
                  Settings("1", "17", "17", {{"6", "9"}, {"10", "9"}, {"15", "9"}})},
        NamedForm{
            "WholeMassesRoundedRatio",
            Settings("3", "0.3333333333333333", "0.33333333333333337", {{"2", "5"}, {"3", "5"}})},
        // A mass no integer holds, on a row that cannot vary.
        NamedForm{"HugeWholeMassAtZeroMaximum",
                  Settings("1", "0", "500", {{"16e100", "0"}, {"100", "3"}, {"50", "2"}})},
        NamedForm{"OverflowingSums", Settings("1", "1e308", "1.7976931348623157e308",
                                              {{"1e308", "3"}, {"1e308", "3"}})},
        NamedForm{"InfiniteMinusInfinite",
                  Settings("1", "-1e309", "1e309", {{"1e308", "3"}, {"-1e308", "3"}})},
        NamedForm{"RatiosThatOverflow",
                  Settings("1e-310", "1e300", "1e309", {{"3", "4"}, {"1e-5", "4"}})},
        NamedForm{
            "AdductOnWholeMasses",
            WithAdduct(Settings("2", "150.5", "160.5", {{"100", "3"}, {"50", "4"}, {"7", "9"}}),
                       1.00727646688)},
        NamedForm{
            "AdductThatOverflows",
            WithAdduct(Settings("1", "1e308", "1e309", {{"1e308", "1"}, {"3", "4"}}), 1.7e308)}),
    [](const ::testing::TestParamInfo<NamedForm>& info) { return info.param.Name; });

// Random forms, each also with T = 1. FastSearchSoak runs the same check
// over as many forms as it is asked to.
TEST(FastSearchRandom, MatchesReferenceOnRandomForms) {
  constexpr int Forms = 300;
  for (int seed = 1; seed <= Forms; ++seed) {
    SearchSettings settings = testing::RandomSearchSettings(seed, 4000);
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectSameAsReference(settings);
    if (seed % 4 == 0) {
      settings.TotalCombinations = 1;
      ExpectSameAsReference(settings);
    }
    if (HasFailure()) break;
  }
}

// The same with an adduct mass: the constant term in every bound, lookup
// and fallback, and the lattice test set aside.
TEST(FastSearchRandom, MatchesReferenceOnRandomFormsWithAnAdduct) {
  constexpr int Forms = 300;
  for (int seed = 1; seed <= Forms; ++seed) {
    SearchSettings settings = testing::RandomIonSearchSettings(seed + 9000, 4000);
    SCOPED_TRACE("seed " + std::to_string(seed + 9000));
    ExpectSameAsReference(settings);
    if (seed % 4 == 0) {
      settings.TotalCombinations = 1;
      ExpectSameAsReference(settings);
    }
    if (HasFailure()) break;
  }
}

// Runs far beyond what any visit-by-visit search can reach; the expected
// texts are worked out from the cadence by hand (in exact integers).
SearchSettings HugeUnitForm(double low, double high) {
  std::vector<Row> rows(MaxGroups, Row{"1", "32766"});
  SearchSettings settings = Settings("1", "0", "0", rows);
  return WithRange(settings, low, high);
}

TEST(FastSearchBeyondReference, CountsEveryCombinationOfTheLargestForm) {
  // 32767^8 visits, T = 32767^8 rounded to a double, a = T / 10 + 1.
  const SearchRecord record = RecordFastSearch(HugeUnitForm(-2, -1));
  EXPECT_EQ(record.Outcome, SearchOutcome::Completed);
  EXPECT_TRUE(record.Hits.empty());
  std::vector<testing::HostEvent> expected;
  for (int percent = 10; percent <= 100; percent += 10) {
    expected.push_back(
        testing::RepaintShowing("Combinations " + std::to_string(percent) + "% Completed"));
  }
  EXPECT_EQ(record.Events, expected);
  EXPECT_EQ(record.FinalStatus, "Combinations 100% Completed");
}

TEST(FastSearchBeyondReference, StopsAtTheFiveHundredthHitBeyondTwoTo64Visits) {
  // Sum 5 over eight unit masses: the 500th such combination in odometer
  // order is (1, 0, 0, 1, 0, 0, 2, 1), visit 40556154420346714067613400596480.
  // With T = 1e31: b = 999999999999999963589629496524, a = b + 1, so the
  // visits up to it repaint 40 times, at b + i * a for i = 0 to 39, showing
  // floor(visit / T * 100) as the doubles round it, and it shows 405.
  SearchSettings settings = HugeUnitForm(5, 5);
  settings.TotalCombinations = 1e31;
  const SearchRecord record = RecordFastSearch(settings);
  EXPECT_EQ(record.Outcome, SearchOutcome::StoppedAtCapacity);
  ASSERT_EQ(record.Hits.size(), 500u);
  const std::array<std::int16_t, MaxGroups> first = {0, 0, 0, 0, 0, 0, 0, 5};
  const std::array<std::int16_t, MaxGroups> last = {1, 0, 0, 1, 0, 0, 2, 1};
  EXPECT_EQ(record.Hits.front().Counts, first);
  EXPECT_EQ(record.Hits.back().Counts, last);
  EXPECT_EQ(record.Hits.back().Ratio, 5);
  const int percents[] = {10,  20,  30,  40,  50,  60,  70,  80,  90,  100, 110, 120, 130, 140,
                          150, 160, 170, 180, 190, 200, 209, 220, 230, 240, 250, 260, 270, 280,
                          290, 300, 309, 320, 330, 340, 350, 360, 370, 380, 390, 400};
  std::vector<testing::HostEvent> expected;
  for (const int percent : percents) {
    expected.push_back(
        testing::RepaintShowing("Combinations " + std::to_string(percent) + "% Completed"));
  }
  EXPECT_EQ(record.Events, expected);
  EXPECT_EQ(record.FinalStatus, "Combinations 405% Completed");
}

// RunWindows against one reference search per window: the same outcome and
// the same hits, in the same order, for each window in turn.
void ExpectWindowsAsSeparateRuns(const SearchSettings& settings,
                                 const std::vector<CombinationSearch::SearchWindow>& windows) {
  std::vector<SearchRecord> expected;
  for (const CombinationSearch::SearchWindow& window : windows) {
    SearchSettings single = settings;
    single.LowValue = window.LowValue;
    single.HighValue = window.HighValue;
    expected.push_back(RecordReferenceSearch(single));
  }
  SilentProgress silent;
  for (const Way& way : EveryWay(settings)) {
    std::size_t next = 0;
    CombinationSearch::RunWindows(
        settings, windows,
        [&](std::size_t i, SearchOutcome outcome, HitList& hits) {
          ASSERT_EQ(i, next++) << way.Name;
          SearchRecord actual;
          actual.Outcome = outcome;
          for (int slot = 1; slot <= hits.StoredCount(); ++slot)
            actual.Hits.push_back(hits.Slot(slot));
          SearchRecord wanted = expected[i];
          wanted.Events.clear();
          wanted.FinalStatus.clear();
          EXPECT_EQ(FirstDifference(wanted, actual), "")
              << way.Name << ", window " << i << " (" << windows[i].LowValue << " to "
              << windows[i].HighValue << "): " << Describe(settings);
        },
        silent, way.Tuning);
    EXPECT_EQ(next, windows.size()) << way.Name;
    if (::testing::Test::HasFailure()) return;
  }
  // The index of the form's combinations answers each window the same way,
  // wherever every ratio is a finite number it can order.
  const std::optional<RatioIndex> index =
      RatioIndex::Build(settings, std::numeric_limits<std::uint64_t>::max());
  if (!index) return;  // RatioIndexBuild tells which forms these are
  for (std::size_t i = 0; i < windows.size(); ++i) {
    HitList hits;
    SearchRecord actual;
    actual.Outcome = index->Search(windows[i].LowValue, windows[i].HighValue, hits);
    for (int slot = 1; slot <= hits.StoredCount(); ++slot) actual.Hits.push_back(hits.Slot(slot));
    SearchRecord wanted = expected[i];
    wanted.Events.clear();
    wanted.FinalStatus.clear();
    EXPECT_EQ(FirstDifference(wanted, actual), "")
        << "index, window " << i << " (" << windows[i].LowValue << " to " << windows[i].HighValue
        << "): " << Describe(settings);
  }
}

using Windows = std::vector<CombinationSearch::SearchWindow>;

struct NamedWindows {
  const char* Name;
  SearchSettings Settings;
  Windows Ranges;
};

void PrintTo(const NamedWindows& windows, std::ostream* out) { *out << windows.Name; }

class WindowSearch : public ::testing::TestWithParam<NamedWindows> {};

TEST_P(WindowSearch, GivesEachWindowWhatItsOwnSearchGives) {
  ExpectWindowsAsSeparateRuns(GetParam().Settings, GetParam().Ranges);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, WindowSearch,
    ::testing::Values(
        NamedWindows{"None", Glycan, {}}, NamedWindows{"OneWindow", Glycan, {{1500, 1510}}},
        NamedWindows{"AnyOrderOverlappingAndDuplicated",
                     Glycan,
                     {{1620, 1625}, {1500, 1510}, {1505, 1520}, {1620, 1625}, {800, 1200.5}}},
        // One window stops at 500 hits; the others go on to the end.
        NamedWindows{"OneStopsTheOthersGoOn", Glycan, {{1000, 1010}, {0, 3000}, {2000, 2000.5}}},
        NamedWindows{"AllStop", Glycan, {{0, 3000}, {100, 5000}}},
        NamedWindows{"EmptyAndReversed", Glycan, {{1510, 1500}, {-5, -1}, {1e9, 2e9}}},
        NamedWindows{"ZeroWidth",
                     Tenths,
                     {{0.6, 0.6}, {0.30000000000000004, 0.30000000000000004}, {0.3, 0.3}}},
        NamedWindows{"VariedRowsBeyondGroupCount",
                     Settings("1", "0", "0",
                              {{"100", "2"}, {"30", "2"}, {"0", "3"}, {"75", "2"}, {"", "4"}}),
                     {{100, 260}, {0, 0}, {130, 130}, {-1, 1e6}}},
        NamedWindows{
            "WholeMassesSomeWithoutMultiple",
            Settings("1", "0", "0", {{"100", "9"}, {"100", "9"}, {"100", "9"}, {"100", "9"}}),
            {{800.2, 800.4}, {800, 800}, {1999, 2001}, {50, 99}}},
        NamedWindows{"OverflowingSums",
                     Settings("1", "0", "0", {{"1e308", "3"}, {"1e308", "3"}}),
                     {{1e308, 1.7976931348623157e308}, {-1, 1}, {-HUGE_VAL, HUGE_VAL}}},
        // The index finds a window's ends among ratios bucketed by their
        // span: ends beyond it, a span of nothing, of almost nothing.
        NamedWindows{"EndsBeyondEveryRatio",
                     Glycan,
                     {{-HUGE_VAL, 1500}, {1500, HUGE_VAL}, {-HUGE_VAL, -1}, {4e3, HUGE_VAL}}},
        NamedWindows{"EveryRatioTheSame",
                     Settings("1", "0", "0", {{"0", "3"}}),
                     {{0, 0}, {-1, 1}, {-HUGE_VAL, HUGE_VAL}, {1e-300, 1}}},
        NamedWindows{"RatiosSpanningAlmostNothing",
                     Settings("1", "0", "0", {{"1e-300", "9"}, {"3e-301", "9"}}),
                     {{0, 5e-300}, {-1, 1}, {1e-300, 1e-300}, {3e-301, 9e-300}}},
        NamedWindows{"NegativeIonOfWholeMasses",
                     WithAdduct(Settings("-2", "0", "0",
                                         {{"100", "9"}, {"100", "9"}, {"30", "9"}, {"7", "9"}}),
                                -2.0145529337),
                     {{399, 400}, {-1.00727646685, -1.0072764668}, {1e4, 2e4}, {0, 1e6}}}),
    [](const ::testing::TestParamInfo<NamedWindows>& info) { return info.param.Name; });

TEST(RatioIndexBuild, RefusesOnlyFormsWithRatiosBeyondTheDoublesOrTooManyCombinations) {
  EXPECT_TRUE(RatioIndex::Build(Glycan, 1u << 20));
  EXPECT_FALSE(RatioIndex::Build(Glycan, RatioIndex::CountedCombinations(Glycan) - 1));
  EXPECT_FALSE(RatioIndex::Build(Settings("1", "0", "0", {{"1e308", "3"}, {"1e308", "3"}}), 100));
  SearchSettings notANumber = Glycan;
  notANumber.MassValues[1] = std::nan("");
  EXPECT_FALSE(RatioIndex::Build(notANumber, 1u << 20));
  // Rows beyond the counted ones add no combination to index.
  EXPECT_EQ(RatioIndex::CountedCombinations(
                Settings("1", "0", "0", {{"100", "2"}, {"30", "2"}, {"", "4"}})),
            9u);
}

// Random lists of windows over random forms: around the ratios of random
// combinations, of random widths (0 among them), reversed, duplicated and
// wide enough to stop at 500 hits, in random order.
void ExpectRandomWindows(const SearchSettings& settings, int seed) {
  std::mt19937_64 random(seed);
  const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
  Windows windows = {{settings.LowValue, settings.HighValue}};
  const int count = 1 + pick(12);
  static const double widths[] = {0, 1e-9, 0.01, 0.5, 5, 100, 1e4};
  while (static_cast<int>(windows.size()) < count) {
    std::array<int, MaxGroups> counts{};
    double sum = 0;
    for (int k = 0; k < settings.VariedCount; ++k) counts[k] = pick(settings.MaxCounts[k] + 1);
    for (int k = 0; k < settings.GroupCount; ++k) {
      sum = sum + settings.MassValues[k] * static_cast<double>(counts[k]);
    }
    const double ratio = (sum + settings.AdductMass) / std::fabs(settings.ChargeValue);
    const double width = widths[pick(7)];
    switch (pick(5)) {
      case 0:
        windows.push_back(windows[static_cast<size_t>(pick(static_cast<int>(windows.size())))]);
        break;
      case 1:
        windows.push_back({ratio + width, ratio - width});
        break;
      case 2:
        windows.push_back({ratio, ratio});
        break;
      default:
        windows.push_back({ratio - width, ratio + width});
        break;
    }
  }
  std::shuffle(windows.begin(), windows.end(), random);
  ExpectWindowsAsSeparateRuns(settings, windows);
}

// Rules between counts: a combination that breaks one is no hit, so it
// is neither stored nor counted toward the stop, on every way of searching.
// The rules are read as a user writes them, over rows named A to H.
SearchSettings WithRules(SearchSettings settings, const std::vector<std::string>& texts) {
  FormState form;
  for (int k = 0; k < MaxGroups; ++k)
    form.Rows[k].Name = std::string(1, static_cast<char>('A' + k));
  auto rules = std::make_shared<CountRules>();
  for (const std::string& text : texts) {
    rules->push_back(ParseCountRule(text, form, settings.GroupCount));
  }
  settings.Rules = std::move(rules);
  return settings;
}

class RuledSearchForm : public ::testing::TestWithParam<NamedForm> {};

TEST_P(RuledSearchForm, MatchesReference) { ExpectSameAsReference(GetParam().Settings); }

INSTANTIATE_TEST_SUITE_P(
    Forms, RuledSearchForm,
    ::testing::Values(
        NamedForm{"GlycanCoreRules",
                  WithRules(Glycan, {"B >= 2", "A >= 3", "D <= B - 2", "C <= B"})},
        NamedForm{"EveryOperator",
                  WithRules(WithRange(Glycan, 0, 2500),
                            {"A + B < 12", "2 A > B", "C = 2", "D >= 1 - A", "3*D <= 2 C + 1"})},
        NamedForm{"NoCombinationKeepsThem", WithRules(Glycan, {"A < 0"})},
        NamedForm{"EveryCombinationKeepsThem", WithRules(Glycan, {"A >= 0", "A - A = 0"})},
        NamedForm{"StoppedAtCapacityAfterRules",
                  WithRules(WithRange(Glycan, 0, 3000), {"A >= 1", "B >= 1"})},
        NamedForm{"VariedRowsBeyondGroupCount",
                  WithRules(Settings("1", "100", "500", {{"100", "2"}, {"", "3"}}), {"A <= 1"})},
        NamedForm{"TailSums", WithRules(Settings("1", "300.1", "300.3",
                                                 {{"1.1", "60"}, {"7.3", "9"}, {"13.7", "9"}}),
                                        {"B + C <= A - 10", "C >= 1"})},
        NamedForm{
            "TailSumsStopAtCapacity",
            WithRules(Settings("1", "100", "1e6", {{"1.1", "60"}, {"7.3", "9"}, {"13.7", "9"}}),
                      {"A = 2 B + C"})},
        NamedForm{"OneAtATime",
                  WithRules(Settings("1", "-1e309", "1e309", {{"1e308", "3"}, {"-1e308", "3"}}),
                            {"A > B"})}),
    [](const ::testing::TestParamInfo<NamedForm>& info) { return info.param.Name; });

// A form whose range holds more than 500 combinations stops; rules that
// leave fewer than 500 let it complete.
TEST(RuledSearch, RulesNarrowASearchThatWouldStopAtCapacity) {
  const SearchSettings wide = WithRange(Glycan, 0, 3000);
  EXPECT_EQ(RecordFastSearch(wide).Outcome, SearchOutcome::StoppedAtCapacity);
  // At most 2 of rows A and B: 3 * 3 * 5 * 5 combinations, all below 2478.
  const SearchRecord ruled = RecordFastSearch(WithRules(wide, {"A <= 2", "B <= 2"}));
  EXPECT_EQ(ruled.Outcome, SearchOutcome::Completed);
  EXPECT_EQ(ruled.Hits.size(), 225u);
}

TEST(RuledSearchRandom, MatchesReferenceOnRandomFormsWithRandomRules) {
  constexpr int Forms = 300;
  for (int seed = 1; seed <= Forms; ++seed) {
    SearchSettings settings = seed % 2 == 0 ? testing::RandomSearchSettings(seed + 11000, 4000)
                                            : testing::RandomIonSearchSettings(seed + 11000, 4000);
    testing::AddRandomRules(seed, settings);
    SCOPED_TRACE("seed " + std::to_string(seed + 11000));
    ExpectSameAsReference(settings);
    if (seed % 4 == 0) {
      settings.TotalCombinations = 1;
      ExpectSameAsReference(settings);
    }
    if (HasFailure()) break;
  }
}

TEST(RuledSearchRandom, GivesEachWindowWhatItsOwnSearchGives) {
  constexpr int Forms = 60;
  for (int seed = 1; seed <= Forms; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    SearchSettings settings = testing::RandomIonSearchSettings(seed + 13000, 3000);
    testing::AddRandomRules(seed + 13000, settings);
    ExpectRandomWindows(settings, seed);
    if (HasFailure()) break;
  }
}

TEST(WindowSearchRandom, GivesEachWindowWhatItsOwnSearchGives) {
  constexpr int Forms = 60;
  for (int seed = 1; seed <= Forms; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectRandomWindows(testing::RandomSearchSettings(seed + 5000, 3000), seed);
    if (HasFailure()) break;
  }
}

TEST(WindowSearchRandom, GivesEachWindowWhatItsOwnSearchGivesWithAnAdduct) {
  constexpr int Forms = 60;
  for (int seed = 1; seed <= Forms; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    ExpectRandomWindows(testing::RandomIonSearchSettings(seed + 7000, 3000), seed);
    if (HasFailure()) break;
  }
}

}  // namespace
}  // namespace kestrin
