#include "annotation/Annotation.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "annotation/ResultSink.h"
#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/SearchProgress.h"

namespace kestrin {

namespace {

void ShowTargetStatus(const Target& target, SearchProgress& progress) {
  if (target.Status.empty()) return;
  progress.ShowStatus(target.Status);
  progress.Repaint();
}

// One batch searched at every isotope error, scored and handed over.
bool AnnotateScored(const AnnotationRequest& request, const TargetBatch& batch,
                    const std::vector<double>& targets, IsotopeScorer& scorer,
                    const std::vector<ResultSink*>& sinks, SearchProgress& progress,
                    bool& anyAtCapacity) {
  std::vector<std::vector<TargetResult>> searches(batch.Targets.size());
  const std::size_t searchesPerTarget =
      static_cast<std::size_t>(request.Isotopes->IsotopeErrors + 1) *
      std::max<std::size_t>(request.Ions.size(), 1);
  for (std::vector<TargetResult>& target : searches) target.reserve(searchesPerTarget);
  for (int isotope = 0; isotope <= request.Isotopes->IsotopeErrors; ++isotope) {
    const bool searched = SearchAroundTargets(
        request.Form, targets, request.TargetTolerance, request.Ions, request.Rules, progress,
        [&](std::size_t i, TargetResult& result) {
          // As without isotopes, one progress line per target as its first
          // search ends, while the batch is searched.
          if (isotope == 0 && result.IonPosition == 0) ShowTargetStatus(batch.Targets[i], progress);
          searches[i].push_back(std::move(result));
        },
        isotope);
    if (!searched) return false;
  }
  const std::vector<ScoredTarget> scored = scorer.Score(batch, std::move(searches));
  for (std::size_t i = 0; i < scored.size(); ++i) {
    for (const TargetResult& search : scored[i].Searches) {
      if (search.Outcome == SearchOutcome::StoppedAtCapacity) anyAtCapacity = true;
    }
    for (ResultSink* sink : sinks) sink->AddScored(batch.Targets[i], scored[i]);
  }
  return true;
}

}  // namespace

AnnotationOutcome Annotate(const AnnotationRequest& request, TargetSource& source,
                           const std::vector<ResultSink*>& sinks, SearchProgress& progress) {
  bool anyAtCapacity = false;
  std::optional<IsotopeScorer> scorer;
  if (request.Isotopes)
    scorer.emplace(*request.Isotopes, request.TargetTolerance, !request.Ions.empty());
  TargetBatch batch;
  std::vector<double> targets;
  while (true) {
    if (progress.StopRequested()) return AnnotationOutcome::Stopped;
    if (!source.NextBatch(batch, progress)) break;
    targets.clear();
    for (const Target& target : batch.Targets) targets.push_back(target.Mz);
    if (scorer) {
      if (!AnnotateScored(request, batch, targets, *scorer, sinks, progress, anyAtCapacity)) {
        return AnnotationOutcome::Stopped;
      }
      continue;
    }
    const bool searched =
        SearchAroundTargets(request.Form, targets, request.TargetTolerance, request.Ions,
                            request.Rules, progress, [&](std::size_t i, TargetResult& result) {
                              const Target& target = batch.Targets[i];
                              // One progress line per target, however many
                              // ion types it is searched as.
                              if (result.IonPosition == 0) ShowTargetStatus(target, progress);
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
