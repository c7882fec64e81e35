/*
 * Builds the fixed inputs for generated runs and studies. A shared base gives the example run and
 * both studies their errors and jitter; the benchmark then replaces its times, noise and floor.
 * The example run and the example study also share one list of glycans, while the benchmark draws
 * its own from a seeded generator. Fixed seeds keep each design the same from call to call.
 */
#include "support/SyntheticDesigns.h"

#include <cmath>
#include <set>

#include "support/SyntheticRandom.h"

namespace kestrin::testing {
namespace {

// The share is the part of the species carried by this ion; the shares listed for each glycan here
// add up to 1.
SyntheticIon Ion(const char* text, double share) { return {ParseIonType(text), share}; }

// Counts of FreeNGlycanGroups: Hex, HexNAc, dHex, NeuAc, NeuGc, H2O.
SyntheticSpecies Glycan(int hex, int hexNAc, int dHex, int neuAc, std::vector<SyntheticIon> ions,
                        ElutionProfile elution, double area) {
  // NeuGc is fixed at 0 and the water at 1, so callers give only the four counts that vary.
  return {{hex, hexNAc, dHex, neuAc, 0, 1}, std::move(ions), elution, area};
}

// The glycans the example run and study share, in apex order.
std::vector<SyntheticSpecies> ExampleGlycans() {
  return {
      Glycan(5, 2, 0, 0, {Ion("[M-H]-", 0.8), Ion("[M-2H]2-", 0.2)}, {1.2, 0.05, 1.3}, 2.0e4),
      Glycan(3, 4, 1, 0, {Ion("[M-H]-", 0.6), Ion("[M-2H]2-", 0.4)}, {1.8, 0.05, 1.5}, 3.5e4),
      // The G1F isomers: galactose on one arm or the other.
      Glycan(4, 4, 1, 0, {Ion("[M-H]-", 0.5), Ion("[M-2H]2-", 0.5)}, {2.4, 0.05, 1.4}, 3.0e4),
      Glycan(4, 4, 1, 0, {Ion("[M-H]-", 0.5), Ion("[M-2H]2-", 0.5)}, {2.75, 0.05, 1.4}, 1.2e4),
      Glycan(5, 4, 1, 0, {Ion("[M-H]-", 0.4), Ion("[M-2H]2-", 0.6)}, {3.1, 0.06, 1.5}, 4.0e4),
      Glycan(5, 4, 0, 1, {Ion("[M-H]-", 0.3), Ion("[M-2H]2-", 0.7)}, {3.6, 0.06, 1.5}, 2.5e4),
      Glycan(5, 4, 1, 2, {Ion("[M-2H]2-", 0.7), Ion("[M-3H]3-", 0.3)}, {4.2, 0.06, 1.6}, 3.0e4),
      // So faint that its monoisotopic peak lies mostly below the floor.
      Glycan(7, 6, 1, 4, {Ion("[M-3H]3-", 1)}, {4.8, 0.1, 1.4}, 180),
  };
}

// Leaves species and seed unset: a run design adds its own, and a study keeps them beside its Run.
SyntheticRunDesign ExampleRunBase() {
  SyntheticRunDesign design;
  design.Groups = FreeNGlycanGroups();
  design.StartMinutes = 0;
  design.EndMinutes = 6;
  design.ScanIntervalMinutes = 1.0 / 60;
  design.Noise = {40, 500, 2500, 100, 1500};
  design.IntensityJitter = 0.04;
  design.EnvelopeDistortion = 0.02;
  design.DetectionFloor = 100;
  design.MassOffsetPpm = 3;
  design.MassScatterPpm = 1;
  return design;
}

}  // namespace

SyntheticRunDesign ExampleRunDesign() {
  SyntheticRunDesign design = ExampleRunBase();
  design.Species = ExampleGlycans();
  design.Seed = 20261218;
  return design;
}

SyntheticStudyDesign ExampleStudyDesign(int samplesPerGroup) {
  SyntheticStudyDesign study;
  study.Run = ExampleRunBase();
  study.Groups = {{"control", samplesPerGroup}, {"case", samplesPerGroup}};
  // The folds are one factor per group, controls first; the empty last list gives no factors for
  // single samples.
  for (SyntheticSpecies& glycan : ExampleGlycans()) study.Species.push_back({glycan, {1, 1}, {}});
  // These indexes rely on the order of ExampleGlycans: 1 is the glycan with counts 3, 4, 1, 0 and
  // 5 the one with 5, 4, 0, 1.
  study.Species[1].GroupFolds = {1, 0.5};  // G0F
  study.Species[5].GroupFolds = {1, 2};    // G2S1
  study.Species.push_back(
      {Glycan(6, 5, 0, 3, {Ion("[M-2H]2-", 0.4), Ion("[M-3H]3-", 0.6)}, {4.5, 0.06, 1.5}, 1.5e4),
       {0, 1},
       {}});
  // One factor per sample, all controls before all cases. With 3 per group there are 6 entries,
  // and the second of each group are entries 1 and 4.
  std::vector<double> faint(2 * static_cast<std::size_t>(samplesPerGroup), 1);
  // With one sample per group there is no second sample: entry 1 would be the case and entry 2
  // would lie past the end.
  if (samplesPerGroup >= 2) {
    faint[1] = 0.1;
    faint[static_cast<std::size_t>(samplesPerGroup) + 1] = 0.1;
  }
  study.Species.push_back(
      {Glycan(4, 4, 0, 0, {Ion("[M-H]-", 0.6), Ion("[M-2H]2-", 0.4)}, {2.1, 0.05, 1.4}, 4.0e3),
       {1, 1},
       faint});
  study.BiologicalVariation = 0.1;
  study.MaxShiftMinutes = 0.15;
  study.MaxStretch = 0.02;
  study.Seed = 20261219;
  return study;
}

SyntheticStudyDesign BenchmarkStudyDesign(int samplesPerGroup) {
  SyntheticStudyDesign study;
  // The example's errors and jitter over the benchmark's times and noise.
  study.Run = ExampleRunBase();
  // From 0 to 19.99 in steps of 0.01 makes 2,000 spectra with both ends counted.
  study.Run.EndMinutes = 19.99;
  study.Run.ScanIntervalMinutes = 0.01;
  study.Run.Noise = {350, 500, 3000, 50, 500};
  study.Run.DetectionFloor = 50;
  study.Groups = {{"control", samplesPerGroup}, {"case", samplesPerGroup}};
  // Every later value depends on the draws before it, so adding, removing or reordering a draw
  // changes the species that follow. Braced lists keep their draws in written order.
  SyntheticRandom random(20261220);
  std::set<std::vector<int>> chosen;
  while (study.Species.size() < 120) {
    const int neuAc = random.Between(0, 4);
    const std::vector<int> counts{
        random.Between(3, 9), random.Between(2, 6), random.Between(0, 2), neuAc, 0, 1};
    // A repeated composition is dropped and drawn again, so the loop runs until 120 differ. The
    // ranges allow 7 * 5 * 3 * 5 = 525 of them, enough for it to finish.
    if (!chosen.insert(counts).second) continue;
    std::vector<SyntheticIon> ions =
        neuAc >= 2 ? std::vector<SyntheticIon>{Ion("[M-2H]2-", 0.6), Ion("[M-3H]3-", 0.4)}
                   : std::vector<SyntheticIon>{Ion("[M-H]-", 0.6), Ion("[M-2H]2-", 0.4)};
    const ElutionProfile elution{random.Uniform(0.5, 19.5), random.Uniform(0.05, 0.15),
                                 random.Uniform(1, 1.8)};
    // Drawing the exponent spreads the areas evenly over the orders of magnitude, from 1,000 to
    // 100,000.
    const double area = std::pow(10.0, random.Uniform(3, 5));
    std::vector<double> folds{1, 1};
    const std::size_t made = study.Species.size();
    // Species 0 to 3 get fold 0 in the controls and 4 to 7 in the cases. Each of the other 112 has
    // a one in four chance of a changed fold, about 28 expected.
    if (made < 4) {
      folds[0] = 0;
    } else if (made < 8) {
      folds[1] = 0;
    } else if (random.Unit() < 0.25) {
      folds[1] = random.Uniform(0.5, 2);
    }
    study.Species.push_back({{counts, std::move(ions), elution, area}, folds, {}});
  }
  study.BiologicalVariation = 0.15;
  study.MaxShiftMinutes = 0.3;
  study.MaxStretch = 0.02;
  study.Seed = 20261221;
  return study;
}

}  // namespace kestrin::testing
