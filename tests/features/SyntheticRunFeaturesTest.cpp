// Features of generated runs against what the generator says they hold.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "annotation/CompositionName.h"
#include "core/CountRules.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "features/FeatureSearch.h"
#include "support/SyntheticDesigns.h"
#include "support/SyntheticRun.h"

namespace kestrin {
namespace {

using testing::SyntheticRun;
using testing::SyntheticRunDesign;

// Whether a run is searched with the shipped N-glycan rules.
enum class GlycanRules { Shipped, None };

struct SyntheticCase {
  const char* Name;
  SyntheticRunDesign Design;
  GlycanRules Rules;
};

// The design's groups as a form (their formulas' masses), searched at 10
// ppm as the ion types the example uses.
FeatureRequest RequestFor(const SyntheticRunDesign& design, GlycanRules withRules) {
  FeatureRequest request;
  FormState& form = request.Search.Form;
  form.Charge = "1";
  IsotopeRequest isotopes;
  for (std::size_t k = 0; k < design.Groups.size(); ++k) {
    const testing::SyntheticGroup& group = design.Groups[k];
    char mass[32];
    const auto end = std::to_chars(mass, mass + sizeof mass, FormulaMass(group.Formula),
                                   std::chars_format::fixed, 5)
                         .ptr;
    form.Rows[k] = {group.Name, std::string(mass, end), std::to_string(group.MaxCount),
                    std::to_string(group.MinCount)};
    isotopes.GroupFormulas[k] = group.Formula;
  }
  isotopes.IsotopeErrors = 1;
  request.Search.Isotopes = isotopes;
  request.Search.TargetTolerance = {.Ppm = 10};
  request.Search.Ions = ParseIonTypes("[M-H]-,[M-2H]2-,[M-3H]3-");
  if (withRules == GlycanRules::None) return request;
  const int groups = DeriveSearchSettings(form).GroupCount;
  CountRules rules;
  for (const char* rule :
       {"HexNAc >= 2", "Hex >= 3", "NeuAc + NeuGc <= HexNAc - 2", "dHex <= HexNAc"}) {
    rules.push_back(ParseCountRule(rule, form, groups));
  }
  request.Search.Rules = std::make_shared<const CountRules>(std::move(rules));
  return request;
}

RunSpectra SpectraOf(const SyntheticRun& run) {
  RunSpectra spectra;
  for (std::size_t s = 0; s < run.Spectra.size(); ++s) {
    spectra.Spectra.push_back({s + 1, run.Spectra[s].RetentionMinutes, run.Spectra[s].Peaks});
  }
  return spectra;
}

std::string NameOf(const Feature& feature, const FeatureRequest& request) {
  Hit hit;
  hit.Counts = feature.Counts;
  std::string name;
  AppendCompositionName(
      name, hit, CountedGroupNames(request.Search.Form, DeriveSearchSettings(request.Search.Form)));
  return name;
}

class SyntheticRuns : public ::testing::TestWithParam<SyntheticCase> {};

TEST_P(SyntheticRuns, HoldTheirSpeciesAsFeatures) {
  const SyntheticRunDesign& design = GetParam().Design;
  const SyntheticRun run = testing::MakeSyntheticRun(design);
  const FeatureRequest request = RequestFor(design, GetParam().Rules);
  SilentProgress progress;
  const std::optional<RunFeatures> found = FindFeatures(request, SpectraOf(run), progress, {4});
  ASSERT_TRUE(found);

  double rankOneArea = 0;
  for (const Feature& feature : found->Features) {
    if (feature.Rank == 1) rankOneArea += feature.Area;
  }
  std::vector<bool> explained(found->Features.size(), false);
  for (const testing::SpeciesTruth& truth : run.Truth) {
    if (!truth.StartMinutes) continue;
    SCOPED_TRACE(truth.Composition + " at " + std::to_string(truth.ApexMinutes));
    // Its feature: rank 1, of its composition, its apex within its elution.
    std::vector<std::size_t> matches;
    for (std::size_t i = 0; i < found->Features.size(); ++i) {
      const Feature& feature = found->Features[i];
      if (feature.Rank == 1 && NameOf(feature, request) == truth.Composition &&
          *feature.RtApex >= *truth.StartMinutes && *feature.RtApex <= *truth.EndMinutes) {
        matches.push_back(i);
      }
    }
    ASSERT_EQ(matches.size(), 1u);
    const Feature& feature = found->Features[matches.front()];
    EXPECT_NEAR(feature.Area, truth.Area, 0.05 * truth.Area);
    EXPECT_NEAR(feature.Area / rankOneArea * 100, truth.RelativeAbundance, 0.5);
    explained[matches.front()] = true;
  }
  // The answers (rank 1) that score as likely are the run's species; the
  // alternatives of a signal (near-isobars, compositions of one formula)
  // are what the signal could also be.
  for (std::size_t i = 0; i < found->Features.size(); ++i) {
    const Feature& feature = found->Features[i];
    if (feature.Rank == 1 && !explained[i]) {
      EXPECT_LT(feature.IsotopeScore, 0.5) << NameOf(feature, request) << " at " << *feature.RtApex;
    }
  }
  ASSERT_TRUE(found->MassError);
  EXPECT_NEAR(found->MassError->Ppm, design.MassOffsetPpm, 0.5);
}

SyntheticRunDesign Noisier() {
  SyntheticRunDesign design = testing::ExampleRunDesign();
  design.Noise.PeaksPerSpectrum = 300;
  design.Noise.HighIntensity = 5000;
  design.MassOffsetPpm = -4;
  design.Seed = 7;
  return design;
}

// The first control of the benchmark study: 2,000 spectra, 120 glycans,
// some of which the rules refuse (three NeuAc on four HexNAc).
SyntheticRunDesign BenchmarkRun() {
  return testing::MakeSyntheticStudy(testing::BenchmarkStudyDesign(1)).front().Design;
}

INSTANTIATE_TEST_SUITE_P(
    FeatureSearch, SyntheticRuns,
    ::testing::Values(SyntheticCase{"Example", testing::ExampleRunDesign(), GlycanRules::Shipped},
                      SyntheticCase{"ExampleWithoutRules", testing::ExampleRunDesign(),
                                    GlycanRules::None},
                      SyntheticCase{"Noisier", Noisier(), GlycanRules::Shipped},
                      SyntheticCase{"Benchmark", BenchmarkRun(), GlycanRules::None}),
    [](const ::testing::TestParamInfo<SyntheticCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace kestrin
