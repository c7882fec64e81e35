// Features of runs made in memory: what is known of each ion (its formula,
// elution and intensity) against what the search makes of the run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "annotation/CompositionName.h"
#include "annotation/SpectrumSelection.h"
#include "core/CountRules.h"
#include "core/IonType.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "features/ElutingRun.h"
#include "features/FeatureSearch.h"
#include "features/Signals.h"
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
constexpr const char* A1G1S1 = "C59H98N4O44";   // Hex4HexNAc3NeuAc1
constexpr const char* M9 = "C70H118N2O56";      // Hex9HexNAc2

// Builds a search request from a form, the formulas of its groups and a list of ion types as text.
// The tests share its tolerance of 10 ppm, so ions shifted by 3 or 4 ppm are still found.
FeatureRequest RequestOf(FormState form, IsotopeRequest formulas, const std::string& ions) {
  FeatureRequest request;
  request.Search.Form = std::move(form);
  // Read from the request's own form, because the parameter has just been moved from.
  request.Search.Settings = DeriveSearchSettings(request.Search.Form);
  request.Search.TargetTolerance = {.Ppm = 10};
  request.Search.Ions = ParseIonTypes(ions);
  request.Search.Isotopes = std::move(formulas);
  return request;
}

// isotopeErrors is how many isotopes above the monoisotopic peak a signal may be read from: with
// 1, an M+1 may stand for a lost monoisotopic peak.
FeatureRequest GlycanRequest(const std::string& ions, int isotopeErrors = 0) {
  return RequestOf(testing::GlycanForm(), testing::GlycanFormulas(isotopeErrors), ions);
}

// Fixed decimals without regard to the locale, so the expected texts hold everywhere.
std::string Fixed(double value, int decimals) {
  char text[64];
  const auto end =
      std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals).ptr;
  // to_chars writes no terminating zero, so the string has to end at the returned pointer.
  return std::string(text, end);
}

// What a feature is, its measured numbers aside: its composition, ion
// types, apex and span (minutes), scans, isotope error and place in its
// signal.
std::string Described(const Feature& feature, const FeatureRequest& request) {
  // The group names depend on the settings, so the request passed in must be the one the feature
  // was found with. The same goes for IonPosition below, an index into that request's ions.
  const SearchSettings settings = DeriveSearchSettings(request.Search.Form);
  // Carries the counts to the naming function; its other fields keep their defaults.
  Hit hit;
  hit.Counts = feature.Counts;
  std::string text;
  AppendCompositionName(text, hit, CountedGroupNames(request.Search.Form, settings));
  for (const FeatureIon& ion : feature.Ions)
    text += " " + request.Search.Ions[ion.IonPosition].Text;
  // A run may have no retention times; a feature's times are then empty and shown as "-".
  const auto minutes = [](const std::optional<double>& rt) {
    return rt ? Fixed(*rt, 4) : std::string("-");
  };
  text += " apex " + minutes(feature.RtApex) + " from " + minutes(feature.RtStart) + " to " +
          minutes(feature.RtEnd) + ", " + std::to_string(feature.Scans) + " scans, k" +
          std::to_string(feature.IsotopeError) + " #" + std::to_string(feature.Rank);
  // Counts the other compositions that share this one's formula, so the text is added only when
  // there are some.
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
  // Tests that allow chance matches compare this list instead of all features. The order of the
  // search is kept, so expected lists must follow it.
  std::vector<std::string> all;
  for (const Feature& feature : found.Features) {
    if (feature.IsotopeScore >= 0.5) all.push_back(Described(feature, request));
  }
  return all;
}

