/*
 * Sorts competing features into signals by the peaks they claim, and estimates the run's mass
 * error from the outcome. Ranking goes greedily from the best feature down: one that opens a
 * signal takes its free peaks, and later features are judged by how much of their intensity lies
 * on peaks already taken. Both error estimates read the Rank and Signal that a ranking has set, so
 * they come after one; their result can serve as the expected error of a further ranking.
 */
#include "features/Signals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <utility>

#include "annotation/IsotopeScorer.h"  // RecognisedScore

namespace kestrin {
namespace {

// Equal to the default of Holder::Feature, so that a value-initialised Holder is a free peak.
constexpr std::int32_t NoOwner = -1;

// Needs a first ion with at least one isotope m/z. With a half width of 6 ppm sigma is 2 ppm: a
// feature 2 ppm off the run's error keeps exp(-0.5), about 0.61 of its score, one 6 ppm off about
// 0.01.
double RankingValue(const Feature& feature, std::optional<double> runErrorPpm,
                    const Tolerance& tolerance) {
  if (!runErrorPpm) return feature.IsotopeScore;
  const double mz = feature.Ions.front().IsotopeMz.front();
  const double sigma = tolerance.HalfWidth(mz) / mz * 1e6 / 3;
  // A tolerance of 0 would divide by 0 below; the negated test catches NaN too.
  if (!(sigma > 0)) return feature.IsotopeScore;
  const double d = (feature.ErrorPpm - *runErrorPpm) / sigma;
  return feature.IsotopeScore * std::exp(-d * d / 2);
}

}  // namespace

SignalRanking::SignalRanking(std::size_t peakCount) : m_holders(peakCount) {}

void SignalRanking::Rank(std::vector<AssembledFeature>& features, std::optional<double> runErrorPpm,
                         const Tolerance& tolerance) {
  std::vector<double> values(features.size());
  for (std::size_t i = 0; i < features.size(); ++i) {
    values[i] = RankingValue(features[i].Found, runErrorPpm, tolerance);
  }
  std::vector<std::size_t> order(features.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // Stable, so that features equal in all three respects keep their order in the input.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (values[a] != values[b]) return values[a] > values[b];
    const Feature& fa = features[a].Found;
    const Feature& fb = features[b].Found;
    if (fa.Counts != fb.Counts) return fa.Counts > fb.Counts;
    return fa.FirstSpectrum < fb.FirstSpectrum;
  });

  std::vector<Holder>& holders = m_holders;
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
      const Holder& holding = holders[claim.Peak];
      // A free peak still counts in `total`, so the shares below are of all this feature's
      // intensity, not just of its contested part.
      if (holding.Feature == NoOwner) continue;
      const auto owner = static_cast<std::size_t>(holding.Feature);
      const Claim& holder = features[owner].Claims[holding.Claim];
      // A sum still at 0 marks an owner not met before for this feature, which is why the sums
      // must be back at 0 before the next one.
      if (shared[owner] == 0) met.push_back(owner);
      shared[owner] += claim.Intensity;
      const Feature& held = features[owner].Found;
      if (held.IsotopeScore < RecognisedScore) continue;
      // Charges compare by size, whatever their sign. A peak held at a higher charge counts here
      // alone, never towards the first isotope's share as well.
      if (std::abs(holder.Charge) > std::abs(claim.Charge)) {
        ofItsOwn[owner] += claim.Intensity;
      } else if (itsFirst && (static_cast<int>(holder.Position) != held.IsotopeError ||
                              k != held.IsotopeError)) {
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
    // Never 0 for an owner: only features that open a signal hold peaks, so `joined - 1` below is
    // a valid index.
    const std::size_t joined = sharing ? signalOf[*sharing] : 0;
    // Ahead of every way out of this round, and only for the owners met, which spares clearing all
    // features' sums each time.
    for (const std::size_t owner : met) shared[owner] = ofItsOwn[owner] = firstOfItsOwn[owner] = 0;
    if (shadow) continue;
    // A joining feature takes no peaks, so later ones are measured against the signal's first
    // feature only. With claims of 60, 30 and 10, an owner of the 60 holds 0.6 of the total,
    // enough to join.
    if (joins) {
      signalOf[i] = joined;
      features[i].Found.Rank = ++signalSize[joined - 1];
      continue;
    }
    signalSize.push_back(1);
    signalOf[i] = signalSize.size();
    features[i].Found.Rank = 1;
    for (std::size_t c = 0; c < candidate.Claims.size(); ++c) {
      Holder& holder = holders[candidate.Claims[c].Peak];
      // The first holder keeps a peak, which is the better ranked one. The indices stored refer to
      // `features` and its Claims, so neither may be reordered before the holders are cleared.
      if (holder.Feature == NoOwner)
        holder = {static_cast<std::int32_t>(i), static_cast<std::uint32_t>(c)};
    }
  }

