// Mass traces: a peak followed over consecutive spectra at one m/z.
#pragma once

#include <cstddef>
#include <vector>

#include "core/Tolerance.h"

namespace kestrin {

class RunView;
class WorkerPool;

struct MassTrace {
  double Mz = 0;  // intensity-weighted over its peaks
  std::size_t FirstSpectrum = 0;
  std::size_t LastSpectrum = 0;
  std::size_t Scans = 0;  // the spectra holding one of its peaks
};

// A trace goes on over this many spectra without its peak, and no more.
inline constexpr std::size_t TraceGap = 2;
// In a run of many spectra a trace of fewer scans is noise.
inline constexpr std::size_t MinTraceScans = 3;

// The fewest scans a trace or an elution of `run` holds: MinTraceScans,
// or every spectrum of a run of fewer.
std::size_t MinScansOf(const RunView& run);

// The run's traces, apex first as OpenMS's mass-trace detection makes
// them: the most intense peak not yet in a trace starts one, which takes,
// spectrum after spectrum on each side, the free peak nearest its m/z so
// far within the tolerance, until TraceGap spectra in a row hold none.
// Every peak is in one trace; those of fewer than MinScansOf(run) scans are
// left out. In increasing m/z, the same with any pool; a pool's threads
// look for the peaks that start none.
std::vector<MassTrace> FindMassTraces(const RunView& run, const Tolerance& tolerance,
                                      WorkerPool& pool);

}  // namespace kestrin
