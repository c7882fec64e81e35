/*
 * Turns a design into spectra with the truth measured on them, and a study design into one run
 * design per sample. MakeSyntheticRun prepares the species first, then fills scan after scan with
 * noise and signal while recording what each species left in each spectrum, and works out area,
 * height and limits from these records, not from the design. Preparation, noise and signal draw in
 * turn from one random stream, so the number and order of draws are part of the result: one draw
 * more or less changes what follows. MakeSyntheticStudy only writes designs, which its caller
 * passes to MakeSyntheticRun.
 */
#include "support/SyntheticRun.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "isotopes/EnvelopeCache.h"
#include "support/SyntheticRandom.h"

namespace kestrin::testing {
namespace {

// The value as a 32-bit float holds it, widened back exactly: what a file
// of 32-bit arrays gives its reader.
double AsFloat(double value) { return static_cast<double>(static_cast<float>(value)); }

// One isotope peak of one ion of a species: where it lies and what it
// integrates to over the elution.
struct IsotopeSignal {
  double Mz;
  double Area;
};

// A species ready to be put into spectra.
struct PreparedSpecies {
  std::vector<IsotopeSignal> Peaks;
  double Tallest = 0;  // the largest of Peaks' areas
  ElutionProfile Elution;
  double Normaliser = 0;  // the profile's integral before normalising
};

// The profile at `minutes`, normalised to integrate to 1 over the minutes.
double ProfileAt(const PreparedSpecies& species, double minutes) {
  const ElutionProfile& elution = species.Elution;
  // The apex itself takes the fall's deviation, which makes no step: the distance is 0 there and
  // both halves meet at the same height.
  const double deviation =
      minutes < elution.ApexMinutes ? elution.WidthMinutes : elution.WidthMinutes * elution.Tailing;
  const double distance = (minutes - elution.ApexMinutes) / deviation;
  return std::exp(-distance * distance / 2) / species.Normaliser;
}

// Works out what stays the same for a species through the whole run: the m/z and area of each
// isotope peak of each ion. The profile later spreads these areas over the scans.
PreparedSpecies Prepare(const SyntheticRunDesign& design, const SyntheticSpecies& species,
                        EnvelopeCache& envelopes, SyntheticRandom& random) {
  if (species.Counts.size() != design.Groups.size()) {
    throw std::invalid_argument("a species has " + std::to_string(species.Counts.size()) +
                                " counts for " + std::to_string(design.Groups.size()) + " groups");
  }
  const std::string name = CompositionText(design.Groups, species.Counts);
  if (species.Ions.empty()) throw std::invalid_argument(name + " has no ion type");
  // Negated comparisons, so that a NaN is refused as well.
  if (!(species.Elution.WidthMinutes > 0) || !(species.Elution.Tailing >= 1)) {
    throw std::invalid_argument(name + " has a width that is not above 0 or a tailing below 1");
  }
  PreparedSpecies prepared;
  prepared.Elution = species.Elution;
  // Two half Gaussians: sqrt(2 pi) * width / 2 for the rise and the same times the tailing for the
  // fall. A width of 0.1 and a tailing of 1.5 give about 0.313, so an area of 1000 has an apex of
  // about 3190.
  prepared.Normaliser = std::sqrt(2 * std::numbers::pi) * species.Elution.WidthMinutes *
                        (1 + species.Elution.Tailing) / 2;
  const ElementFormula molecule = SpeciesFormula(design.Groups, species.Counts);
  for (const SyntheticIon& ion : species.Ions) {
    // A fresh copy for each ion, so that one ion's adduct does not carry over into the next.
    ElementFormula formula = molecule;
    formula.Add(ion.Ion.AdductFormula);
    const Envelope* envelope = envelopes.IonEnvelope(formula, ion.Ion.Charge);
    if (envelope == nullptr) {
      throw std::invalid_argument(name + " has no envelope as " + ion.Ion.Text);
    }
    // Dividing by the sum gives the ion its full share of the area even when the envelope's
    // abundances do not add up to 1.
    double total = 0;
    for (const IsotopePeak& peak : envelope->Peaks) total += peak.Abundance;
    for (const IsotopePeak& peak : envelope->Peaks) {
      // Drawn once here and kept in the area, which makes the deviation the same in every
      // spectrum. The lower bound keeps an extreme draw from giving a negative area.
      const double distortion = std::max(0.0, 1 + design.EnvelopeDistortion * random.Normal());
      const double area = species.Area * ion.Share * peak.Abundance / total * distortion;
      prepared.Peaks.push_back({peak.Mz, area});
      prepared.Tallest = std::max(prepared.Tallest, area);
    }
  }
  return prepared;
}

// How far from the apex, in standard deviations, a profile is taken as
// 0: exp(-8^2 / 2) is 10^-14 of the apex.
constexpr double ProfileReach = 8;

}  // namespace

double FileMinutes(double minutes) { return std::round(minutes * 1e6) / 1e6; }

// The order here is the order of every counts vector used with these groups: {4, 4, 1, 0, 1, 1} is
// Hex4HexNAc4dHex1NeuGc1H2O1. A least count left out is 0, so only H2O is compulsory.
std::vector<SyntheticGroup> FreeNGlycanGroups() {
  return {{"Hex", ParseFormula("C6H10O5"), 12},    {"HexNAc", ParseFormula("C8H13NO5"), 8},
          {"dHex", ParseFormula("C6H10O4"), 4},    {"NeuAc", ParseFormula("C11H17NO8"), 4},
          {"NeuGc", ParseFormula("C11H17NO9"), 2}, {"H2O", ParseFormula("H2O"), 1, 1}};
}

ElementFormula SpeciesFormula(const std::vector<SyntheticGroup>& groups,
                              const std::vector<int>& counts) {
  ElementFormula formula;
  for (std::size_t k = 0; k < groups.size() && k < counts.size(); ++k) {
    formula.Add(groups[k].Formula, counts[k]);
  }
  return formula;
}

std::string CompositionText(const std::vector<SyntheticGroup>& groups,
                            const std::vector<int>& counts) {
  std::string text;
  // Stops at the shorter list, because error messages name a composition before its counts have
  // been checked against the groups.
  for (std::size_t k = 0; k < groups.size() && k < counts.size(); ++k) {
    if (counts[k] <= 0) continue;
    text += groups[k].Name;
    // Room for the ten digits of the largest 32-bit int. std::to_chars writes no terminating null,
    // so the text ends at the pointer it returns.
    char digits[12];
    text.append(digits, std::to_chars(digits, digits + sizeof digits, counts[k]).ptr);
  }
  return text;
}

namespace {

// Every composition within the groups' counts of one formula, in
// the order of their counts from the first group, more first.
class SameFormulaSearch {
 public:
  SameFormulaSearch(const std::vector<SyntheticGroup>& groups, const ElementFormula& target)
      : m_groups(groups),
        m_target(target),
        // A partial formula above the target in any element stays above it
        // only when no group takes atoms away.
        m_pruned(std::none_of(
            groups.begin(), groups.end(),
            [](const SyntheticGroup& group) { return group.Formula.HasNegativeCount(); })),
        m_counts(groups.size(), 0) {}