// Runs the search without showing progress, on one thread unless told otherwise. An ASSERT would
// need a function returning void, so a search without a result is recorded by EXPECT and the
// caller goes on with an empty result.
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
  // With isotope errors allowed, its M+1 is no second reading of it.
  for (const int isotopeErrors : {0, 1}) {
    const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-", isotopeErrors);
    const RunFeatures found = Found(request, ElutingRun(Spectra, Step, {ion}));
    // Its tallest isotope reaches 1 (PickedIntensity) 5.4 sigmas out: 16
    // spectra each side of the apex, 9.2 to 10.8 minutes.
    ASSERT_THAT(Described(found, request),
                ElementsAre("Hex5HexNAc4NeuAc2H2O1 [M-2H]2- apex 10.0000 from 9.2000 to 10.8000, "
                            "33 scans, k0 #1"));
    const Feature& feature = found.Features.front();
    // The feature's area comes from spectra 0.05 minutes apart, the expected one from the
    // Gaussian's formula. With three spectra to a sigma the two agree closely, but not to the last
    // digit.
    EXPECT_NEAR(feature.Area, ProfileArea(ion), 1e-4 * ProfileArea(ion));
    double shares = 0;
    for (const Peak& peak : testing::PickedEnvelope(ion)) shares += peak.Intensity;
    // The apex at 10.0 minutes falls on spectrum 200 (200 * 0.05), so the full height is seen
    // there. A feature's height adds up its isotopes, hence the sum of their shares of the
    // tallest.
    EXPECT_DOUBLE_EQ(feature.Height, ion.Height * shares);
    // The run was made from the predicted envelope, so the score should be close to 1 and the mass
    // error practically 0.
    EXPECT_GT(feature.IsotopeScore, 0.999);
    EXPECT_NEAR(feature.ErrorPpm, 0, 1e-6);
  }
}

TEST(FeatureSearch, ChargeStatesOfOneElutionAreOneFeature) {
  const ElutingIon doubly{A2G2S2, "[M-2H]2-", 10.0, 0.15, 2e6};
  ElutingIon triply = doubly;
  triply.Ion = "[M-3H]3-";
  // Same molecule, apex and sigma, with a quarter of the height: only the charge sets the two ions
  // apart, so they belong to one feature whose area is the sum of both.
  triply.Height = 5e5;
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-,[M-3H]3-");
  const RunFeatures found = Found(request, ElutingRun(Spectra, Step, {doubly, triply}));
  ASSERT_THAT(Described(found, request),
              ElementsAre("Hex5HexNAc4NeuAc2H2O1 [M-2H]2- [M-3H]3- apex 10.0000 from 9.2000 to "
                          "10.8000, 33 scans, k0 #1"));
  const double area = ProfileArea(doubly) + ProfileArea(triply);
  EXPECT_NEAR(found.Features.front().Area, area, 1e-4 * area);
  // Each ion's own chromatogram.
  const std::vector<FeatureIon>& ions = found.Features.front().Ions;
  ASSERT_EQ(ions.size(), 2u);
  EXPECT_EQ(ions[0].Charge, -2);
  EXPECT_EQ(ions[1].Charge, -3);
  // The profiles have one shape, so the ratio is 5e5 / 2e6 = 0.25. Index 16 is the middle of the
  // 33 scans, where both ions are strongest and the peaks left out at the tails do not matter.
  EXPECT_NEAR(ions[1].Trace[16] / ions[0].Trace[16], 0.25, 0.01);
}

// Isomers: one composition eluting twice, far apart or close enough that
// their profiles meet in a valley.
struct IsomerCase {
  // In minutes; the first isomer stays at 8.0.
  double SecondApex;
  std::vector<std::string> Expected;
};

class Isomers : public ::testing::TestWithParam<IsomerCase> {};

// Both ions have the same formula and so the same m/z, which leaves time as the only thing to tell
// them apart. The second is 0.4 times as high as the first.
TEST_P(Isomers, AreFeaturesApart) {
  const ElutingIon first{A2G2, "[M-H]-", 8.0, 0.1, 1e6};
  ElutingIon second = first;
  second.ApexMinutes = GetParam().SecondApex;
  second.Height = 4e5;
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-");
  const RunFeatures found = Found(request, ElutingRun(Spectra, Step, {first, second}));
  ASSERT_THAT(Described(found, request), ::testing::ElementsAreArray(GetParam().Expected));
  // Looser than for a single ion, because a cut at the valley loses the tail beyond it. In the
  // closer case the first feature ends at 8.25 minutes, 2.5 sigmas from its apex, with about 0.6 %
  // of a Gaussian beyond.
  EXPECT_NEAR(found.Features[0].Area, ProfileArea(first), 0.01 * ProfileArea(first));
  EXPECT_NEAR(found.Features[1].Area, ProfileArea(second), 0.01 * ProfileArea(second));
}

