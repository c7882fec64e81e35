#include "features/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>

#include "annotation/IsotopeScorer.h"  // RecognisedScore

namespace kestrin {
namespace {

constexpr std::int32_t NoOwner = -1;

double RankingValue(const Feature& feature, double runErrorPpm, const Tolerance& tolerance) {
  const double mz = feature.Ions.front().IsotopeMz.front();
  const double sigma = tolerance.HalfWidth(mz) / mz * 1e6 / 3;
  if (!(sigma > 0)) return feature.IsotopeScore;
  const double d = (feature.ErrorPpm - runErrorPpm) / sigma;
  return feature.IsotopeScore * std::exp(-d * d / 2);
}

// What a signal's members have in common: the peaks held, by whom and at
// which of its positions.
struct Holder {
  std::int32_t Feature = NoOwner;
  int Position = 0;
  int Charge = 0;
};

}  // namespace

std::vector<Feature> RankSignals(std::vector<AssembledFeature> features, double runErrorPpm,
                                 const Tolerance& tolerance, std::size_t peakCount) {
  std::vector<double> values(features.size());
  for (std::size_t i = 0; i < features.size(); ++i) {
    values[i] = RankingValue(features[i].Found, runErrorPpm, tolerance);
  }
  std::vector<std::size_t> order(features.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (values[a] != values[b]) return values[a] > values[b];
    const Feature& fa = features[a].Found;
    const Feature& fb = features[b].Found;
    if (fa.Counts != fb.Counts) return fa.Counts > fb.Counts;
    return fa.FirstSpectrum < fb.FirstSpectrum;
  });

  std::vector<Holder> holders(peakCount);
  std::vector<std::size_t> signalOf(features.size(), 0);  // 0: left out
  std::vector<int> signalSize;                            // by signal - 1
  std::vector<std::size_t> met;                           // the features holding this one's peaks
  // By feature: this one's intensity it holds, and what of it it explains
  // as its own isotope peaks (OfItsOwn).
  std::vector<double> shared(features.size(), 0);
  std::vector<double> ofItsOwn(features.size(), 0);
  std::vector<double> firstOfItsOwn(features.size(), 0);
  for (const std::size_t i : order) {
    const AssembledFeature& candidate = features[i];
    const int k = candidate.Found.IsotopeError;
    double total = 0;
    double first = 0;
    met.clear();
    for (const Claim& claim : candidate.Claims) {
      total += claim.Intensity;
      const bool itsFirst = claim.Position == static_cast<std::size_t>(k);
      if (itsFirst) first += claim.Intensity;
      const Holder& holder = holders[claim.Peak];
      if (holder.Feature == NoOwner) continue;
      const auto owner = static_cast<std::size_t>(holder.Feature);
      if (shared[owner] == 0) met.push_back(owner);
      shared[owner] += claim.Intensity;
      const Feature& held = features[owner].Found;
      if (held.IsotopeScore < RecognisedScore) continue;
      if (std::abs(holder.Charge) > std::abs(claim.Charge)) {
        ofItsOwn[owner] += claim.Intensity;
      } else if (itsFirst && (holder.Position != held.IsotopeError || k != held.IsotopeError)) {
        firstOfItsOwn[owner] += claim.Intensity;
      }
    }
    // The first met of those sharing most, so that ties go the same way
    // every time.
    std::optional<std::size_t> sharing;
    bool shadow = false;
    for (const std::size_t owner : met) {
      if (ofItsOwn[owner] >= SharedSignalShare * total) shadow = true;
      if (first > 0 && firstOfItsOwn[owner] >= SharedSignalShare * first) shadow = true;
      if (!sharing || shared[owner] > shared[*sharing]) sharing = owner;
    }
    const bool joins = sharing && shared[*sharing] >= SharedSignalShare * total;
    const std::size_t joined = sharing ? signalOf[*sharing] : 0;
    for (const std::size_t owner : met) shared[owner] = ofItsOwn[owner] = firstOfItsOwn[owner] = 0;
    if (shadow) continue;
    if (joins) {
      signalOf[i] = joined;
      features[i].Found.Rank = ++signalSize[joined - 1];
      continue;
    }
    signalSize.push_back(1);
    signalOf[i] = signalSize.size();
    features[i].Found.Rank = 1;
    for (const Claim& claim : candidate.Claims) {
      Holder& holder = holders[claim.Peak];
      if (holder.Feature == NoOwner) {
        holder = {static_cast<std::int32_t>(i), static_cast<int>(claim.Position), claim.Charge};
      }
    }
  }

  std::vector<Feature> ranked;
  for (const std::size_t i : order) {
    if (signalOf[i] == 0) continue;
    features[i].Found.Signal = signalOf[i];
    ranked.push_back(std::move(features[i].Found));
  }
  // Same formula, within each signal.
  for (Feature& feature : ranked) {
    feature.SameFormula = static_cast<int>(std::count_if(ranked.begin(), ranked.end(),
                                                         [&](const Feature& other) {
                                                           return other.Signal == feature.Signal &&
                                                                  other.Formula == feature.Formula;
                                                         }) -
                                           1);
  }
  return ranked;
}

std::optional<RunMassError> EstimateMassError(const std::vector<Feature>& ranked,
                                              std::size_t spectra) {
  const std::size_t scans = std::min(ConfidentScans, spectra);
  std::vector<double> errors;
  for (const Feature& feature : ranked) {
    if (feature.Rank == 1 && feature.IsotopeScore >= ConfidentScore && feature.Scans >= scans) {
      errors.push_back(feature.ErrorPpm);
    }
  }
  if (errors.size() < MassErrorFeatures) return std::nullopt;
  std::sort(errors.begin(), errors.end());
  const std::size_t middle = errors.size() / 2;
  const double median =
      errors.size() % 2 == 1 ? errors[middle] : (errors[middle - 1] + errors[middle]) / 2;
  return RunMassError{median, errors.size()};
}

}  // namespace kestrin