  // Moves the results out, so a search object serves for one call.
  std::vector<std::vector<int>> Found() {
    Visit(0, ElementFormula{});
    return std::move(m_found);
  }

 private:
  // Goes depth first: `formula` is the sum of the groups before `group`, whose counts stand in
  // m_counts. Counting each group down from its most gives the results their order without
  // sorting.
  void Visit(std::size_t group, const ElementFormula& formula) {
    if (group == m_groups.size()) {
      // Pruning only drops formulas with too many atoms, so one with too few gets this far and is
      // turned away here.
      if (formula == m_target) m_found.push_back(m_counts);
      return;
    }
    for (int count = m_groups[group].MaxCount; count >= m_groups[group].MinCount; --count) {
      ElementFormula more = formula;
      more.Add(m_groups[group].Formula, count);
      // Goes on to the next count instead of stopping, since counts fall and a smaller one may
      // fit. For Hex5HexNAc4NeuAc1H2O1, with 54 O, Hex 12 and 11 bring 60 and 55 O and are
      // skipped; Hex 10 brings 50 and is followed further.
      if (m_pruned && Beyond(more)) continue;
      m_counts[group] = count;
      Visit(group + 1, more);
    }
    m_counts[group] = 0;
  }

  bool Beyond(const ElementFormula& formula) const {
    for (std::size_t e = 0; e < ElementTableSize; ++e) {
      if (formula.Counts[e] > m_target.Counts[e]) return true;
    }
    return false;
  }