INSTANTIATE_TEST_SUITE_P(
    FeatureSearch, Isomers,
    ::testing::Values(
        // 5.3 sigmas to its tallest isotope's 1 at the first's height, 5.1
        // at the second's.
        IsomerCase{12.0,
                   {"Hex5HexNAc4H2O1 [M-H]- apex 8.0000 from 7.5000 to 8.5000, 21 scans, k0 #1",
                    "Hex5HexNAc4H2O1 [M-H]- apex 12.0000 from 11.5000 to 12.5000, 21 scans, k0 "
                    "#1"}},
        // Six sigmas apart: the valley between, at 8.3 minutes, holds 2 %
        // of the lower apex; it belongs to neither.
        IsomerCase{8.6,
                   {"Hex5HexNAc4H2O1 [M-H]- apex 8.0000 from 7.5000 to 8.2500, 16 scans, k0 #1",
                    "Hex5HexNAc4H2O1 [M-H]- apex 8.6000 from 8.3500 to 9.1000, 16 scans, k0 "
                    "#1"}}));

// Glycans with NeuGc: NeuAc + Hex and NeuGc + dHex are both C17H27NO13.
FormState SialicForm() {
  // NeuGc takes row 4 and H2O goes to row 5. SialicFormulas sets the formulas at the same indexes,
  // so a change of the rows here needs the same change there.
  FormState form = testing::GlycanForm();
  form.Rows[4] = {"NeuGc", "307.0903", "2", "0"};
  form.Rows[5] = {"H2O", "18.0106", "1", "1"};
  return form;
}

IsotopeRequest SialicFormulas() {
  IsotopeRequest formulas = testing::GlycanFormulas();
  // The formula of the group in row 4 of SialicForm; row 5 follows with its water.
  formulas.GroupFormulas[4] = ParseFormula("C11H17NO9");
  formulas.GroupFormulas[5] = ParseFormula("H2O");
  return formulas;
}

TEST(FeatureSearch, CompositionsOfOneFormulaShareTheirSignal) {
  // Hex5HexNAc4NeuAc1, or Hex4HexNAc4dHex1NeuGc1.
  const ElutingIon ion{"C73H121N5O54", "[M-2H]2-", 6.0, 0.1, 1e6};
  const FeatureRequest request = RequestOf(SialicForm(), SialicFormulas(), "[M-H]-,[M-2H]2-");
  const RunFeatures found = Found(request, ElutingRun(Spectra, Step, {ion}));
  // The first in the form's order first: more Hex.
  ASSERT_THAT(
      Described(found, request),
      ElementsAre(
          "Hex4HexNAc4dHex1NeuGc1H2O1 [M-2H]2- apex 6.0000 from 5.5000 to 6.5000, 21 scans, k0 "
          "#2 same 1",
          "Hex5HexNAc4NeuAc1H2O1 [M-2H]2- apex 6.0000 from 5.5000 to 6.5000, 21 scans, k0 #1 "
          "same 1"));
  // The list is not in order of rank: the feature at index 0 is the one marked #2, hence the
  // names.
  const Feature& second = found.Features[0];
  const Feature& first = found.Features[1];
  // Compared exactly, not within a tolerance: both compositions are read from one signal, so their
  // measured numbers must be identical and nothing but the composition and rank differs.
  EXPECT_EQ(first.Area, second.Area);
  EXPECT_EQ(first.IsotopeScore, second.IsotopeScore);
  EXPECT_EQ(first.Signal, second.Signal);
}

TEST(FeatureSearch, ALostMonoisotopicPeakIsAnIsotopeError) {
  ElutingIon ion{A2G2S2, "[M-2H]2-", 10.0, 0.15, 2e6};
  // PickedEnvelope then starts at index 1, so the lightest peak in the run is the M+1. Read as a
  // monoisotopic peak it would be about one neutron mass too heavy for this composition.
  ion.DroppedIsotopes = 1;
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-", 1);
  const RunFeatures found = Found(request, ElutingRun(Spectra, Step, {ion}));
  EXPECT_THAT(Likely(found, request),
              ElementsAre("Hex5HexNAc4NeuAc2H2O1 [M-2H]2- apex 10.0000 from 9.2000 to 10.8000, "
                          "33 scans, k1 #1"));
  // Its M+1 stands for the monoisotopic peak one 13C spacing below: the
  // envelope's M+1 lies 0.03 mDa short of that (its 15N and 2H).
  EXPECT_NEAR(found.Features.back().ErrorPpm, 0, 0.1);
  // Without isotope errors, no feature of it.
  const FeatureRequest strict = GlycanRequest("[M-H]-,[M-2H]2-", 0);
  // Each also holds for an empty list, so the search may find nothing at all or features of other
  // compositions, but none with the counts found above.
  EXPECT_THAT(Found(strict, ElutingRun(Spectra, Step, {ion})).Features,
              ::testing::Each(
                  ::testing::Field(&Feature::Counts, ::testing::Ne(found.Features.back().Counts))));
}