  // Every peak free again for the next ranking.
  for (const AssembledFeature& feature : features) {
    // Holders were set for claimed peaks only, so this reaches all of them without a pass over the
    // whole run.
    for (const Claim& claim : feature.Claims) holders[claim.Peak] = {};
  }

  // Same formula, within each signal: sorted by signal and formula, the
  // features of one stand together.
  std::vector<std::size_t> bySignal;
  for (std::size_t i = 0; i < features.size(); ++i) {
    Feature& feature = features[i].Found;
    feature.Signal = signalOf[i];
    // A shadow may still carry the rank of an earlier ranking.
    feature.Rank = signalOf[i] == 0 ? 0 : feature.Rank;
    feature.SameFormula = 0;
    if (signalOf[i] != 0) bySignal.push_back(i);
  }
  const auto key = [&](std::size_t i) {
    return std::make_pair(features[i].Found.Signal, features[i].Found.Formula.Counts);
  };
  std::sort(bySignal.begin(), bySignal.end(),
            [&](std::size_t a, std::size_t b) { return key(a) < key(b); });
  for (std::size_t from = 0; from < bySignal.size();) {
    std::size_t to = from + 1;
    while (to < bySignal.size() && key(bySignal[to]) == key(bySignal[from])) ++to;
    for (std::size_t i = from; i < to; ++i) {
      // Three features of one formula in a signal get 2 each: the others, not itself.
      features[bySignal[i]].Found.SameFormula = static_cast<int>(to - from - 1);
    }
    from = to;
  }
}

namespace {

// Rank above 0 leaves out the shadows. In a run of 3 spectra, 3 scans are enough.
bool Confident(const Feature& feature, std::size_t spectra) {
  return feature.Rank > 0 && feature.IsotopeScore >= ConfidentScore &&
         feature.Scans >= std::min(ConfidentScans, spectra);
}

// `values` must not be empty; both callers return earlier with too few. Of 1, 2, 4 and 5 it is 3.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

std::optional<double> ModalMassError(const std::vector<AssembledFeature>& ranked,
                                     std::size_t spectra) {
  // Each confident feature's error and signal, by error.
  std::vector<std::pair<double, std::size_t>> errors;
  for (const AssembledFeature& assembled : ranked) {
    if (Confident(assembled.Found, spectra)) {
      errors.emplace_back(assembled.Found.ErrorPpm, assembled.Found.Signal);
    }
  }
  std::sort(errors.begin(), errors.end());
  // For each error, the signals with one within the window about it; the
  // first of the most wins, so that ties go the same way every time.
  std::size_t best = 0;
  std::vector<double> chosen;
  std::vector<std::size_t> signals;
  // Each error in turn is the centre of a window reaching ModalWindowPpm to either side.
  for (const auto& [centre, ignored] : errors) {
    signals.clear();
    std::vector<double> within;
    for (const auto& [error, signal] : errors) {
      if (std::fabs(error - centre) > ModalWindowPpm) continue;
      signals.push_back(signal);
      within.push_back(error);
    }
    std::sort(signals.begin(), signals.end());
    // Distinct signals, not features: four alternatives of one signal that agree count once. The
    // sort above brings equal numbers together, as std::unique needs.
    const auto count =
        static_cast<std::size_t>(std::unique(signals.begin(), signals.end()) - signals.begin());
    if (count > best) {
      best = count;
      // All errors in the window, so a signal with several features there weighs more in the
      // median.
      chosen = std::move(within);
    }
  }
  if (best < MassErrorFeatures) return std::nullopt;
  return Median(std::move(chosen));
}

std::optional<RunMassError> EstimateMassError(const std::vector<AssembledFeature>& ranked,
                                              std::size_t spectra) {
  std::vector<double> errors;
  for (const AssembledFeature& assembled : ranked) {
    if (assembled.Found.Rank == 1 && Confident(assembled.Found, spectra)) {
      errors.push_back(assembled.Found.ErrorPpm);
    }
  }
  if (errors.size() < MassErrorFeatures) return std::nullopt;
  // Taken before the errors are moved from: the braces below evaluate left to right, the median
  // first.
  const std::size_t count = errors.size();
  return RunMassError{Median(std::move(errors)), count};
}

}  // namespace kestrin
