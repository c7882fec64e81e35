#include "support/SyntheticRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/ElementMasses.h"

namespace kestrin::testing {
namespace {

// Counts of FreeNGlycanGroups: Hex, HexNAc, dHex, NeuAc, NeuGc, H2O.
const std::vector<int> G2{5, 4, 0, 0, 0, 1};               // C62H104N4O46
const std::vector<int> G2S1{5, 4, 0, 1, 0, 1};             // C73H121N5O54
const std::vector<int> Tetrasialylated{7, 6, 1, 4, 0, 1};  // C121H197N10O88, about 3.9 kDa

SyntheticIon Ion(const char* text, double share) { return {ParseIonType(text), share}; }

// A quiet run: no noise, jitter, distortion or mass error, a low floor,
// fine scans: what the model alone puts into the spectra.
SyntheticRunDesign QuietDesign() {
  SyntheticRunDesign design;
  design.Groups = FreeNGlycanGroups();
  design.StartMinutes = 0;
  design.EndMinutes = 10;
  design.ScanIntervalMinutes = 0.01;
  design.IntensityJitter = 0;
  design.EnvelopeDistortion = 0;
  design.MassScatterPpm = 0;
  design.DetectionFloor = 1e-3;
  return design;
}

struct MzRange {
  double Low, High;
};

// The intensities of the spectrum's peaks within the ranges, [Low, High)
// each, summed.
double SummedWithin(const SyntheticSpectrum& spectrum, const std::vector<MzRange>& ranges) {
  double sum = 0;
  for (const Peak& peak : spectrum.Peaks) {
    for (const MzRange& range : ranges) {
      if (peak.Mz >= range.Low && peak.Mz < range.High) sum += peak.Intensity;
    }
  }
  return sum;
}

double SummedBetween(const SyntheticSpectrum& spectrum, double low, double high) {
  return SummedWithin(spectrum, {{low, high}});
}

// The trapezoid integral over minutes of what SummedWithin gives in each
// spectrum, from the first spectrum where it is above 0 to the last.
double IntegralWithin(const SyntheticRun& run, const std::vector<MzRange>& ranges) {
  std::vector<double> sums;
  for (const SyntheticSpectrum& spectrum : run.Spectra)
    sums.push_back(SummedWithin(spectrum, ranges));
  std::size_t first = 0, last = sums.size() - 1;
  while (first < last && sums[first] == 0) ++first;
  while (last > first && sums[last] == 0) --last;
  double area = 0;
  for (std::size_t j = first; j < last; ++j) {
    area += (run.Spectra[j + 1].RetentionMinutes - run.Spectra[j].RetentionMinutes) *
            (sums[j] + sums[j + 1]) / 2;
  }
  return area;
}

// [M-H]- of a neutral formula, from element masses alone.
double DeprotonatedMz(const char* formula, int charge) {
  return (FormulaMass(formula) - charge * (FormulaMass("H") - ElectronMass)) / charge;
}

TEST(SyntheticRunTest, AreasAreTheIntegralsOfTheWrittenSpectraAndWhatTheDesignAsked) {
  // Two species far apart in m/z, one at two charge states and tailing;
  // noise and jitter on, so the truth must measure what was written.
  SyntheticRunDesign design = QuietDesign();
  design.IntensityJitter = 0.05;
  design.EnvelopeDistortion = 0.03;
  design.DetectionFloor = 20;
  design.Species = {
      {G2, {Ion("[M-H]-", 0.7), Ion("[M-2H]2-", 0.3)}, {3, 0.08, 1.8}, 2e6},
      {G2S1, {Ion("[M-H]-", 1)}, {6, 0.1, 1}, 5e5},
  };
  const SyntheticRun run = MakeSyntheticRun(design);
  ASSERT_EQ(run.Truth.size(), 2u);
  // [M-2H]2- of G2 near 819, [M-H]- near 1639, G2S1's near 1930.
  const double g2 = IntegralWithin(run, {{800, 830}, {1630, 1660}});
  const double g2s1 = IntegralWithin(run, {{1920, 1950}});
  EXPECT_NEAR(run.Truth[0].Area, g2, g2 * 1e-12);
  EXPECT_NEAR(run.Truth[1].Area, g2s1, g2s1 * 1e-12);
  // Jitter of 5 % over hundreds of peaks averages out; the distortion of
  // 3 % of each isotope stays, and the floor takes the tails' faintest
  // peaks.
  EXPECT_NEAR(run.Truth[0].Area, 2e6, 2e6 * 0.05);
  EXPECT_NEAR(run.Truth[1].Area, 5e5, 5e5 * 0.05);
  EXPECT_NEAR(run.Truth[0].RelativeAbundance, g2 / (g2 + g2s1) * 100, 1e-9);
  EXPECT_NEAR(run.Truth[0].RelativeAbundance + run.Truth[1].RelativeAbundance, 100, 1e-9);
  // The ions' shares.
  EXPECT_NEAR(IntegralWithin(run, {{800, 830}}) / g2, 0.3, 0.02);
}

TEST(SyntheticRunTest, ElutionRisesToItsApexAndTailsAfterIt) {
  SyntheticRunDesign design = QuietDesign();
  design.Species = {{G2, {Ion("[M-H]-", 1)}, {4, 0.1, 2}, 1e6}};
  const SyntheticRun run = MakeSyntheticRun(design);
  std::vector<double> sums;
  for (const SyntheticSpectrum& spectrum : run.Spectra)
    sums.push_back(SummedBetween(spectrum, 0, 1e9));
  const std::size_t apex =
      static_cast<std::size_t>(std::max_element(sums.begin(), sums.end()) - sums.begin());
  EXPECT_DOUBLE_EQ(run.Spectra[apex].RetentionMinutes, 4);
  EXPECT_DOUBLE_EQ(run.Truth[0].ApexMinutes, 4);
  EXPECT_DOUBLE_EQ(run.Truth[0].Height, sums[apex]);
  // One standard deviation before the apex, and two after it (the
  // tailing of 2), the profile is exp(-1/2) of its height.
  EXPECT_NEAR(sums[apex - 10] / sums[apex], std::exp(-0.5), 1e-6);
  EXPECT_NEAR(sums[apex + 20] / sums[apex], std::exp(-0.5), 1e-6);
  // The integral of the profile is the area asked for.
  EXPECT_NEAR(run.Truth[0].Area, 1e6, 1e6 * 1e-6);
  // It starts and ends with the first and last spectra holding a peak.
  const auto held = [&](std::size_t j) { return sums[j] > 0; };
  std::size_t first = 0, last = sums.size() - 1;
  while (!held(first)) ++first;
  while (!held(last)) --last;
  EXPECT_LT(run.Spectra[first].RetentionMinutes, 3.5);
  EXPECT_GT(run.Spectra[last].RetentionMinutes, 5);
  EXPECT_EQ(*run.Truth[0].StartMinutes, run.Spectra[first].RetentionMinutes);
  EXPECT_EQ(*run.Truth[0].EndMinutes, run.Spectra[last].RetentionMinutes);
  EXPECT_EQ(run.Truth[0].Scans, last - first + 1);
}

TEST(SyntheticRunTest, MassesAreOffByTheRunsOffsetAndScatterAboutIt) {
  SyntheticRunDesign design = QuietDesign();
  design.MassOffsetPpm = 3;
  design.MassScatterPpm = 1;
  design.Species = {{G2, {Ion("[M-H]-", 1)}, {2, 0.1, 1}, 1e6}};
  const SyntheticRun run = MakeSyntheticRun(design);
  const double theoretical = DeprotonatedMz("C62H104N4O46", 1);
  double weighted = 0, weights = 0, spread = 0;
  std::size_t count = 0;
  for (const SyntheticSpectrum& spectrum : run.Spectra) {
    for (const Peak& peak : spectrum.Peaks) {
      const double ppm = (peak.Mz - theoretical) / theoretical * 1e6;
      if (std::abs(ppm) > 20) continue;
      weighted += peak.Intensity * ppm;
      weights += peak.Intensity;
      spread += (ppm - 3) * (ppm - 3);
      ++count;
    }
  }
  ASSERT_GT(count, 100u);
  EXPECT_NEAR(weighted / weights, 3, 0.2);
  EXPECT_NEAR(std::sqrt(spread / static_cast<double>(count)), 1, 0.15);
}

TEST(SyntheticRunTest, AFaintLargeGlycanLosesItsMonoisotopicPeakBelowTheFloor) {
  // Its M+1 and M+2 are each taller than its M: at a height where M sits
  // below the floor, they do not.
  SyntheticRunDesign design = QuietDesign();
  design.DetectionFloor = 400;
  design.Species = {{Tetrasialylated, {Ion("[M-3H]3-", 1)}, {5, 0.1, 1}, 1e4}};
  const SyntheticRun run = MakeSyntheticRun(design);
  const double monoisotopic = DeprotonatedMz("C121H197N10O88", 3);
  std::size_t monoisotopicPeaks = 0, otherPeaks = 0;
  for (const SyntheticSpectrum& spectrum : run.Spectra) {
    for (const Peak& peak : spectrum.Peaks) {
      EXPECT_GE(peak.Intensity, 400);
      if (std::abs(peak.Mz - monoisotopic) < 0.01)
        ++monoisotopicPeaks;
      else
        ++otherPeaks;
    }
  }
  EXPECT_EQ(monoisotopicPeaks, 0u);
  EXPECT_GT(otherPeaks, 0u);
  EXPECT_GT(run.Truth[0].Area, 0);
}

TEST(SyntheticRunTest, SpectraHoldNoiseAndFloatValuesInIncreasingMz) {
  SyntheticRunDesign design = QuietDesign();
  design.Noise = {40, 500, 2500, 100, 1000};
  design.IntensityJitter = 0.03;
  design.MassScatterPpm = 1;
  design.Species = {{G2, {Ion("[M-H]-", 1)}, {2, 0.1, 1}, 1e6}};
  const SyntheticRun run = MakeSyntheticRun(design);
  ASSERT_EQ(run.Spectra.size(), 1001u);
  for (std::size_t j = 0; j < run.Spectra.size(); ++j) {
    const SyntheticSpectrum& spectrum = run.Spectra[j];
    EXPECT_DOUBLE_EQ(spectrum.RetentionMinutes, 0.01 * static_cast<double>(j));
    EXPECT_GE(spectrum.Peaks.size(), 40u);
    for (std::size_t k = 0; k < spectrum.Peaks.size(); ++k) {
      const Peak& peak = spectrum.Peaks[k];
      EXPECT_EQ(peak.Mz, static_cast<double>(static_cast<float>(peak.Mz)));
      EXPECT_EQ(peak.Intensity, static_cast<double>(static_cast<float>(peak.Intensity)));
      if (k > 0) {
        EXPECT_LE(spectrum.Peaks[k - 1].Mz, peak.Mz);
      }
    }
  }
  // The noise lies where it was asked and is no species' signal.
  EXPECT_EQ(run.Spectra.front().Peaks.size(), 40u);
  for (const Peak& peak : run.Spectra.front().Peaks) {
    EXPECT_GE(peak.Mz, 500);
    EXPECT_LT(peak.Mz, 2500);
    EXPECT_GE(peak.Intensity, 100);
    EXPECT_LE(peak.Intensity, 1000);
  }
  EXPECT_EQ(MakeSyntheticRun(design).Spectra[200].Peaks, run.Spectra[200].Peaks);
  design.Seed = 2;
  EXPECT_NE(MakeSyntheticRun(design).Spectra[200].Peaks, run.Spectra[200].Peaks);
}

TEST(SyntheticRunTest, IsomersAreOneCompositionAtTwoApexes) {
  SyntheticRunDesign design = QuietDesign();
  design.Species = {{G2, {Ion("[M-H]-", 1)}, {3, 0.1, 1}, 1e6},
                    {G2, {Ion("[M-H]-", 1)}, {5, 0.1, 1}, 3e5}};
  const SyntheticRun run = MakeSyntheticRun(design);
  EXPECT_EQ(run.Truth[0].Composition, "Hex5HexNAc4H2O1");
  EXPECT_EQ(run.Truth[1].Composition, "Hex5HexNAc4H2O1");
  EXPECT_EQ(run.Truth[0].Formula, run.Truth[1].Formula);
  EXPECT_LT(*run.Truth[0].EndMinutes, *run.Truth[1].StartMinutes);
  EXPECT_NEAR(run.Truth[0].RelativeAbundance, 100 / 1.3, 1e-3);
}

TEST(SyntheticRunTest, SameFormulaCompositionsAreNamed) {
  const std::vector<SyntheticGroup> groups = FreeNGlycanGroups();
  struct Case {
    std::vector<int> Counts;
    std::vector<std::vector<int>> SameFormula;
  };
  // Hex + NeuAc is dHex + NeuGc, C17H27NO13; a composition with neither
  // pair has no twin; Hex2NeuAc2 has one with one pair swapped and one
  // with both (NeuGc at most 2).
  for (const Case& one : std::vector<Case>{
           {G2, {}},
           {G2S1, {{4, 4, 1, 0, 1, 1}}},
           {{7, 4, 0, 2, 0, 1}, {{6, 4, 1, 1, 1, 1}, {5, 4, 2, 0, 2, 1}}},
       }) {
    SyntheticRunDesign design = QuietDesign();
    design.EndMinutes = 0;
    design.Species = {{one.Counts, {Ion("[M-H]-", 1)}, {0, 0.1, 1}, 1}};
    EXPECT_EQ(MakeSyntheticRun(design).Truth[0].SameFormula, one.SameFormula)
        << CompositionText(groups, one.Counts);
  }
}

TEST(SyntheticRunTest, DesignsItCannotMakeAreRefused) {
  SyntheticRunDesign design = QuietDesign();
  const SyntheticSpecies fine{G2, {Ion("[M-H]-", 1)}, {2, 0.1, 1}, 1e6};
  struct Case {
    const char* Name;
    SyntheticSpecies Species;
    double Interval;
  };
  for (const Case& one : std::vector<Case>{
           {"counts of too few groups", {{5, 4}, fine.Ions, fine.Elution, 1e6}, 0.01},
           {"no ion", {G2, {}, fine.Elution, 1e6}, 0.01},
           {"no width", {G2, fine.Ions, {2, 0, 1}, 1e6}, 0.01},
           {"a tailing below 1", {G2, fine.Ions, {2, 0.1, 0.5}, 1e6}, 0.01},
           {"no interval", fine, 0},
       }) {
    design.Species = {one.Species};
    design.ScanIntervalMinutes = one.Interval;
    EXPECT_THROW(MakeSyntheticRun(design), std::invalid_argument) << one.Name;
  }
}

SyntheticStudyDesign TwoGroupStudy() {
  SyntheticStudyDesign study;
  study.Run = QuietDesign();
  study.Groups = {{"control", 3}, {"case", 2}};
  study.Species = {
      {{G2, {Ion("[M-H]-", 1)}, {3, 0.1, 1}, 1e6}, {1, 2}, {}},
      // Absent from the cases, faint in the second control.
      {{G2S1, {Ion("[M-H]-", 1)}, {6, 0.1, 1}, 4e5}, {1, 0}, {1, 0.1, 1, 1, 1}},
  };
  study.BiologicalVariation = 0;
  study.MaxShiftMinutes = 0.3;
  study.MaxStretch = 0.03;
  return study;
}

TEST(SyntheticStudyTest, SamplesCarryTheirGroupsFoldsAndDrifts) {
  const std::vector<SyntheticSample> samples = MakeSyntheticStudy(TwoGroupStudy());
  ASSERT_EQ(samples.size(), 5u);
  const std::vector<std::string> names{"control1", "control2", "control3", "case1", "case2"};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const SyntheticSample& sample = samples[i];
    EXPECT_EQ(sample.Name, names[i]);
    EXPECT_EQ(sample.Group, i < 3 ? "control" : "case");
    EXPECT_LE(std::abs(sample.Drift.ShiftMinutes), 0.3);
    EXPECT_LE(std::abs(sample.Drift.Stretch - 1), 0.03);
    EXPECT_EQ(sample.Species,
              (i < 3 ? std::vector<std::size_t>{0, 1} : std::vector<std::size_t>{0}));
    const SyntheticRun run = MakeSyntheticRun(sample.Design);
    EXPECT_NEAR(run.Truth[0].ApexMinutes, sample.Drift.ShiftMinutes + sample.Drift.Stretch * 3,
                1e-12);
    EXPECT_NEAR(run.Truth[0].Area, i < 3 ? 1e6 : 2e6, 2e6 * 1e-5);
    if (i < 3) {
      EXPECT_NEAR(run.Truth[1].Area, i == 1 ? 4e4 : 4e5, 4e5 * 1e-5);
    }
  }
  EXPECT_NE(samples[0].Drift.ShiftMinutes, samples[1].Drift.ShiftMinutes);
  EXPECT_NE(samples[0].Design.Seed, samples[1].Design.Seed);
}

TEST(SyntheticStudyTest, BiologicalVariationIsLogNormalAboutTheFold) {
  SyntheticStudyDesign study = TwoGroupStudy();
  study.Groups = {{"control", 400}, {"case", 0}};
  study.Species.resize(1);
  study.Species[0].GroupFolds = {1, 1};
  study.BiologicalVariation = 0.2;
  double sum = 0, squares = 0;
  for (const SyntheticSample& sample : MakeSyntheticStudy(study)) {
    const double ratio = sample.Design.Species[0].Area / 1e6;
    EXPECT_GT(ratio, 0);
    sum += ratio;
    squares += ratio * ratio;
  }
  const double mean = sum / 400;
  EXPECT_NEAR(mean, 1, 0.04);
  EXPECT_NEAR(std::sqrt(squares / 400 - mean * mean), 0.2, 0.03);
}

TEST(SyntheticStudyTest, FoldsOrFactorsThatDoNotMatchAreRefused) {
  SyntheticStudyDesign study = TwoGroupStudy();
  study.Species[0].GroupFolds = {1};
  EXPECT_THROW(MakeSyntheticStudy(study), std::invalid_argument);
  study = TwoGroupStudy();
  study.Species[1].SampleFactors = {1, 1};
  EXPECT_THROW(MakeSyntheticStudy(study), std::invalid_argument);
}

}  // namespace
}  // namespace kestrin::testing
