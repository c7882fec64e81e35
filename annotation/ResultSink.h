// Where the results of a run go: a table, reports, a window.
#pragma once

#include <string>
#include <string_view>

namespace kestrin {

struct ScoredTarget;
struct Target;
struct TargetResult;

// Takes each target's results as the run makes them, in the run's order.
// An output is complete only once Commit() returns. Errors are FileError
// naming the output.
class ResultSink {
 public:
  virtual ~ResultSink() = default;

  // One search of `target` (one per ion type, in the list's order).
  virtual void Add(const Target& target, const TargetResult& result) = 0;
  // Appends to `text` what Add would write of one search, made beforehand
  // on the thread that searched it, while the sink takes other results on
  // the run's thread: it may read only what the sink's construction set.
  // The run then hands the search over with AddPrepared instead of Add. By
  // default nothing.
  virtual void PrepareText(const Target&, const TargetResult&, std::string&) const {}
  // Add, with what PrepareText made of the same search.
  virtual void AddPrepared(const Target& target, const TargetResult& result, std::string_view) {
    Add(target, result);
  }
  // All of `target`'s searches with their candidates ranked by isotope fit,
  // or the isotope peak it was recognised as: a run with isotopes hands
  // over each target once this way instead.
  virtual void AddScored(const Target& target, const ScoredTarget& scored) = 0;
  // As PrepareText and AddPrepared, for a scored target.
  virtual void PrepareScoredText(const Target&, const ScoredTarget&, std::string&) const {}
  virtual void AddPreparedScored(const Target& target, const ScoredTarget& scored,
                                 std::string_view) {
    AddScored(target, scored);
  }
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

}  // namespace kestrin
