// A model of LC-MS runs of glycans and of studies of many such runs, with
// their truth: what the feature search and the study are tested and
// measured on, in memory or written as mzML.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/ElementMasses.h"
#include "core/IonType.h"
#include "core/Peak.h"

namespace kestrin::testing {

// A group of the form a run's molecules are made of: its name as the form
// and the formula table give it, its formula, and the most and the least
// the form counts.
struct SyntheticGroup {
  std::string Name;
  ElementFormula Formula;
  int MaxCount = 0;
  int MinCount = 0;
};

// The groups of free N-glycans in negative mode: Hex, HexNAc, dHex,
// NeuAc, NeuGc (at most 12, 8, 4, 4 and 2) and the reducing end's H2O
// (always 1), as examples/lc-glycans.dat counts them,, with the formulas of
// examples/groupformula.txt. NeuGc makes same-formula pairs: Hex + NeuAc is dHex + NeuGc.
std::vector<SyntheticGroup> FreeNGlycanGroups();

// An ion type a species appears as, and its share of the species' signal.
struct SyntheticIon {
  IonType Ion;
  double Share = 1;  // from 0 to 1; a species' shares sum to 1
};

// How a species elutes: a Gaussian up to its apex and a wider one down
// from it, the tailing of a real column, whose apex stays where it is set.
struct ElutionProfile {
  double ApexMinutes = 0;
  double WidthMinutes = 0.1;  // the rise's standard deviation, above 0
  double Tailing = 1;         // the fall's standard deviation over the rise's, 1 or more
};

// One molecule of the run. Two species of one composition at two apexes
// are isomers.
struct SyntheticSpecies {
  std::vector<int> Counts;  // one a group, in the groups' order
  std::vector<SyntheticIon> Ions;
  ElutionProfile Elution;
  // What all its ions' isotope peaks would integrate to over the minutes,
  // before jitter and the detection floor: the truth's Area measures what
  // was written.
  double Area = 0;
};

// Peaks of nothing, in every spectrum: m/z uniform over the range,
// intensities log-uniform over theirs.
struct SyntheticNoise {
  int PeaksPerSpectrum = 0;
  double LowMz = 500;
  double HighMz = 3000;
  double LowIntensity = 100;
  double HighIntensity = 1000;
};

struct SyntheticRunDesign {
  std::vector<SyntheticGroup> Groups;
  std::vector<SyntheticSpecies> Species;
  // The spectra's times: from the start, every interval, up to the end.
  double StartMinutes = 0;
  double EndMinutes = 10;
  double ScanIntervalMinutes = 0.02;
  SyntheticNoise Noise;
  // The relative standard deviation of each peak's intensity about its
  // envelope's share: a spectrum's envelope deviates by that from its
  // prediction.
  double IntensityJitter = 0.03;
  // The relative standard deviation of a steady deviation of each isotope
  // peak of each ion of each species, the same in every spectrum: a summed
  // envelope keeps it.
  double EnvelopeDistortion = 0.02;
  // A peak below it, noise or signal, is lost: the monoisotopic peak of a
  // large faint glycan can be.
  double DetectionFloor = 50;
  // Every m/z is off by the offset plus a scatter of this standard
  // deviation, both in ppm of the m/z.
  double MassOffsetPpm = 0;
  double MassScatterPpm = 0.5;
  std::uint64_t Seed = 1;
};

// One spectrum as written: its time and its peaks in increasing m/z, each
// m/z and intensity a value a 32-bit float holds exactly.
struct SyntheticSpectrum {
  // To a millionth of a minute (FileMinutes), which a file's text keeps.
  double RetentionMinutes = 0;
  std::vector<Peak> Peaks;
};

// What a species came to in the written spectra.
struct SpeciesTruth {
  std::size_t Species = 0;  // its index in the design
  std::string Composition;  // "Hex5HexNAc4NeuAc1H2O1", as the outputs name compositions
  ElementFormula Formula;   // the neutral molecule's
  // The other compositions within the groups' counts of the same
  // formula, which MS1 cannot tell from it, ordered by their counts from
  // the first group on, more first: the order that ranks them.
  std::vector<std::vector<int>> SameFormula;
  double ApexMinutes = 0;  // its elution's
  // The first and last spectra holding any of its peaks; nothing when every
  // peak was lost.
  std::optional<double> StartMinutes;
  std::optional<double> EndMinutes;
  std::size_t Scans = 0;  // spectra holding any of its peaks
  // Its peaks' intensities summed in each spectrum and integrated over the
  // minutes from its start to its end (trapezoids), as a feature's area is
  // defined; 0 when every peak was lost.
  double Area = 0;
  double Height = 0;  // its largest summed intensity in one spectrum
  // Area over the areas of every species of the run × 100.
  double RelativeAbundance = 0;
};

struct SyntheticRun {
  std::vector<SyntheticSpectrum> Spectra;
  std::vector<SpeciesTruth> Truth;  // in the design's order of species
};

// The time rounded to a millionth of a minute, the nearest double to that
// decimal: what an mzML file's scan start time, written to 12 significant
// digits, gives back exactly for runs of up to 10^5 minutes.
double FileMinutes(double minutes);

// The run the design describes, the same for the same design on every
// machine (its random numbers are drawn by this code from a
// std::mt19937_64, whose sequence the standard fixes). Each ion's envelope
// is IsoSpec's (isotopes/EnvelopeCache.h) at the ion type's m/z. Throws
// std::invalid_argument for a design it cannot make: a species whose
// counts do not match the groups, with no ion, or of no envelope; a time
// range or interval that is not positive.
SyntheticRun MakeSyntheticRun(const SyntheticRunDesign& design);

// The composition's formula: each group's formula times its count.
ElementFormula SpeciesFormula(const std::vector<SyntheticGroup>& groups,
                              const std::vector<int>& counts);

// "Hex5HexNAc4NeuAc1": each group of a count above 0, in order, with its count.
std::string CompositionText(const std::vector<SyntheticGroup>& groups,
                            const std::vector<int>& counts);

// A run's retention times changed as a run on another day is: t becomes
// Shift + Stretch × t, monotone.
struct RetentionDrift {
  double ShiftMinutes = 0;
  double Stretch = 1;  // above 0

