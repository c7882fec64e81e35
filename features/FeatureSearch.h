// Finding a run's features: every candidate composition's ions traced over
// the run's spectra, split into elutions, merged over ion types and charge
// states, scored on the envelope summed over the elution and ranked
// within each signal.
#pragma once

#include <optional>

#include "annotation/Annotation.h"
#include "annotation/SpectrumSelection.h"
#include "core/RunTuning.h"
#include "features/Feature.h"

namespace kestrin {

class SearchProgress;
class SpectrumSource;

struct FeatureRequest {
  // The form, its settings (with the rules), tolerance, ion types, group
  // formulas and isotope errors, as a per-spectrum run with isotopes takes
  // them.
  AnnotationRequest Search;
  // Taken off every observed m/z before searching: the run's error, in
  // ppm, when it is recalibrated.
  double MassOffsetPpm = 0;
};

// Reads the spectra `selection` takes from `source`, in order, for
// features: each one's peaks the selection keeps (KeptPeaks), of an
// intensity above 0, in increasing m/z, its time in minutes. Shows each
// spectrum's position as it reads it (ShowCount). Throws FileError from
// the source, and naming the source for a peak that is not a finite
// number, for no spectrum of the MS level and for spectra without peaks.
RunSpectra ReadRunSpectra(SpectrumSource& source, const SpectrumSelection& selection,
                          SearchProgress& progress);

// The features of the run, and its mass error when enough confident
// features give one. Nothing when `progress` asked to stop.
//
// Each of the run's mass traces (FindMassTraces, of three scans or more in
// a run of several spectra) is searched once at its m/z, as each ion type
// and isotope error; each composition met is read, as each ion type it
// was met as, over the spectra about its traces, cut into elutions
// (FindElutions), whose ion types are merged into features
// (AssembleFeature: the isotope error, area, height, summed envelope and
// its score, EnvelopeAngleScore, the mass error), ranked into signals
// (SignalRanking) once by score and then by score and mass error less the
// run's (ModalMassError). MassError: the median error of the rank-1
// features scoring ConfidentScore over ConfidentScans spectra, none with
// fewer than MassErrorFeatures of them. Request.Search.Isotopes gives the
// group formulas; without them no composition has an envelope, and the
// run no feature. On tuning.Threads threads (a WorkerPool), with the same
// features on any number. Progress: the traces searched, as targets
// (ShowCount); asks `progress` whether to stop between jobs and while
// they run.
std::optional<RunFeatures> FindFeatures(const FeatureRequest& request, const RunSpectra& run,
                                        SearchProgress& progress, const RunTuning& tuning = {});

// The composition measured as a found feature is, over the spectra whose
// times lie from `rtStart` to `rtEnd` (minutes; the whole run for a run
// without times), as the ion types at `ionPositions`: what a study fills
// in where a run's own search did not find it. The ion types are those of
// `wanted`'s Ions (IonPosition), its isotope error kept; rank 1, signal 0.
// Nothing when none of its ions has any signal there.
std::optional<Feature> MeasureFeature(const FeatureRequest& request, const RunSpectra& run,
                                      const Feature& wanted, std::optional<double> rtStart,
                                      std::optional<double> rtEnd);

}  // namespace kestrin
