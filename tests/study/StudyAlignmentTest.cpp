#include "study/StudyAlignment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "study/StudyFilling.h"
#include "study/StudyFixtures.h"

namespace kestrin {
namespace {

using testing::Counts;
using testing::Found;

// Three runs of one study, each with its own drift of the true time t.
const std::vector<std::function<double(double)>> Drifts = {
    [](double t) { return t; },
    [](double t) { return t + 0.5; },
    [](double t) { return 1.1 * t - 0.2; },
};

// Compositions each found once in every run, at true times 5, 8, 11, 14
// and 17: what the corrections are fitted to.
std::vector<StudyRun> DriftingRuns() {
  std::vector<StudyRun> runs(Drifts.size());
  for (std::size_t r = 0; r < runs.size(); ++r) {
    runs[r].HasTimes = true;
    for (int k = 0; k < 5; ++k) {
      runs[r].Features.push_back(Found(Counts(k + 1, 1), Drifts[r](5 + 3 * k), 100));
    }
  }
  return runs;
}

const AlignedFeature* OfComposition(const StudyAlignment& alignment, const Composition& counts,
                                    int nth = 0) {
  for (const AlignedFeature& feature : alignment.Features) {
    if (feature.Counts == counts && nth-- == 0) return &feature;
  }
  return nullptr;
}

TEST(StudyAlignment, KnownDriftsAreCorrectedSoThatOneTimeInEveryRunMapsToOneStudyTime) {
  const StudyAlignment alignment = AlignStudy(DriftingRuns());
  ASSERT_EQ(alignment.Corrections.size(), 3u);
  // Between the shared features and beyond them, each run's drift is
  // undone to the same study time, within rounding.
  for (const double t : {5.0, 6.5, 9.25, 13.0, 16.9}) {
    const double study = alignment.Corrections[0].ToStudy(Drifts[0](t));
    for (std::size_t r = 1; r < Drifts.size(); ++r) {
      EXPECT_NEAR(alignment.Corrections[r].ToStudy(Drifts[r](t)), study, 1e-9) << r << " " << t;
    }
  }
  // Each shared feature is one aligned feature found in every run.
  ASSERT_EQ(alignment.Features.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(alignment.Features[k].Number, k + 1);
    EXPECT_EQ(alignment.Features[k].Counts, Counts(static_cast<int>(k) + 1, 1));
    EXPECT_THAT(alignment.Features[k].Found, ::testing::Each(std::optional<std::size_t>(k)));
  }
  // The study's time of a shared feature is the median of its apexes.
  EXPECT_DOUBLE_EQ(*alignment.Features[1].RtApex, 8.5);  // 8, 8.5, 8.6
}

TEST(StudyAlignment, IsomersThatEluteApartStayApartAndAFeatureMissedIsFilledAtItsTimeInThatRun) {
  std::vector<StudyRun> runs = DriftingRuns();
  // Two isomers in every run, at true 9.5 and 10.0: not shared (twice in a
  // run), each aligned by its corrected apex.
  for (std::size_t r = 0; r < runs.size(); ++r) {
    runs[r].Features.push_back(Found(Counts(9, 9), Drifts[r](9.5), 50, 0.1));
    runs[r].Features.push_back(Found(Counts(9, 9), Drifts[r](10.0), 70, 0.1));
  }
  // Found in the first two runs only, at true 12.
  for (std::size_t r = 0; r < 2; ++r)
    runs[r].Features.push_back(Found(Counts(7, 2), Drifts[r](12), 30));
  const StudyAlignment alignment = AlignStudy(runs);

  const AlignedFeature* early = OfComposition(alignment, Counts(9, 9), 0);
  const AlignedFeature* late = OfComposition(alignment, Counts(9, 9), 1);
  ASSERT_NE(early, nullptr);
  ASSERT_NE(late, nullptr);
  EXPECT_EQ(OfComposition(alignment, Counts(9, 9), 2), nullptr);
  EXPECT_THAT(early->Found, ::testing::ElementsAre(5u, 5u, 5u));
  EXPECT_THAT(late->Found, ::testing::ElementsAre(6u, 6u, 6u));
  EXPECT_LT(*early->RtApex, *late->RtApex);

  const AlignedFeature* missed = OfComposition(alignment, Counts(7, 2));
  ASSERT_NE(missed, nullptr);
  EXPECT_THAT(missed->Found, ::testing::ElementsAre(7u, 7u, std::nullopt));
  const std::vector<FillTarget> targets = FillTargets(alignment, 2, true);
  ASSERT_EQ(targets.size(), 1u);
  EXPECT_EQ(targets[0].Number, missed->Number);
  EXPECT_EQ(targets[0].Wanted.Counts, Counts(7, 2));
  ASSERT_EQ(targets[0].Wanted.Ions.size(), 1u);
  EXPECT_THAT(targets[0].Wanted.Ions[0].IsotopeMz, ::testing::ElementsAre(1007.5, 1008.5));
  // Its elution, 11.9 to 12.1 in true time, in the third run's own time.
  EXPECT_NEAR(*targets[0].RtStart, Drifts[2](11.9), 1e-9);
  EXPECT_NEAR(*targets[0].RtEnd, Drifts[2](12.1), 1e-9);
  EXPECT_TRUE(FillTargets(alignment, 0, true).empty());
  // Aligned features are numbered by their study time.
  for (std::size_t k = 1; k < alignment.Features.size(); ++k) {
    EXPECT_LE(*alignment.Features[k - 1].RtApex, *alignment.Features[k].RtApex);
  }
}

TEST(StudyAlignment, OfTwoFeaturesOfOneRunInOneElutionTheLargerIsTaken) {
  std::vector<StudyRun> runs = DriftingRuns();
  runs[1].Features.push_back(Found(Counts(3, 1), Drifts[1](11) + 0.02, 400));
  const StudyAlignment alignment = AlignStudy(runs);
  const AlignedFeature* feature = OfComposition(alignment, Counts(3, 1));
  ASSERT_NE(feature, nullptr);
  EXPECT_EQ(OfComposition(alignment, Counts(3, 1), 1), nullptr);
  EXPECT_THAT(feature->Found, ::testing::ElementsAre(2u, 5u, 2u));
}

TEST(StudyAlignment, RunsWithoutTimesAlignByCompositionAlone) {
  std::vector<StudyRun> runs(3);
  runs[0].Features = {Found(Counts(5, 4), std::nullopt, 10), Found(Counts(6, 4), std::nullopt, 20)};
  runs[1].Features = {Found(Counts(6, 4), std::nullopt, 30)};
  runs[2].Features = {Found(Counts(4, 4), std::nullopt, 40), Found(Counts(5, 4), std::nullopt, 50)};
  const StudyAlignment alignment = AlignStudy(runs);
  ASSERT_EQ(alignment.Features.size(), 3u);
  const Composition order[] = {Counts(4, 4), Counts(5, 4), Counts(6, 4)};
  const std::vector<std::optional<std::size_t>> found[] = {
      {std::nullopt, std::nullopt, 0u}, {0u, std::nullopt, 1u}, {1u, 0u, std::nullopt}};
  for (std::size_t k = 0; k < 3; ++k) {
    EXPECT_EQ(alignment.Features[k].Counts, order[k]);
    EXPECT_EQ(alignment.Features[k].Found, found[k]);
    EXPECT_FALSE(alignment.Features[k].RtApex);
  }
  const std::vector<FillTarget> targets = FillTargets(alignment, 1, false);
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_FALSE(targets[0].RtStart);
  EXPECT_FALSE(targets[0].RtEnd);
}

TEST(StudyAlignment, ARunOfOneSpectrumJoinsTheFeatureOfItsCompositionThatMostRunsFound) {
  std::vector<StudyRun> runs = DriftingRuns();
  // A second, later feature of the second composition in one run only.
  runs[0].Features.push_back(Found(Counts(2, 1), 15.5, 5));
  runs.emplace_back().Features = {Found(Counts(2, 1), std::nullopt, 60)};
  const StudyAlignment alignment = AlignStudy(runs);
  const AlignedFeature* most = OfComposition(alignment, Counts(2, 1), 0);
  const AlignedFeature* other = OfComposition(alignment, Counts(2, 1), 1);
  ASSERT_NE(other, nullptr);
  EXPECT_THAT(most->Found, ::testing::ElementsAre(1u, 1u, 1u, 0u));
  EXPECT_THAT(other->Found, ::testing::ElementsAre(5u, std::nullopt, std::nullopt, std::nullopt));
}

}  // namespace
}  // namespace kestrin