// Six glycans over the run.
std::vector<ElutingIon> SixGlycans(double offsetPpm) {
  // The apexes lie two minutes apart with sigmas of at most 0.12, so no two elutions overlap. Both
  // charges occur, and the heights range from 3e5 to 2e6.
  std::vector<ElutingIon> ions = {
      {A2G2S2, "[M-2H]2-", 3.0, 0.1, 2e6}, {A2G2, "[M-H]-", 5.0, 0.1, 1e6},
      {M5, "[M-H]-", 7.0, 0.12, 5e5},      {A2G2F, "[M-2H]2-", 9.0, 0.1, 8e5},
      {A1G1S1, "[M-H]-", 11.0, 0.08, 3e5}, {M9, "[M-2H]2-", 13.0, 0.1, 6e5}};
  // One shift for all ions, as a miscalibrated instrument would give, so the error to be estimated
  // is known in advance.
  for (ElutingIon& ion : ions) ion.OffsetPpm = offsetPpm;
  return ions;
}

// In the order of SixGlycans, without isotope errors. The spans follow from height and sigma: the
// ion at 11.0 minutes, 3e5 high with sigma 0.08, stays above an intensity of 1 for 5.02 sigmas or
// 0.40 minutes, which is 8 spectra each side and 17 scans in all. A change to a height, a sigma or
// PickedIntensity changes these texts.
const std::vector<std::string> SixGlycansFound = {
    "Hex5HexNAc4NeuAc2H2O1 [M-2H]2- apex 3.0000 from 2.5000 to 3.5000, 21 scans, k0 #1",
    "Hex5HexNAc4H2O1 [M-H]- apex 5.0000 from 4.5000 to 5.5000, 21 scans, k0 #1",
    "Hex5HexNAc2H2O1 [M-H]- apex 7.0000 from 6.4000 to 7.6000, 25 scans, k0 #1",
    "Hex5HexNAc4dHex1H2O1 [M-2H]2- apex 9.0000 from 8.5000 to 9.5000, 21 scans, k0 #1",
    "Hex4HexNAc3NeuAc1H2O1 [M-H]- apex 11.0000 from 10.6000 to 11.4000, 17 scans, k0 #1",
    "Hex9HexNAc2H2O1 [M-2H]2- apex 13.0000 from 12.5000 to 13.5000, 21 scans, k0 #1"};

TEST(FeatureSearch, TheRunsMassErrorIsEstimatedAndTakenOff) {
  // 3 ppm lies within the 10 ppm tolerance, so the glycans are found before any correction.
  const RunSpectra run = ElutingRun(Spectra, Step, SixGlycans(3.0));
  FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-");
  const RunFeatures found = Found(request, run);
  EXPECT_THAT(Likely(found, request), ::testing::ElementsAreArray(SixGlycansFound));
  ASSERT_TRUE(found.MassError);
  EXPECT_NEAR(found.MassError->Ppm, 3.0, 1e-6);
  // All six glycans take part in the estimate.
  EXPECT_EQ(found.MassError->Features, 6u);

  // The estimate goes back in as the offset for a second search of the same run, which must find
  // the same glycans with their errors gone.
  request.MassOffsetPpm = found.MassError->Ppm;
  const RunFeatures recalibrated = Found(request, run);
  EXPECT_THAT(Likely(recalibrated, request), ::testing::ElementsAreArray(SixGlycansFound));
  for (const Feature& feature : recalibrated.Features) {
    // Less likely features may be chance matches, whose error says nothing about the run.
    if (feature.IsotopeScore >= 0.5) {
      EXPECT_NEAR(feature.ErrorPpm, 0, 1e-6);
    }
  }
  ASSERT_TRUE(recalibrated.MassError);
  // What is left after the offset is taken off, so it comes out as 0 and not as 3 again.
  EXPECT_NEAR(recalibrated.MassError->Ppm, 0, 1e-6);
}

TEST(FeatureSearch, TooFewConfidentFeaturesGiveNoMassError) {
  std::vector<ElutingIon> ions = SixGlycans(3.0);
  // One ion fewer than an estimate needs. This works while the constant is at most 7; beyond that,
  // resize would add default ions with empty formulas.
  ions.resize(MassErrorFeatures - 1);
  const RunFeatures found =
      Found(GlycanRequest("[M-H]-,[M-2H]2-"), ElutingRun(Spectra, Step, ions));
  EXPECT_FALSE(found.MassError);
}

