// Where the results of a run go: a table, reports, a window.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

// ForEachResult's body indexes spans of these, which a compiler may
// instantiate where the template is defined: they must be complete here.
#include "annotation/ScoredTarget.h"
#include "annotation/TargetSource.h"

namespace kestrin {

// Consecutive targets of one batch with every result of theirs, as a run
// hands them to its outputs: in a run without isotopes each target's
// searches (by isotope error, then ion type), in a run with isotopes each
// target scored. The other span is empty.
struct ResultPart {
  std::span<const Target> Targets;
  std::span<const std::vector<TargetResult>> Searches;  // Searches[i]: Targets[i]'s
  std::span<const ScoredTarget> Scored;                 // Scored[i]: Targets[i] scored
};

// What a sink makes of a part before it takes it; each sink's own kind.
class PreparedPart {
 public:
  virtual ~PreparedPart() = default;
};

// Takes every part of a run's results, in the run's order. Each part goes
// the same way to every sink: Prepare, on whichever thread searched it,
// then Add, on the run's thread. An output is complete only once Commit()
// returns. Errors are FileError naming the output.
class ResultSink {
 public:
  virtual ~ResultSink() = default;

  // Makes what Add will need of `part`, on the thread that searched (or
  // scored) it, beside other parts' searches and while the sink takes other
  // parts on the run's thread: it may read only what the sink's
  // construction set. By default nothing.
  virtual std::unique_ptr<PreparedPart> Prepare(const ResultPart&) const { return nullptr; }
  // The part, with what Prepare made of it (nullptr for nothing), which
  // stays the run's: it is freed where it was made.
  virtual void Add(const ResultPart& part, const PreparedPart* prepared) = 0;
  // Every result of the batch read after the last batch that ended (in
  // the source's order) has been handed over; called for a batch without
  // targets too.
  virtual void EndBatch() {}
  // The run is over and complete: makes the output whole.
  virtual void Commit() = 0;
  // The run was stopped: removes what the output had begun, so that
  // nothing of the run is left. (A sink destroyed without either, after a
  // failure, leaves what its own contract says.)
  virtual void Discard() = 0;
};

// Hands `part` to each sink in order, prepared on the calling thread.
inline void HandOver(const std::vector<ResultSink*>& sinks, const ResultPart& part) {
  for (ResultSink* sink : sinks) sink->Add(part, sink->Prepare(part).get());
}

// Calls onSearch(target, search) for each search of each target of the
// part, in order, or onScored(target, scored) for each scored target.
template <typename OnSearch, typename OnScored>
void ForEachResult(const ResultPart& part, OnSearch onSearch, OnScored onScored) {
  for (std::size_t i = 0; i < part.Searches.size(); ++i) {
    for (const TargetResult& search : part.Searches[i]) onSearch(part.Targets[i], search);
  }
  for (std::size_t i = 0; i < part.Scored.size(); ++i) onScored(part.Targets[i], part.Scored[i]);
}

}  // namespace kestrin
