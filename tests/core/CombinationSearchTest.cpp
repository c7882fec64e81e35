#include "core/CombinationSearch.h"

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/FormState.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "support/RecordingHost.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::RecordingHost;

struct Row {
  const char* Mass;
  const char* Max;
};

FormState FormWith(std::initializer_list<Row> rows, const char* low = "100",
                   const char* high = "500", const char* charge = "1") {
  FormState state;
  state.LowMass = low;
  state.HighMass = high;
  state.Charge = charge;
  int k = 0;
  for (const Row& row : rows) {
    state.Rows[k].Name = "G" + std::to_string(k);
    state.Rows[k].Mass = row.Mass;
    state.Rows[k].MaxCount = row.Max;
    ++k;
  }
  return state;
}

struct Searched {
  SearchOutcome Outcome;
  HitList Hits;
  RecordingHost Host;
};

std::unique_ptr<Searched> Search(const FormState& state) {
  auto result = std::make_unique<Searched>();
  result->Outcome = CombinationSearch::Run(DeriveSearchSettings(state), result->Hits, result->Host);
  return result;
}

std::vector<double> Ratios(const HitList& hits) {
  std::vector<double> ratios;
  for (int i = 1; i <= hits.StoredCount(); ++i) ratios.push_back(hits.Slot(i).Ratio);
  return ratios;
}

std::vector<std::string> Percentages(std::initializer_list<int> percents) {
  std::vector<std::string> texts;
  for (int p : percents) texts.push_back("Combinations " + std::to_string(p) + "% Completed");
  return texts;
}

