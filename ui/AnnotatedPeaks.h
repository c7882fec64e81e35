// A run's results as plain values for the spectrum window: each annotated
// peak and its candidates, as the CSV table lists them.
#pragma once

#include <QMetaType>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "annotation/ResultSink.h"
#include "annotation/ScoredTarget.h"
#include "core/ElementMasses.h"
#include "core/FormState.h"
#include "isotopes/Envelope.h"
#include "isotopes/IsotopeScore.h"

namespace kestrin {

struct Hit;

// One composition found for a peak. Texts are bytes as the CSV writes them
// (group names are Latin-1).
struct AnnotatedCandidate {
  std::array<std::int16_t, MaxGroups> Counts{};  // each counted group's count, by row
  std::string Composition;         // the CSV's composition column: "Hex5HexNAc4NeuAc2"
  std::string Formula;             // the neutral formula in Hill order; empty without one
  std::string Ion;                 // the ion type as typed; empty for the form's own charge
  double Charge = 1;               // signed: the ion type's, or the form's
  double Mz = 0;                   // the composition's own (monoisotopic) m/z
  double ErrorDa = 0;              // the CSV's error_da, from where the peak's search lay
  std::optional<double> ErrorPpm;  // the CSV's error_ppm; nothing at a searched m/z of 0
  std::string ErrorPpmText;        // with the CSV's three decimals
  std::optional<double> Score;     // the isotope score, when there is one
  std::string ScoreText;           // ScoreText of it, as the CSV shows it; empty without
  int IsotopeError = 0;            // the peak is this isotope of the composition's ion
  int Rank = 0;                    // by isotope score from 1; 0 in a run without isotopes
  int SameFormula = 0;             // Candidate::SameFormula; 0 without isotopes
  // The predicted envelope of its ion in m/z (IonEnvelope), worked out only
  // with every candidate of a peak (CandidatesKept::All); empty without a
  // formula.
  std::vector<IsotopePeak> Envelope;
};

// One target of a run that has candidates, is an isotope peak, or had a
// search stop at 500 hits.
struct AnnotatedPeak {
  std::size_t SpectrumPosition = 0;  // 1-based in the file; 0 for a peak list
  std::string NativeId;              // the spectrum's; empty for a peak list
  int LineNumber = 0;                // the peak's line in its list; 0 for a spectrum
  std::string Label;                 // the peak list's label; empty for a spectrum
  double Mz = 0;
  std::optional<double> Intensity;
  // In the CSV's order: by rank with isotopes, else by ion type and m/z.
  // With CandidatesKept::Best only the best of them.
  std::vector<AnnotatedCandidate> Candidates;
  std::size_t CandidateCount = 0;  // all of them, kept or not
  // Which isotope of which lower peak it is; it then has no candidates.
  std::optional<IsotopePeakOf> IsotopeOf;
  int SearchesAtCapacity = 0;  // its searches that stopped at 500 hits
  // The index of the best candidate among Candidates: with isotopes the
  // first of rank 1, without the one of the smallest absolute ppm error
  // (the first of those). Nothing when there is no candidate.
  std::optional<std::size_t> Best;
};

// The results of one batch: one spectrum, or the whole peak list.
struct AnnotatedBatch {
  std::size_t SpectrumPosition = 0;  // 1-based; 0 for a peak list
  std::string NativeId;
  std::optional<double> RetentionTime;  // seconds; nothing when the file gives none
  // The peaks of the spectrum (of the list: those with an intensity).
  std::size_t PeakCount = 0;
  std::vector<AnnotatedPeak> Annotated;  // in the CSV's order
};

// Which of a peak's candidates a sink keeps: a whole run's peaks are shown
// by their best, and the candidates of a peak worked out again when it is
// chosen (the candidates of a run of a million combinations fill gigabytes).
enum class CandidatesKept {
  Best,  // the best, and how many there are
  All,   // every one, each with its predicted envelope
};

// Where a run's targets come from.
enum class TargetOrigin {
  Spectra,   // a spectrum's native id
  PeakList,  // a peak list's line
};

// A sink that turns each target's results into AnnotatedPeaks, collected
// until taken. Commit and Discard keep nothing of their own.
class AnnotatedPeakSink : public ResultSink {
 public:
  // `groupNames`: the form's counted groups (CountedGroupNames), which
  // name the compositions; `groupFormulas`: each counted group's formula,
  // which gives candidates their formulas in a run without isotopes too.
  AnnotatedPeakSink(std::vector<std::string> groupNames,
                    const std::array<std::optional<ElementFormula>, MaxGroups>& groupFormulas,
                    TargetOrigin origin, CandidatesKept kept);

  // The spectrum the next targets are of. A run without isotopes hands
  // over a target's searches one after another within its batch.
  void BeginSpectrum(std::size_t position);

  void Add(const ResultPart& part, const PreparedPart* prepared) override;
  void Commit() override {}
  void Discard() override;

  // The peaks annotated since the last call, in the order they came.
  std::vector<AnnotatedPeak> TakePeaks();

 private:
  void AddSearch(const Target& target, const TargetResult& result);
  void AddScored(const Target& target, const ScoredTarget& scored);
  AnnotatedPeak NewPeak(const Target& target) const;
  AnnotatedCandidate NewCandidate(const Hit& hit, const TargetResult& search, double searchedMz,
                                  const std::optional<ElementFormula>& formula) const;
  // Moves the peak being filled by Add, if any, to the taken ones.
  void FinishPending();
  // Adds the peak of `candidateCount` candidates to the taken ones, with as
  // many of them as are kept.
  void Keep(AnnotatedPeak peak, std::size_t candidateCount);

  std::vector<std::string> m_groupNames;
  std::array<std::optional<ElementFormula>, MaxGroups> m_groupFormulas;
  TargetOrigin m_origin;
  CandidatesKept m_kept;
  std::size_t m_position = 0;
  // A run without isotopes hands over each target's searches one by one,
  // one after another: the target they are of and its peak so far.
  const Target* m_pendingTarget = nullptr;
  std::optional<AnnotatedPeak> m_pending;
  std::vector<AnnotatedPeak> m_peaks;
};

}  // namespace kestrin

Q_DECLARE_METATYPE(kestrin::AnnotatedBatch)
Q_DECLARE_METATYPE(kestrin::AnnotatedPeak)
