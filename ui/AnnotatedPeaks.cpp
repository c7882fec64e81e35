/*
 * Turns the results of an annotation run into plain peaks and candidates that no longer refer to
 * the run's own objects. Results arrive through Add in two shapes: single searches, which are
 * gathered into one pending peak until another target comes, and scored targets, which are already
 * whole. Both build their values with NewPeak and NewCandidate and end in Keep, which trims the
 * candidates and appends the peak. BeginSpectrum has to precede the results of its spectrum, since
 * each new peak copies the position held at that moment.
 */
#include "ui/AnnotatedPeaks.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "annotation/CompositionName.h"
#include "annotation/CsvResults.h"
#include "annotation/CsvTable.h"
#include "annotation/IsotopeScorer.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/SearchSettings.h"
#include "isotopes/EnvelopeCache.h"

namespace kestrin {

AnnotatedPeakSink::AnnotatedPeakSink(
    std::vector<std::string> groupNames,
    const std::array<std::optional<ElementFormula>, MaxGroups>& groupFormulas, TargetOrigin origin,
    CandidatesKept kept)
    : m_groupNames(std::move(groupNames)),
      m_groupFormulas(groupFormulas),
      m_origin(origin),
      m_kept(kept) {}

// The pending peak is closed first because targets are told apart by address, and a later batch
// could reuse the address of an earlier target.
void AnnotatedPeakSink::BeginSpectrum(std::size_t position) {
  FinishPending();
  m_position = position;
}

AnnotatedPeak AnnotatedPeakSink::NewPeak(const Target& target) const {
  AnnotatedPeak peak;
  if (m_origin == TargetOrigin::Spectra) {
    peak.SpectrumPosition = m_position;
    peak.NativeId = target.Origin;
  } else {
    peak.LineNumber = target.LineNumber;
    peak.Label = target.Detail;
  }
  peak.Mz = target.Mz;
  peak.Intensity = target.Intensity;
  return peak;
}

// The caller passes searchedMz because the two paths measure errors from different points: the
// target's own m/z, or where its search lay.
AnnotatedCandidate AnnotatedPeakSink::NewCandidate(
    const Hit& hit, const TargetResult& search, double searchedMz,
    const std::optional<ElementFormula>& formula) const {
  AnnotatedCandidate candidate;
  candidate.Counts = hit.Counts;
  AppendCompositionName(candidate.Composition, hit, m_groupNames);
  if (formula) candidate.Formula = HillFormulaText(*formula);
  if (search.Ion != nullptr) {
    candidate.Ion = search.Ion->Text;
    candidate.Charge = search.Ion->Charge;
  } else {
    candidate.Charge = search.Settings->ChargeValue;
  }
  candidate.Mz = hit.Ratio;
  candidate.ErrorDa = HitErrorDa(hit, searchedMz);
  candidate.ErrorPpm = HitErrorPpm(hit, searchedMz);
  if (candidate.ErrorPpm) AppendFixed(candidate.ErrorPpmText, *candidate.ErrorPpm, 3);
  candidate.IsotopeError = search.IsotopeError;
  if (formula && m_kept == CandidatesKept::All) {
    // The formula is neutral, so the ion type's adduct is added to a copy before the envelope is
    // computed; candidate.Formula stays neutral.
    ElementFormula ion = *formula;
    try {
      if (search.Ion != nullptr) ion.Add(search.Ion->AdductFormula);
      candidate.Envelope =
          IonMzEnvelope(ion, candidate.Charge,
                        search.Ion != nullptr ? IonMz::OfIonType : IonMz::OfFormCharge)
              .Peaks;
    } catch (const std::overflow_error&) {
      // More atoms than any envelope is computed for: no envelope to draw.
    }
  }
  return candidate;
}

void AnnotatedPeakSink::Add(const ResultPart& part, const PreparedPart*) {
  ForEachResult(
      part, [&](const Target& target, const TargetResult& search) { AddSearch(target, search); },
      [&](const Target& target, const ScoredTarget& scored) { AddScored(target, scored); });
}

void AnnotatedPeakSink::AddSearch(const Target& target, const TargetResult& result) {
  if (m_pending && m_pendingTarget != &target) FinishPending();
  if (!m_pending) {
    m_pending = NewPeak(target);
    m_pendingTarget = &target;
  }
  if (result.Outcome == SearchOutcome::StoppedAtCapacity) {
    // The pending peak already exists here, so a target whose searches all stopped is still
    // reported, with this count and no candidates.
    ++m_pending->SearchesAtCapacity;
    return;
  }
  // Slots are numbered from 1, so the last one is StoredCount() itself.
  for (int i = 1; i <= result.Hits.StoredCount(); ++i) {
    const Hit& hit = result.Hits.Slot(i);
    if (!IsListedHit(hit, *result.Settings)) continue;
    // As the CSV measures it: from the target itself.
    m_pending->Candidates.push_back(
        NewCandidate(hit, result, target.Mz,
                     CompositionFormula(hit, result.Settings->GroupCount, m_groupFormulas)));
  }
}

void AnnotatedPeakSink::FinishPending() {
  if (!m_pending) return;
  AnnotatedPeak peak = std::move(*m_pending);
  // A moved-from optional still holds a value, so without the reset the next call would keep an
  // emptied peak.
  m_pending.reset();
  m_pendingTarget = nullptr;
  if (peak.Candidates.empty() && peak.SearchesAtCapacity == 0) return;
  std::optional<double> smallest;
  for (std::size_t i = 0; i < peak.Candidates.size(); ++i) {
    const std::optional<double>& ppm = peak.Candidates[i].ErrorPpm;
    // The first candidate is taken even without a ppm error, and any later one with an error
    // replaces it. The strict comparison leaves ties to the earlier: errors of none, -3, 2 and -2
    // ppm choose index 0, then 1, then 2, and stay there.
    if (!peak.Best || (ppm && (!smallest || std::fabs(*ppm) < *smallest))) {
      peak.Best = i;
      if (ppm) smallest = std::fabs(*ppm);
    }
  }
  // Counted before the move, which may empty the vector before the other argument is evaluated.
  const std::size_t count = peak.Candidates.size();
  Keep(std::move(peak), count);
}

void AnnotatedPeakSink::Keep(AnnotatedPeak peak, std::size_t candidateCount) {
  peak.CandidateCount = candidateCount;
  if (m_kept == CandidatesKept::Best && peak.Best) {
    // Moved out before clear() destroys it. With Best at 2 of 5 candidates, one remains, Best
    // becomes 0 and CandidateCount stays 5.
    AnnotatedCandidate best = std::move(peak.Candidates[*peak.Best]);
    peak.Candidates.clear();
    peak.Candidates.shrink_to_fit();
    peak.Candidates.push_back(std::move(best));
    peak.Best = 0;
  }
  m_peaks.push_back(std::move(peak));
}

void AnnotatedPeakSink::AddScored(const Target& target, const ScoredTarget& scored) {
  FinishPending();
  AnnotatedPeak peak = NewPeak(target);
  peak.IsotopeOf = scored.IsotopeOf;
  for (const TargetResult& search : scored.Searches) {
    if (search.Outcome == SearchOutcome::StoppedAtCapacity) ++peak.SearchesAtCapacity;
  }
  for (const Candidate& scoredCandidate : scored.Candidates) {
    // In rank order: the first is the best.
    if (m_kept == CandidatesKept::Best && !peak.Candidates.empty()) break;
    const TargetResult& search = scored.Searches[scoredCandidate.SearchIndex];
    // As the CSV measures it: from where the search lay.
    AnnotatedCandidate candidate = NewCandidate(search.Hits.Slot(scoredCandidate.HitSlot), search,
                                                search.SearchedMz, scoredCandidate.Formula);
    candidate.Score = scoredCandidate.Score;
    candidate.ScoreText = scoredCandidate.ShownScore;
    candidate.Rank = scoredCandidate.Rank;
    candidate.SameFormula = scoredCandidate.SameFormula;
    peak.Candidates.push_back(std::move(candidate));
  }
  // Candidates come in rank order, so the first is the first of rank 1.
  if (!peak.Candidates.empty()) peak.Best = 0;
  // An isotope peak is kept even without candidates, as is one with a search stopped at capacity;
  // other empty targets are dropped.
  if (peak.Candidates.empty() && !peak.IsotopeOf && peak.SearchesAtCapacity == 0) return;
  // The count comes from the scored target because the loop may have built only the first
  // candidate.
  Keep(std::move(peak), scored.Candidates.size());
}

void AnnotatedPeakSink::Discard() {
  m_pending.reset();
  m_pendingTarget = nullptr;
  m_peaks.clear();
}

std::vector<AnnotatedPeak> AnnotatedPeakSink::TakePeaks() {
  // The last target has no successor to close it, so its peak would be missing from this batch
  // without this call.
  FinishPending();
  return std::exchange(m_peaks, {});
}

}  // namespace kestrin
