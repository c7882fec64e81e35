// Features of runs made in memory: what is known of each ion (its formula,
// elution and intensity) against what the search makes of the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "annotation/CompositionName.h"
#include "core/CountRules.h"
#include "core/IonType.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "features/ElutingRun.h"
#include "features/FeatureSearch.h"
#include "support/ResultFixtures.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using testing::ElutingIon;
using testing::ElutingRun;
using testing::ProfileArea;

// Neutral glycans of the glycan form: each with its one water.
constexpr const char* A2G2S2 = "C84H138N6O62";  // Hex5HexNAc4NeuAc2
constexpr const char* A2G2 = "C62H104N4O46";    // Hex5HexNAc4
constexpr const char* M5 = "C46H78N2O36";       // Hex5HexNAc2
constexpr const char* A2G2F = "C68H114N4O50";   // Hex5HexNAc4dHex1
constexpr const char* A1G1S1 = "C65H107N5O49";  // Hex4HexNAc3NeuAc1
constexpr const char* M9 = "C70H118N2O56";      // Hex9HexNAc2

FeatureRequest RequestOf(FormState form, IsotopeRequest formulas, const std::string& ions) {
  FeatureRequest request;
  request.Search.Form = std::move(form);
  request.Search.TargetTolerance = {.Ppm = 10};
  request.Search.Ions = ParseIonTypes(ions);
  request.Search.Isotopes = std::move(formulas);
  return request;
}

FeatureRequest GlycanRequest(const std::string& ions, int isotopeErrors = 0) {
  return RequestOf(testing::GlycanForm(), testing::GlycanFormulas(isotopeErrors), ions);
}

std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  return std::string(text, end);
}

// What a feature is, its measured numbers aside: its composition, ion
// types, apex and span (minutes), scans, isotope error and place in its
// signal.
std::string Described(const Feature& feature, const FeatureRequest& request) {
  const SearchSettings settings = DeriveSearchSettings(request.Search.Form);
  Hit hit;
  hit.Counts = feature.Counts;
  std::string text;
  AppendCompositionName(text, hit, CountedGroupNames(request.Search.Form, settings));
  for (const FeatureIon& ion : feature.Ions)
    text += " " + request.Search.Ions[ion.IonPosition].Text;
  const auto minutes = [](const std::optional<double>& rt) {
    return rt ? Fixed(*rt, 4) : std::string("-");
  };
  text += " apex " + minutes(feature.RtApex) + " from " + minutes(feature.RtStart) + " to " +
          minutes(feature.RtEnd) + ", " + std::to_string(feature.Scans) + " scans, k" +
          std::to_string(feature.IsotopeError) + " #" + std::to_string(feature.Rank);
  if (feature.SameFormula > 0) text += " same " + std::to_string(feature.SameFormula);
  return text;
}

std::vector<std::string> Described(const RunFeatures& found, const FeatureRequest& request) {
  std::vector<std::string> all;
  for (const Feature& feature : found.Features) all.push_back(Described(feature, request));
  return all;
}

// The features that score as likely.
std::vector<std::string> Likely(const RunFeatures& found, const FeatureRequest& request) {
  std::vector<std::string> all;
  for (const Feature& feature : found.Features) {
    if (feature.IsotopeScore >= 0.5) all.push_back(Described(feature, request));
  }
  return all;
}

RunFeatures Found(const FeatureRequest& request, const RunSpectra& run, unsigned threads = 1) {
  SilentProgress progress;
  std::optional<RunFeatures> found = FindFeatures(request, run, progress, {threads});
  EXPECT_TRUE(found.has_value());
  return found ? std::move(*found) : RunFeatures{};
}

// 0.05 minutes a spectrum over 20 minutes.
constexpr std::size_t Spectra = 401;
constexpr double Step = 0.05;

TEST(FeatureSearch, AGlycanOverItsElution) {
  const ElutingIon ion{A2G2S2, "[M-2H]2-", 10.0, 0.15, 2e6};
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-");
  const RunFeatures found = Found(request, ElutingRun(Spectra, Step, {ion}));
  // Its tallest isotope reaches 1 (PickedIntensity) 5.4 sigmas out: 16
  // spectra each side of the apex, 9.2 to 10.8 minutes.
  EXPECT_THAT(Likely(found, request),
              ElementsAre("Hex5HexNAc4NeuAc2H2O1 [M-2H]2- apex 10.0000 from 9.2000 to 10.8000, "
                          "33 scans, k0 #1"))
      << ::testing::PrintToString(Described(found, request));
  ASSERT_EQ(found.Features.size(), 1u);
  const Feature& feature = found.Features.front();
  EXPECT_NEAR(feature.Area, ProfileArea(ion), 1e-4 * ProfileArea(ion));
  double shares = 0;
  for (const Peak& peak : testing::PickedEnvelope(ion)) shares += peak.Intensity;
  EXPECT_DOUBLE_EQ(feature.Height, ion.Height * shares);
  EXPECT_GT(feature.IsotopeScore, 0.999);
  EXPECT_NEAR(feature.ErrorPpm, 0, 1e-6);
}

}  // namespace
}  // namespace kestrin
