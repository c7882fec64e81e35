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
  // The form, tolerance, ion types, rules, group formulas and isotope
  // errors, as a per-spectrum run with isotopes takes them.
  AnnotationRequest Search;
  // Taken off every observed m/z before searching: the run's error, in
  // ppm, when it is recalibrated.
  double MassOffsetPpm = 0;
};

// Reads the spectra `selection` takes from `source`, in order, for
// features. Throws FileError from the source.
RunSpectra ReadRunSpectra(SpectrumSource& source, const SpectrumSelection& selection,
                          SearchProgress& progress);

// The features of the run, and its mass error when enough confident
// features give one. Nothing when `progress` asked to stop.
std::optional<RunFeatures> FindFeatures(const FeatureRequest& request, const RunSpectra& run,
                                        SearchProgress& progress, const RunTuning& tuning = {});

// The composition measured as a found feature is, over the spectra whose
// times lie from `rtStart` to `rtEnd` (minutes; the whole run for a run
// without times), as the ion types at `ionPositions`: what a study fills
// in where a run's own search did not find it. Nothing when none of its
// ions has any signal there.
std::optional<Feature> MeasureFeature(const FeatureRequest& request, const RunSpectra& run,
                                      const Feature& wanted, std::optional<double> rtStart,
                                      std::optional<double> rtEnd);

}  // namespace kestrin
