// Annotating targets: every target of a source searched with a form, each
// result handed to the run's outputs.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "annotation/IsotopeScorer.h"
#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/IonType.h"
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
  Tolerance TargetTolerance;
  std::vector<IonType> Ions;
  // With isotopes, each target's compositions are ranked by isotope fit
  // (IsotopeScorer) and handed over with AddScored.
  std::optional<IsotopeRequest> Isotopes = std::nullopt;
  // The rules every hit keeps; none when empty.
  std::shared_ptr<const CountRules> Rules = nullptr;
  // How many threads search (WorkerPool): 1 searches on the calling
  // thread. The outputs are the same with any number.
  unsigned Threads = 1;
  // The form's numbers derived once for the run (DeriveSearchSettings of
  // Form, with the Rules), as MakeAnnotationRequest fills them in.
  SearchSettings Settings = {};
};

enum class AnnotationOutcome {
  Complete,        // every search completed
  SomeAtCapacity,  // at least one search stopped at 500 hits; the others completed
  Stopped,         // the progress asked the run to stop; nothing is committed
};

// Searches every target of `source`, batch by batch, with one
// TargetSearcher for the run, and hands each result to every sink in
// order. With isotopes, each target is searched again as its k-th isotope
// peak for k = 1 to IsotopeErrors, and its searches reach the sinks
// together, scored, once its batch is searched. With several threads the
// batches are read in order on the calling thread and searched on the
// pool's, chunk by chunk, a few chunks ahead of the results handed over,
// and a batch is scored on the thread that finishes its searches; the
// sinks and `progress` are only ever called from the calling thread, in the
// same order as with one thread, so every output is the same. Progress: the source shows which part
// it reads, and a target with a status text shows it when its results are handed over; the status
// is cleared at the end. Asks `progress` whether to stop before each batch
// and, while searches run, every few milliseconds (with one thread, before
// each block of the searches). Does not commit the sinks. The request's
// form must be within SearchLimitsProblem. Throws FileError from the source
// and the sinks.
AnnotationOutcome Annotate(const AnnotationRequest& request, TargetSource& source,
                           const std::vector<ResultSink*>& sinks, SearchProgress& progress);

}  // namespace kestrin