// Noise peaks, the same in every run: none of them a feature that scores
// as likely.
std::vector<std::vector<Peak>> NoiseSpectra(std::size_t spectra, std::size_t peaks) {
  // A fixed seed keeps the noise the same from run to run. The standard fixes the generator's
  // numbers but not how the distributions use them, so another standard library may give other
  // peaks.
  std::mt19937_64 random(31);
  std::uniform_real_distribution<double> mz(400, 2500);
  std::uniform_real_distribution<double> intensity(1e3, 1e5);
  std::vector<std::vector<Peak>> noise(spectra);
  for (std::vector<Peak>& spectrum : noise) {
    // Values in braces are evaluated from left to right, so the m/z is drawn before the intensity.
    for (std::size_t i = 0; i < peaks; ++i) spectrum.push_back({mz(random), intensity(random)});
  }
  return noise;
}

// Takes the run by value and returns the changed copy. The noise needs at least as many spectra as
// the run, since both are read by the same index.
RunSpectra WithNoise(RunSpectra run, const std::vector<std::vector<Peak>>& noise) {
  for (std::size_t s = 0; s < run.Spectra.size(); ++s) {
    std::vector<Peak>& peaks = run.Spectra[s].Peaks;
    peaks.insert(peaks.end(), noise[s].begin(), noise[s].end());
    // The noise was appended at the end, so the peaks have to be brought back into order of m/z.
    SortByMz(peaks);
  }
  return run;
}

TEST(FeatureSearch, NoiseMakesNoLikelyFeature) {
  const RunSpectra run =
      WithNoise(ElutingRun(Spectra, Step, SixGlycans(0)), NoiseSpectra(Spectra, 300));
  // Allowing an isotope error gives the noise more ways to match a composition, which makes this
  // the harder setting.
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-", 1);
  const RunFeatures found = Found(request, run);
  EXPECT_THAT(Likely(found, request), ::testing::ElementsAreArray(SixGlycansFound));
}

// Every number of a feature, as exactly as it is held.
std::string Exactly(const Feature& feature) {
  // Without a precision, to_chars writes the shortest text that reads back as the same double, so
  // two texts are equal only if the numbers are. 32 characters are enough for that form.
  std::string text;
  const auto add = [&](double value) {
    char number[32];
    text.append(number, std::to_chars(number, number + sizeof number, value).ptr);
    text += ' ';
  };
  for (const std::int16_t count : feature.Counts) add(count);
  for (const FeatureIon& ion : feature.Ions) {
    add(static_cast<double>(ion.IonPosition));
    for (const double value : ion.Trace) add(value);
  }
  add(static_cast<double>(feature.FirstSpectrum));
  add(static_cast<double>(feature.LastSpectrum));
  add(feature.Area);
  add(feature.Height);
  add(feature.IsotopeScore);
  add(feature.ErrorPpm);
  add(feature.Rank);
  add(feature.SameFormula);
  add(static_cast<double>(feature.Signal));
  for (const double value : feature.ObservedEnvelope) add(value);
  return text;
}

TEST(FeatureSearch, EveryNumberOfThreadsFindsTheSameFeatures) {
  const RunSpectra run =
      WithNoise(ElutingRun(Spectra, Step, SixGlycans(2.0)), NoiseSpectra(Spectra, 300));
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-", 1);
  const RunFeatures one = Found(request, run, 1);
  // More threads than the search may need, so that the work is split and its parts have to be put
  // together again.
  const RunFeatures eight = Found(request, run, 8);
  // Stops here if the numbers differ, as the loop below reads both lists by one index. It compares
  // them place by place, so the order of the features has to agree as well.
  ASSERT_EQ(one.Features.size(), eight.Features.size());
  for (std::size_t i = 0; i < one.Features.size(); ++i) {
    EXPECT_EQ(Exactly(one.Features[i]), Exactly(eight.Features[i]));
  }
  ASSERT_TRUE(one.MassError && eight.MassError);
  // Compared exactly: an estimate that depended on the order in which threads finish could differ
  // in its last digits.
  EXPECT_EQ(one.MassError->Ppm, eight.MassError->Ppm);
}

class StoppingProgress : public SilentProgress {
 public:
  // Asks for a stop from the first time it is consulted, so the search never gets to run
  // undisturbed.
  bool StopRequested() override { return true; }
};