  double Apply(double minutes) const { return ShiftMinutes + Stretch * minutes; }
};

// A species of a study: its elution and area in a sample of no drift and
// no fold, and how much of it each group and each sample holds.
struct StudySpecies {
  SyntheticSpecies Species;
  // One a sample group: its area's factor in that group; 0 for a glycan
  // absent from the group.
  std::vector<double> GroupFolds;
  // Empty, or one a sample in sample order: a further factor, below 1 for
  // a faint glycan that a search misses in some runs.
  std::vector<double> SampleFactors;
};

struct SampleGroup {
  std::string Name;
  int Samples = 0;
};

struct SyntheticStudyDesign {
  // The runs' form, times, noise and errors; its Species and Seed are
  // replaced by each sample's.
  SyntheticRunDesign Run;
  std::vector<StudySpecies> Species;
  std::vector<SampleGroup> Groups;
  // The relative standard deviation of a species' area from sample to
  // sample of one group, log-normal.
  double BiologicalVariation = 0.1;
  // Each run's drift is drawn uniformly: a shift within ± this, a stretch
  // within 1 ± this.
  double MaxShiftMinutes = 0.2;
  double MaxStretch = 0.02;
  std::uint64_t Seed = 1;
};

// One sample of a study: its name, its group, its drift, and its run's
// design, ready for MakeSyntheticRun; the species of a fold of 0 are left
// out of the design, so Species maps the design's species to the study's.
struct SyntheticSample {
  std::string Name;  // the group's name and the sample's number in it, "control2"
  std::string Group;
  RetentionDrift Drift;
  SyntheticRunDesign Design;
  std::vector<std::size_t> Species;  // index in the study's species of each design species
};

// The samples of a study, group after group, each group's in turn. Each
// species' area in a sample is its area times its group's fold, its
// sample factor and a log-normal variation; its apex and widths drift as
// the sample's times do. Throws std::invalid_argument when a species' folds
// or factors do not match the groups or samples.
std::vector<SyntheticSample> MakeSyntheticStudy(const SyntheticStudyDesign& design);

}  // namespace kestrin::testing