  // Held by reference, so the groups must outlive the search; the target is copied and may be a
  // temporary.
  const std::vector<SyntheticGroup>& m_groups;
  ElementFormula m_target;
  bool m_pruned;
  std::vector<int> m_counts;
  std::vector<std::vector<int>> m_found;
};

// The search also finds the composition it started from when that lies within the groups' counts,
// so it is erased from the result. {5, 4, 0, 1, 0, 1} leaves {4, 4, 1, 0, 1, 1}, as Hex + NeuAc
// has the atoms of dHex + NeuGc.
std::vector<std::vector<int>> OtherSameFormula(const std::vector<SyntheticGroup>& groups,
                                               const std::vector<int>& counts) {
  std::vector<std::vector<int>> found =
      SameFormulaSearch(groups, SpeciesFormula(groups, counts)).Found();
  std::erase(found, counts);
  return found;
}

}  // namespace

SyntheticRun MakeSyntheticRun(const SyntheticRunDesign& design) {
  // An end equal to the start is accepted and gives a single spectrum. A NaN fails the comparisons
  // and is refused.
  if (!(design.ScanIntervalMinutes > 0) || !(design.EndMinutes >= design.StartMinutes)) {
    throw std::invalid_argument("the run's interval is not above 0 or it ends before it starts");
  }
  SyntheticRandom random(design.Seed);
  EnvelopeCache envelopes(IonMz::OfIonType);
  std::vector<PreparedSpecies> species;
  // All species are prepared before the first spectrum, so their distortions are the first draws
  // of the stream.
  for (const SyntheticSpecies& one : design.Species) {
    species.push_back(Prepare(design, one, envelopes, random));
  }

  SyntheticRun run;
  // Each species' summed intensity in each spectrum, and its peak count there.
  std::vector<std::vector<double>> sums(species.size());
  std::vector<std::vector<std::size_t>> held(species.size());
  // Times by index, not by adding the interval up, so that a long run's
  // times do not walk off by the rounding of each addition.
  for (std::size_t scan = 0;; ++scan) {
    const double exact =
        design.StartMinutes + static_cast<double>(scan) * design.ScanIntervalMinutes;
    // The unrounded time is compared, so rounding to the file's precision cannot drop or add a
    // last scan. From 0 to 10 every 0.02 gives 501 spectra, both ends included.
    if (exact > design.EndMinutes) break;
    const double minutes = FileMinutes(exact);
    SyntheticSpectrum spectrum;
    spectrum.RetentionMinutes = minutes;
    const SyntheticNoise& noise = design.Noise;
    for (int k = 0; k < noise.PeaksPerSpectrum; ++k) {
      const double mz = random.Uniform(noise.LowMz, noise.HighMz);
      // Log-uniform: from 100 to 1000, a draw of 0.5 gives 100 * 10^0.5, about 316. Both bounds
      // must be above 0.
      const double intensity =
          noise.LowIntensity * std::pow(noise.HighIntensity / noise.LowIntensity, random.Unit());
      // Tested after both draws and on the rounded value that is stored, so another floor changes
      // which peaks are kept but not the draws that follow.
      if (AsFloat(intensity) >= design.DetectionFloor) {
        spectrum.Peaks.push_back({AsFloat(mz), AsFloat(intensity)});
      }
    }
    for (std::size_t s = 0; s < species.size(); ++s) {
      const PreparedSpecies& one = species[s];
      double sum = 0;
      std::size_t peaks = 0;
      const double deviation =
          one.Elution.WidthMinutes * (minutes < one.Elution.ApexMinutes ? 1 : one.Elution.Tailing);
      // Beyond its reach a species makes no draws, so moving or widening one changes the random
      // numbers of whatever is drawn after it.
      if (std::abs(minutes - one.Elution.ApexMinutes) < ProfileReach * deviation) {
        const double profile = ProfileAt(one, minutes);
        for (const IsotopeSignal& peak : one.Peaks) {
          // Jitter and mass error are both drawn before the floor is tested, so losing a peak does
          // not shift later draws.
          const double jitter = std::max(0.0, 1 + design.IntensityJitter * random.Normal());
          const double ppm = design.MassOffsetPpm + design.MassScatterPpm * random.Normal();
          const double intensity = AsFloat(peak.Area * profile * jitter);
          if (intensity < design.DetectionFloor) continue;
          spectrum.Peaks.push_back({AsFloat(peak.Mz * (1 + ppm * 1e-6)), intensity});
          // Adds the intensity as stored, after rounding and the floor, so the truth can be
          // recomputed from the spectra.
          sum += intensity;
          ++peaks;
        }
      }
      // Recorded even when nothing was written, so that entry j of both lists belongs to spectrum
      // j.
      sums[s].push_back(sum);
      held[s].push_back(peaks);
    }
    // std::sort is not stable; breaking ties of m/z by intensity fixes the order.
    std::sort(spectrum.Peaks.begin(), spectrum.Peaks.end(), [](const Peak& a, const Peak& b) {
      return a.Mz < b.Mz || (a.Mz == b.Mz && a.Intensity < b.Intensity);
    });
    run.Spectra.push_back(std::move(spectrum));
  }

  double total = 0;
  for (std::size_t s = 0; s < species.size(); ++s) {
    SpeciesTruth truth;
    truth.Species = s;
    truth.Composition = CompositionText(design.Groups, design.Species[s].Counts);
    truth.Formula = SpeciesFormula(design.Groups, design.Species[s].Counts);
    truth.SameFormula = OtherSameFormula(design.Groups, design.Species[s].Counts);
    truth.ApexMinutes = design.Species[s].Elution.ApexMinutes;
    std::optional<std::size_t> first, last;
    for (std::size_t j = 0; j < run.Spectra.size(); ++j) {
      // The count decides, not the sum: with a floor of 0 a peak jittered down to 0 is still
      // written.
      if (held[s][j] == 0) continue;
      if (!first) first = j;
      last = j;
      ++truth.Scans;
      truth.Height = std::max(truth.Height, sums[s][j]);
    }
    if (first) {
      truth.StartMinutes = run.Spectra[*first].RetentionMinutes;
      truth.EndMinutes = run.Spectra[*last].RetentionMinutes;
      // Scans without a peak between the first and last count as 0. Sums of 100, 300 and 100 at
      // steps of 0.02 minutes give 4 + 4 = 8; a species seen in one scan only has a height but an
      // area of 0.
      for (std::size_t j = *first; j < *last; ++j) {
        const double width = run.Spectra[j + 1].RetentionMinutes - run.Spectra[j].RetentionMinutes;
        truth.Area += width * (sums[s][j] + sums[s][j + 1]) / 2;
      }
    }
    total += truth.Area;
    run.Truth.push_back(std::move(truth));
  }
  // Needs a second pass, as the total is known only after the last species. When every area is 0
  // the shares are 0 instead of a division by 0.
  for (SpeciesTruth& truth : run.Truth) {
    truth.RelativeAbundance = total > 0 ? truth.Area / total * 100 : 0;
  }
  return run;
}

std::vector<SyntheticSample> MakeSyntheticStudy(const SyntheticStudyDesign& design) {
  std::size_t sampleCount = 0;
  for (const SampleGroup& group : design.Groups)
    sampleCount += static_cast<std::size_t>(group.Samples);
  for (const StudySpecies& species : design.Species) {
    if (species.GroupFolds.size() != design.Groups.size() ||
        (!species.SampleFactors.empty() && species.SampleFactors.size() != sampleCount)) {
      throw std::invalid_argument(
          CompositionText(design.Run.Groups, species.Species.Counts) +
          " has folds or sample factors that do not match the study's groups or samples");
    }
  }
  // The log-normal's parameters for a relative standard deviation v:
  // sigma^2 = ln(1 + v^2), and a mean of 1 taken off its exponent.
  const double sigma =
      std::sqrt(std::log1p(design.BiologicalVariation * design.BiologicalVariation));
  // This stream serves the drifts and variations alone; the spectra draw from the seed given to
  // each sample's design.
  SyntheticRandom random(design.Seed);
  std::vector<SyntheticSample> samples;
  for (std::size_t g = 0; g < design.Groups.size(); ++g) {
    for (int number = 1; number <= design.Groups[g].Samples; ++number) {
      SyntheticSample sample;
      sample.Name = design.Groups[g].Name + std::to_string(number);
      sample.Group = design.Groups[g].Name;
      sample.Drift.ShiftMinutes = random.Uniform(-design.MaxShiftMinutes, design.MaxShiftMinutes);
      sample.Drift.Stretch = 1 + random.Uniform(-design.MaxStretch, design.MaxStretch);
      sample.Design = design.Run;
      sample.Design.Species.clear();
      // Each sample's own stream: a sample's spectra do not hang on the
      // draws of the samples before it.
      sample.Design.Seed = design.Seed * 1000003 + samples.size() + 1;
      for (std::size_t s = 0; s < design.Species.size(); ++s) {
        const StudySpecies& species = design.Species[s];
        // Drawn before the fold is looked at, so a species absent from a group still uses its draw
        // and the others keep theirs. At a variation of 0.1 sigma is about 0.0998, and a draw of 1
        // gives a factor of about 1.10.
        const double variation = std::exp(sigma * random.Normal() - sigma * sigma / 2);
        // The sample is appended only at the end of the loop, so samples.size() is its own index
        // across all groups.
        const double factor =
            species.SampleFactors.empty() ? 1 : species.SampleFactors[samples.size()];
        const double fold = species.GroupFolds[g] * factor;
        if (!(fold > 0)) continue;
        SyntheticSpecies drifted = species.Species;
        drifted.Area *= fold * variation;
        // The apex takes shift and stretch, the width only the stretch. The area is left alone:
        // the profile is normalised by its width, so a stretched peak becomes lower, not larger.
        drifted.Elution.ApexMinutes = sample.Drift.Apply(drifted.Elution.ApexMinutes);
        drifted.Elution.WidthMinutes *= sample.Drift.Stretch;
        sample.Design.Species.push_back(std::move(drifted));
        // Appended together with the design's species, so that equal positions in both lists mean
        // the same species.
        sample.Species.push_back(s);
      }
      samples.push_back(std::move(sample));
    }
  }
  return samples;
}

}  // namespace kestrin::testing
