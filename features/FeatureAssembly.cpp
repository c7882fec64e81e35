#include "features/FeatureAssembly.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "features/EnvelopeAngle.h"
#include "features/RunView.h"
#include "isotopes/Envelope.h"

namespace kestrin {
namespace {

// Whether the position is one the envelope counts (CountedIsotopeShare):
// the first ones of a large molecule are below it.
bool Counted(const IonModel& model, std::size_t position) {
  return model.Abundance[position] >= CountedIsotopeShare * model.Abundance[model.Tallest];
}

// A position of a part holds its signal when it holds a peak in at least
// half of the part's core: the spectra whose two tallest positions hold at
// least half of their highest. Its tails, near the noise, lose the smaller
// isotopes first.
constexpr double CoreShare = 0.5;

// The leading positions of the summed envelope without signal.
int MissingLeadingPositions(const std::vector<IonPart>& parts) {
  std::size_t positions = 0;
  for (const IonPart& part : parts) positions = std::max(positions, part.Model->Mz.size());
  std::vector<std::size_t> held(positions, 0);
  std::size_t core = 0;
  for (const IonPart& part : parts) {
    const IonSignal& signal = *part.Signal;
    double highest = 0;
    for (std::size_t s = part.First; s <= part.Last; ++s) {
      highest = std::max(highest, signal.AnchorIntensity(s, *part.Model));
    }
    for (std::size_t s = part.First; s <= part.Last; ++s) {
      if (signal.AnchorIntensity(s, *part.Model) < CoreShare * highest) continue;
      ++core;
      for (std::size_t p = 0; p < signal.Positions; ++p) {
        if (signal.At(s, p) > 0) ++held[p];
      }
    }
  }
  int missing = 0;
  while (static_cast<std::size_t>(missing) < positions &&
         2 * held[static_cast<std::size_t>(missing)] < core) {
    ++missing;
  }
  return missing;
}

// The spectra in which an ion holds two of its counted positions from `k`
// on; as many as TogetherScans asks when no ion counts two positions.
std::size_t TogetherSpectra(const std::vector<IonPart>& parts, std::size_t k) {
  bool anyPair = false;
  std::vector<std::size_t> together;
  for (const IonPart& part : parts) {
    std::size_t counted = 0;
    for (std::size_t p = k; p < part.Model->Mz.size(); ++p) {
      if (Counted(*part.Model, p)) ++counted;
    }
    if (counted < 2) continue;
    anyPair = true;
    for (std::size_t s = part.First; s <= part.Last; ++s) {
      std::size_t held = 0;
      for (std::size_t p = k; p < part.Signal->Positions; ++p) {
        if (part.Signal->At(s, p) > 0) ++held;
      }
      if (held >= 2) together.push_back(s);
    }
  }
  if (!anyPair) return std::numeric_limits<std::size_t>::max();
  std::sort(together.begin(), together.end());
  return static_cast<std::size_t>(std::unique(together.begin(), together.end()) - together.begin());
}

}  // namespace

std::optional<AssembledFeature> AssembleFeature(const RunView& run,
                                                const std::array<std::int16_t, MaxGroups>& counts,
                                                const ElementFormula& formula,
                                                const std::vector<IonPart>& parts,
                                                const AssemblyRule& rule) {
  const int isotopeError = rule.Given ? *rule.Given : MissingLeadingPositions(parts);
  if (isotopeError > rule.Most && !rule.Given) return std::nullopt;
  const auto k = static_cast<std::size_t>(isotopeError);

  AssembledFeature assembled;
  Feature& feature = assembled.Found;
  feature.Counts = counts;
  feature.Formula = formula;
  feature.IsotopeError = isotopeError;
  feature.FirstSpectrum = parts.front().First;
  feature.LastSpectrum = parts.front().Last;
  std::size_t positions = 0;
  for (const IonPart& part : parts) {
    feature.FirstSpectrum = std::min(feature.FirstSpectrum, part.First);
    feature.LastSpectrum = std::max(feature.LastSpectrum, part.Last);
    positions = std::max(positions, part.Model->Mz.size());
  }
  const std::size_t first = feature.FirstSpectrum;
  const std::size_t spectra = feature.LastSpectrum - first + 1;

  std::vector<double> summed(spectra, 0);
  std::vector<bool> holding(spectra, false);
  std::vector<double> observed(positions, 0);
  std::vector<double> predicted(positions, 0);
  double errorSum = 0;
  double errorWeight = 0;
  std::size_t claims = 0;
  for (const IonPart& part : parts) {
    for (std::size_t s = part.First; s <= part.Last; ++s) {
      for (std::size_t p = k; p < part.Signal->Positions; ++p) {
        if (part.Signal->At(s, p) > 0) ++claims;
      }
    }
  }
  assembled.Claims.reserve(claims);
  for (const IonPart& part : parts) {
    const IonModel& model = *part.Model;
    const IonSignal& signal = *part.Signal;
    FeatureIon ion;
    ion.IonPosition = model.IonPosition;
    ion.Charge = model.Charge;
    ion.IsotopeMz = model.Mz;
    ion.Trace.assign(spectra, 0);
    std::vector<double> ionObserved(positions, 0);
    const double shift =
        static_cast<double>(isotopeError) * IsotopeSpacing / std::abs(model.Charge);
    for (std::size_t s = part.First; s <= part.Last; ++s) {
      if (signal.Holds(s, model)) holding[s - first] = true;
      for (std::size_t p = 0; p < signal.Positions; ++p) {
        const double intensity = signal.At(s, p);
        ionObserved[p] += intensity;
        if (p < k || intensity <= 0) continue;
        ion.Trace[s - first] += intensity;
        assembled.Claims.push_back({signal.Peak[(s - signal.First) * signal.Positions + p],
                                    static_cast<float>(intensity), static_cast<std::uint16_t>(p),
                                    static_cast<std::int16_t>(model.Charge)});
        if (p == k) {
          // The first present isotope stands for the monoisotopic peak, k
          // spacings of its charge below.
          const double mz =
              run.PeakOf(s, signal.Peak[(s - signal.First) * signal.Positions + p]).Mz - shift;
          errorSum += intensity * (mz - model.Mz[0]) / model.Mz[0] * 1e6;
          errorWeight += intensity;
        }
      }
    }
    // The prediction weighted by the ion's intensity at the positions
    // compared, so that a strong ion weighs as its share of the signal.
    double ionSum = 0;
    double predictedSum = 0;
    for (std::size_t p = k; p < model.Mz.size(); ++p) {
      if (!Counted(model, p)) continue;
      ionSum += ionObserved[p];
      predictedSum += model.Abundance[p];
    }
    if (predictedSum > 0) {
      for (std::size_t p = 0; p < model.Mz.size(); ++p) {
        predicted[p] += ionSum / predictedSum * model.Abundance[p];
      }
    }
    for (std::size_t p = 0; p < positions; ++p) observed[p] += ionObserved[p];
    for (std::size_t s = 0; s < spectra; ++s) summed[s] += ion.Trace[s];
    feature.Ions.push_back(std::move(ion));
  }

  if (rule.TogetherScans > 0 && TogetherSpectra(parts, k) < rule.TogetherScans) return std::nullopt;

  std::size_t apex = 0;
  for (std::size_t s = 0; s < spectra; ++s) {
    if (summed[s] > summed[apex]) apex = s;
    if (holding[s]) ++feature.Scans;
  }
  feature.Height = summed[apex];
  if (feature.Height <= 0) return std::nullopt;
  if (spectra == 1) {
    feature.Area = feature.Height;
  } else {
    // Trapezoids, left to right.
    for (std::size_t s = 0; s + 1 < spectra; ++s) {
      const double width = run.Abscissa(first + s + 1) - run.Abscissa(first + s);
      feature.Area += (summed[s] + summed[s + 1]) / 2 * width;
    }
  }
  feature.RtApex = run.Minutes(first + apex);
  feature.RtStart = run.Minutes(first);
  feature.RtEnd = run.Minutes(feature.LastSpectrum);
  // A feature measured where its k-th peak holds nothing (a study's fill)
  // has the error of its first position that holds any, of that isotope's
  // own m/z.
  for (std::size_t p = k + 1; errorWeight <= 0 && p < positions; ++p) {
    for (const IonPart& part : parts) {
      const IonSignal& signal = *part.Signal;
      if (p >= signal.Positions) continue;
      const double theoretical = part.Model->Mz[p];
      for (std::size_t s = part.First; s <= part.Last; ++s) {
        const double intensity = signal.At(s, p);
        if (intensity <= 0) continue;
        const double mz = run.PeakOf(s, signal.Peak[(s - signal.First) * signal.Positions + p]).Mz;
        errorSum += intensity * (mz - theoretical) / theoretical * 1e6;
        errorWeight += intensity;
      }
    }
  }
  feature.ErrorPpm = errorWeight > 0 ? errorSum / errorWeight : 0;

  // Compared from the isotope error on: the positions below it are absent
  // by definition.
  const std::vector<double> comparedObserved(observed.begin() + static_cast<std::ptrdiff_t>(k),
                                             observed.end());
  const std::vector<double> comparedPredicted(predicted.begin() + static_cast<std::ptrdiff_t>(k),
                                              predicted.end());
  feature.IsotopeScore = EnvelopeAngleScore(comparedObserved, comparedPredicted);
  const double tallest = *std::max_element(predicted.begin(), predicted.end());
  for (std::size_t p = 0; p < positions; ++p) {
    feature.ObservedEnvelope.push_back(tallest > 0 ? observed[p] / tallest : 0);
    feature.PredictedEnvelope.push_back(tallest > 0 ? predicted[p] / tallest : 0);
  }
  return assembled;
}

}  // namespace kestrin
