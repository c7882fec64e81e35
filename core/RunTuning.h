// How a run may use the machine: what changes its speed, never its output.
#pragma once

namespace kestrin {

// Taken alike by the Calculate command (RunCalculation) and by annotation
// (Annotate): every output is the same with any value.
struct RunTuning {
  // The threads that may search, the calling one among them (1 or more):
  // for Calculate, those that build a large table of tail sums; for
  // annotation, the WorkerPool's.
  unsigned Threads = 1;
};

}  // namespace kestrin
