// Annotating targets: every target of a source searched with a form, each
// result handed to the run's outputs.
#pragma once

#include <optional>
#include <vector>

#include "annotation/IsotopeScorer.h"
#include "core/FormState.h"
#include "core/IonType.h"
#include "core/RunTuning.h"
#include "core/SearchSettings.h"
#include "core/Tolerance.h"

namespace kestrin {

class ResultSink;
class SearchProgress;
class TargetSource;

// What to search each target with: the form's groups, maxima, minima and
// charge (or each ion type's charge and adduct), around the target by the
// tolerance.
struct AnnotationRequest {
  FormState Form;
  // The form's numbers, derived once for the run (DeriveSearchSettings of
  // Form), with the rules every hit keeps (none when Rules is empty):
  // what the search, the scores and the sinks' group names are made of.
  SearchSettings Settings;
  Tolerance TargetTolerance;
  std::vector<IonType> Ions;
  // With isotopes, each target's compositions are ranked by isotope fit
  // (IsotopeScorer) and handed over scored.
  std::optional<IsotopeRequest> Isotopes = std::nullopt;
};

enum class AnnotationOutcome {
  Complete,        // every search completed
  SomeAtCapacity,  // at least one search stopped at 500 hits; the others completed
  Stopped,         // the progress asked the run to stop; nothing is committed
};

// Searches every target of `source`, batch by batch, with one
// TargetSearcher for the run and the request's settings, and
// hands the results to every sink in order, as parts (ResultPart), each
// Prepared on the thread that searched it and then Added. With isotopes,
// each target is searched again as its k-th isotope peak for k = 1 to
// IsotopeErrors, and its batch reaches the sinks as one part of scored
// targets once it is searched. With several threads (tuning.Threads; 1
// searches on the calling thread) the batches are read in order on a
// thread of their own or the calling one and searched on the pool's,
// chunk by chunk, a few chunks ahead of the results handed over, and a
// batch is scored on the thread that finishes its searches; the sinks'
// Add and `progress` are only ever called from the calling thread, in the
// same order as with one thread, so every output is the same. Progress:
// what the source counts (its spectra) shows when the run waits for that
// batch's results, and a batch's counted targets (TargetBatch::
// CountedTargets) are counted as their results are handed over; the
// status is cleared at the end. Asks `progress` whether to stop before
// each batch and, while searches run, every few milliseconds (with one
// thread, before each block of the searches). Does not commit the sinks.
// The request's form must be within SearchLimitsProblem. Throws FileError
// from the source and the sinks.
AnnotationOutcome Annotate(const AnnotationRequest& request, TargetSource& source,
                           const std::vector<ResultSink*>& sinks, SearchProgress& progress,
                           const RunTuning& tuning = {});

}  // namespace kestrin