TEST(CombinationSearch, InitialFormFindsTheLowEndAndTwoHundred) {
  const auto run = Search(FormState{});
  EXPECT_EQ(run->Outcome, SearchOutcome::Completed);
  ASSERT_EQ(run->Hits.StoredCount(), 2);
  EXPECT_EQ(run->Hits.Slot(1), (Hit{100, {1, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_EQ(run->Hits.Slot(2), (Hit{200, {2, 0, 0, 0, 0, 0, 0, 0}}));
  EXPECT_THAT(run->Host.RepaintedStatuses(), ElementsAreArray(Percentages({33, 66, 100})));
  EXPECT_EQ(run->Host.Status, "Combinations 100% Completed");
}

struct CadenceCase {
  const char* What;
  FormState State;
  std::vector<std::string> Repaints;
  friend void PrintTo(const CadenceCase& c, std::ostream* out) { *out << c.What; }
};

class ProgressCadenceTest : public ::testing::TestWithParam<CadenceCase> {};

TEST_P(ProgressCadenceTest, RepaintsShowTheirVisitsPercentage) {
  EXPECT_THAT(Search(GetParam().State)->Host.RepaintedStatuses(),
              ElementsAreArray(GetParam().Repaints));
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ProgressCadenceTest,
    ::testing::Values(
        // T = 25: a = 3, b = 2, repaints after visits 2, 5, ..., 23.
        CadenceCase{"T25", FormWith({{"1", "4"}, {"2", "4"}}),
                    Percentages({8, 20, 32, 44, 56, 68, 80, 92})},
        // T = 100: a = 11, b = 10, repaints after visits 10, 21, ..., 98.
        CadenceCase{"T100", FormWith({{"1", "9"}, {"2", "9"}}),
                    Percentages({10, 21, 32, 43, 54, 65, 76, 87, 98})},
        // Maxima 2, 0, 3 with three masses: T = 12 but only row 0 is varied,
        // so three visits, the repaints after visits 1 and 3.
        CadenceCase{"T12ThreeVisits", FormWith({{"1", "2"}, {"2", "0"}, {"3", "3"}}),
                    Percentages({8, 25})},
        // A varied row without a mass: T = 3, twelve visits, each repainted.
        CadenceCase{"Beyond100", FormWith({{"100", "2"}, {"", "3"}}),
                    Percentages({33, 66, 100, 133, 166, 200, 233, 266, 300, 333, 366, 400})},
        CadenceCase{"OneVisit", FormWith({{"100", "0"}, {"5", "0"}}), Percentages({100})}),
    [](const auto& info) { return std::string(info.param.What); });

TEST(ProgressText, FormsTheQuotientFirst) {
  EXPECT_EQ(ProgressText(29, 100), "Combinations 28% Completed");
  EXPECT_EQ(ProgressText(57, 100), "Combinations 56% Completed");
  EXPECT_EQ(ProgressText(100, 100), "Combinations 100% Completed");
  EXPECT_EQ(ProgressText(1, 3), "Combinations 33% Completed");
}

TEST(CombinationSearch, VariedRowBeyondTheCountedGroupsRepeatsEachRatio) {
  const auto run = Search(FormWith({{"100", "2"}, {"", "3"}}));
  EXPECT_THAT(Ratios(run->Hits), ElementsAre(100, 100, 100, 100, 200, 200, 200, 200));
  EXPECT_EQ(run->Hits.Slot(4).Counts[1], 3);
  EXPECT_EQ(run->Hits.Slot(5).Counts[0], 2);
  EXPECT_EQ(run->Hits.Slot(5).Counts[1], 0);
}

TEST(CombinationSearch, VisitsInOdometerOrderWithTheLastRowFastest) {
  // Masses 10 and 1 make every combination's ratio tell its counts apart.
  const auto run = Search(FormWith({{"10", "1"}, {"1", "2"}}, "0", "100"));
  EXPECT_THAT(Ratios(run->Hits), ElementsAre(0, 1, 2, 10, 11, 12));
}

TEST(CombinationSearch, RangeEndsAreIncludedAndAnEmptyRangeFindsNothing) {
  EXPECT_THAT(Ratios(Search(FormWith({{"100", "3"}}, "100", "300"))->Hits),
              ElementsAre(100, 200, 300));
  const auto reversed = Search(FormWith({{"100", "3"}}, "300", "100"));
  EXPECT_EQ(reversed->Hits.StoredCount(), 0);
  EXPECT_THAT(reversed->Host.RepaintedStatuses(), ElementsAreArray(Percentages({25, 50, 75, 100})));
}

TEST(CombinationSearch, NegativeMassesAndChargesAreSigned) {
  EXPECT_THAT(Ratios(Search(FormWith({{"-50", "2"}, {"30", "1"}}, "-100", "-20", "-2"))->Hits),
              ElementsAre(-25, -50, -35));
  EXPECT_THAT(Ratios(Search(FormWith({{"100", "2"}}, "50", "100", "-2"))->Hits),
              ElementsAre(50, 100));
}

TEST(CombinationSearch, TheAllZeroCombinationIsAHitWhenTheRangeHoldsZero) {
  EXPECT_THAT(Ratios(Search(FormWith({{"5", "1"}}, "0", "0"))->Hits), ElementsAre(0));
  EXPECT_THAT(Ratios(Search(FormWith({{"5", "1"}}, "-1", "5"))->Hits), ElementsAre(0, 5));
}

TEST(CombinationSearch, StopsAtTheFiveHundredthHitEvenAtTheLastCombination) {
  const auto exact = Search(FormWith({{"1", "499"}}, "0", "1000"));
  EXPECT_EQ(exact->Outcome, SearchOutcome::StoppedAtCapacity);
  EXPECT_EQ(exact->Hits.StoredCount(), MaxHits);
  EXPECT_EQ(exact->Host.Status, "Combinations 100% Completed");

  const auto fewer = Search(FormWith({{"1", "499"}}, "0.5", "1000"));
  EXPECT_EQ(fewer->Outcome, SearchOutcome::Completed);
  EXPECT_EQ(fewer->Hits.StoredCount(), 499);
}

TEST(CombinationSearch, StopsMidwayWithThatVisitsStatusOnTheLine) {
  // 1000 combinations all in range: the 500th hit is visit 500 of 1000.
  const auto run = Search(FormWith({{"1", "999"}}, "0", "5000"));
  EXPECT_EQ(run->Outcome, SearchOutcome::StoppedAtCapacity);
  EXPECT_EQ(run->Hits.Slot(MaxHits).Ratio, 499);
  EXPECT_EQ(run->Host.Status, "Combinations 50% Completed");
  // Repaints come every 101 visits from visit 100: 100, 201, 302, 403.
  EXPECT_THAT(run->Host.RepaintedStatuses(), ElementsAreArray(Percentages({10, 20, 30, 40})));
}

// Eight rows of maxima 32766 around a narrow window that every block's
// bounds meet: a search of some 10^36 combinations, which runs for ages.
FormState EndlessForm() {
  FormState state = FormWith({{"1.1", "32766"},
                              {"1.3", "32766"},
                              {"1.7", "32766"},
                              {"1.9", "32766"},
                              {"2.3", "32766"},
                              {"2.9", "32766"},
                              {"3.1", "32766"},
                              {"3.7", "32766"}},
                             "100000", "100000.001");
  return state;
}

TEST(CombinationSearch, AskedToStopEndsBeforeTheNextBlock) {
  Searched run;
  run.Host.StopAfter = 5;
  const SearchSettings settings = DeriveSearchSettings(EndlessForm());
  run.Outcome = CombinationSearch::Run(settings, run.Hits, run.Host);
  EXPECT_EQ(run.Outcome, SearchOutcome::Stopped);
  // The sixth question was answered yes, and none was asked after it.
  EXPECT_EQ(run.Host.StopQuestions, 6);
}

TEST(CombinationSearch, AManyWindowPassAskedToStopHandsOverNoWindow) {
  RecordingHost host;
  host.StopAfter = 5;
  const SearchSettings settings = DeriveSearchSettings(EndlessForm());
  int handed = 0;
  const SearchOutcome outcome = CombinationSearch::RunWindows(
      settings, {{100000, 100000.001}, {200000, 200000.001}},
      [&](std::size_t, SearchOutcome, HitList&) { ++handed; }, host);
  EXPECT_EQ(outcome, SearchOutcome::Stopped);
  EXPECT_EQ(host.StopQuestions, 6);
  EXPECT_EQ(handed, 0);
}

TEST(SortHits, ExchangeSortOrdersEqualRatiosAsTheReportShowsThem) {
  HitList hits;
  // The first count tells the hits apart: found first, second, third.
  hits.Store({5, {1}});
  hits.Store({5, {2}});
  hits.Store({3, {3}});
  SortHits(hits);
  EXPECT_EQ(hits.Slot(1).Counts[0], 3);
  EXPECT_EQ(hits.Slot(2).Counts[0], 2);
  EXPECT_EQ(hits.Slot(3).Counts[0], 1);
}

// A full list with many equal ratios and a NaN (which compares with nothing):
// the same order as the exchanges made on the hits themselves, one by one.
TEST(SortHits, FullListAsTheExchangesOnTheHitsLeaveIt) {
  std::vector<Hit> expected;
  HitList hits;
  for (int i = 0; i < MaxHits; ++i) {
    const double ratio = i == 250 ? std::nan("") : static_cast<double>((i * 7919) % 13);
    const Hit hit{ratio, {static_cast<std::int16_t>(i)}};
    expected.push_back(hit);
    hits.Store(hit);
  }
  for (size_t a = 0; a + 1 < expected.size(); ++a) {
    for (size_t b = a + 1; b < expected.size(); ++b) {
      if (expected[b].Ratio < expected[a].Ratio) std::swap(expected[a], expected[b]);
    }
  }
  SortHits(hits);
  ASSERT_EQ(hits.StoredCount(), MaxHits);
  for (int i = 1; i <= MaxHits; ++i) {
    EXPECT_EQ(hits.Slot(i).Counts[0], expected[static_cast<size_t>(i - 1)].Counts[0])
        << "slot " << i;
  }
}

}  // namespace
}  // namespace kestrin
