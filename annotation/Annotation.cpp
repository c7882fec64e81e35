#include "annotation/Annotation.h"

#include "annotation/ResultSink.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/SearchProgress.h"

namespace kestrin {

AnnotationOutcome Annotate(const AnnotationRequest& request, TargetSource& source,
                           const std::vector<ResultSink*>& sinks, SearchProgress& progress) {
  bool anyAtCapacity = false;
  std::vector<Target> batch;
  std::vector<double> targets;
  while (true) {
    if (progress.StopRequested()) return AnnotationOutcome::Stopped;
    if (!source.NextBatch(batch, progress)) break;
    targets.clear();
    for (const Target& target : batch) targets.push_back(target.Mz);
    const bool searched =
        SearchAroundTargets(request.Form, targets, request.TargetTolerance, request.Ions, progress,
                            [&](std::size_t i, TargetResult& result) {
                              const Target& target = batch[i];
                              // One progress line per target, however many
                              // ion types it is searched as.
                              if (result.IonPosition == 0 && !target.Status.empty()) {
                                progress.ShowStatus(target.Status);
                                progress.Repaint();
                              }
                              if (result.Outcome == SearchOutcome::StoppedAtCapacity) {
                                anyAtCapacity = true;
                              }
                              for (ResultSink* sink : sinks) sink->Add(target, result);
                            });
    if (!searched) return AnnotationOutcome::Stopped;
  }
  progress.ShowStatus("");
  source.CheckSomethingSearched();
  return anyAtCapacity ? AnnotationOutcome::SomeAtCapacity : AnnotationOutcome::Complete;
}

}  // namespace kestrin