TEST(FeatureSearch, StopsWhenAsked) {
  const RunSpectra run = ElutingRun(Spectra, Step, SixGlycans(0));
  for (const unsigned threads : {1u, 4u}) {
    StoppingProgress progress;
    // A stopped search gives no result at all rather than the features found so far, on one thread
    // as on several.
    EXPECT_FALSE(FindFeatures(GlycanRequest("[M-H]-"), run, progress, {threads}));
  }
}

TEST(FeatureSearch, OneSpectrumHoldsFeaturesWithoutTimes) {
  // The single spectrum lies at 0 minutes, where both ions have their apex, so both are held at
  // full height.
  RunSpectra run =
      ElutingRun(1, Step, {{A2G2S2, "[M-H]-", 0, 0.1, 1e5}, {A2G2S2, "[M-2H]2-", 0, 0.1, 4e5}});
  // ElutingRun gives each spectrum a time; taking it away leaves a spectrum such as one read
  // without a retention time.
  run.Spectra.front().RetentionMinutes.reset();
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-");
  const RunFeatures found = Found(request, run);
  EXPECT_THAT(
      Likely(found, request),
      ElementsAre("Hex5HexNAc4NeuAc2H2O1 [M-H]- [M-2H]2- apex - from - to -, 1 scans, k0 #1"));
  double total = 0;
  for (const Peak& peak : run.Spectra.front().Peaks) total += peak.Intensity;
  // The run holds nothing but the peaks of these two ions, and both belong to one feature, so its
  // height is the sum of all peaks. Without times there is nothing to integrate over, and the area
  // is that same sum.
  EXPECT_DOUBLE_EQ(found.Features.back().Height, total);
  EXPECT_DOUBLE_EQ(found.Features.back().Area, total);
}

TEST(FeatureSearch, AFeatureMeasuredWhereItWasFound) {
  const RunSpectra run = ElutingRun(Spectra, Step, SixGlycans(0));
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-");
  const RunFeatures found = Found(request, run);
  // Picks the glycan that elutes at 5.0 minutes. A feature without an apex counts as 0 here and
  // cannot match; the small slack covers the rounding of 100 * 0.05.
  const auto at = std::find_if(
      found.Features.begin(), found.Features.end(),
      [](const Feature& feature) { return std::fabs(feature.RtApex.value_or(0) - 5.0) < 1e-9; });
  ASSERT_NE(at, found.Features.end());
  // Refers into found, which has to outlive it.
  const Feature& wanted = *at;
  const std::optional<Feature> measured =
      MeasureFeature(request, run, wanted, wanted.RtStart, wanted.RtEnd);
  ASSERT_TRUE(measured);
  // Measuring over the feature's own span must repeat the search's numbers exactly, since both
  // read the same spectra.
  EXPECT_EQ(measured->Area, wanted.Area);
  EXPECT_EQ(measured->Height, wanted.Height);
  EXPECT_EQ(measured->IsotopeScore, wanted.IsotopeScore);
  EXPECT_EQ(measured->RtApex, wanted.RtApex);
  // Where it does not elute, nothing.
  EXPECT_FALSE(MeasureFeature(request, run, wanted, 16.0, 17.0));
}

TEST(FeatureSearch, AFeatureMeasuredWithoutItsMonoisotopicPeakHasTheErrorOfItsNextOne) {
  // Found in one run, measured in another that lost its monoisotopic peak,
  // 4 ppm off: the error is that of its M+1, not none.
  ElutingIon ion{A2G2S2, "[M-2H]2-", 10.0, 0.15, 2e6};
  const FeatureRequest request = GlycanRequest("[M-H]-,[M-2H]2-");
  const RunFeatures found = Found(request, ElutingRun(Spectra, Step, {ion}));
  ASSERT_FALSE(found.Features.empty());
  const Feature& wanted = found.Features.back();
  // The starting point has to be a feature read from its monoisotopic peak, or the second run
  // would not be testing the loss of it.
  ASSERT_EQ(wanted.IsotopeError, 0);
  // Changed only after the first run was made, so that run stays unshifted and complete. The
  // second differs from it in mass error and first isotope, not in elution, which is why the same
  // time window still fits.
  ion.OffsetPpm = 4;
  ion.DroppedIsotopes = 1;
  const std::optional<Feature> measured = MeasureFeature(request, ElutingRun(Spectra, Step, {ion}),
                                                         wanted, wanted.RtStart, wanted.RtEnd);
  ASSERT_TRUE(measured);
  EXPECT_NEAR(measured->ErrorPpm, 4, 0.1);
}

}  // namespace
}  // namespace kestrin
