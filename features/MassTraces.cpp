#include "features/MassTraces.h"

#include <algorithm>
#include <cstdint>
#include <future>
#include <optional>
#include <span>

#include "annotation/WorkerPool.h"
#include "features/RunView.h"

namespace kestrin {
namespace {

struct Seed {
  double Intensity;
  std::uint32_t Spectrum;
  std::uint32_t Index;
};

// A trace being grown: its weighted m/z so far.
struct Growing {
  double WeightedMz = 0;
  double Weight = 0;
  double Mz() const { return WeightedMz / Weight; }
  void Take(const Peak& peak) {
    WeightedMz += peak.Mz * peak.Intensity;
    Weight += peak.Intensity;
  }
};

// Whether each peak has another within the tolerance of its m/z in one of
// the TraceGap + 1 spectra on either side; by run-wide number. Each
// spectrum's own flags are set by one job, walking it beside each of its
// neighbours, both in increasing m/z.
std::vector<char> HasNeighbour(const RunView& run, const Tolerance& tolerance, WorkerPool& pool) {
  std::vector<char> near(run.PeakCount(), 0);
  const auto markSpectrum = [&](std::size_t s) {
    const auto peaks = run.Peaks(s);
    for (std::size_t d = 1; d <= TraceGap + 1; ++d) {
      for (const std::size_t other : {s + d, s - d}) {
        if (other >= run.Count()) continue;  // below 0 wraps beyond the run
        const auto to = run.Peaks(other);
        // The first of the other at or above each window's low end moves
        // only up, as the windows do.
        std::size_t j = 0;
        for (std::size_t i = 0; i < peaks.size(); ++i) {
          const double halfWidth = tolerance.HalfWidth(peaks[i].Mz);
          while (j < to.size() && to[j].Mz < peaks[i].Mz - halfWidth) ++j;
          if (j < to.size() && to[j].Mz <= peaks[i].Mz + halfWidth) near[run.PeakId(s, i)] = 1;
        }
      }
    }
  };
  constexpr std::size_t SpectraPerJob = 64;
  std::vector<std::future<bool>> jobs;
  for (std::size_t from = 0; from < run.Count(); from += SpectraPerJob) {
    jobs.push_back(pool.Submit([&, from] {
      for (std::size_t s = from; s < std::min(run.Count(), from + SpectraPerJob); ++s) {
        markSpectrum(s);
      }
      return true;
    }));
  }
  for (std::future<bool>& job : jobs) job.get();
  return near;
}

}  // namespace

std::size_t MinScansOf(const RunView& run) { return std::min(MinTraceScans, run.Count()); }

std::vector<MassTrace> FindMassTraces(const RunView& run, const Tolerance& tolerance,
                                      WorkerPool& pool) {
  const std::size_t minScans = MinScansOf(run);
  // A peak with no other within the tolerance of it nearby starts a trace
  // of itself alone, since its trace's m/z stays its own: with more than
  // one scan wanted, it starts none. Taken into another's trace it still
  // may be, from that trace's m/z.
  const std::vector<char> near =
      minScans > 1 ? HasNeighbour(run, tolerance, pool) : std::vector<char>(run.PeakCount(), 1);
  std::vector<Seed> seeds;
  for (std::size_t s = 0; s < run.Count(); ++s) {
    const auto peaks = run.Peaks(s);
    for (std::size_t i = 0; i < peaks.size(); ++i) {
      if (peaks[i].Intensity > 0 && near[run.PeakId(s, i)]) {
        seeds.push_back(
            {peaks[i].Intensity, static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(i)});
      }
    }
  }
  // Ties in the order of the run, so that the traces never depend on the
  // sort's whims.
  std::sort(seeds.begin(), seeds.end(), [](const Seed& a, const Seed& b) {
    if (a.Intensity != b.Intensity) return a.Intensity > b.Intensity;
    if (a.Spectrum != b.Spectrum) return a.Spectrum < b.Spectrum;
    return a.Index < b.Index;
  });

  std::vector<bool> used(run.PeakCount(), false);
  // The free peak of spectrum `s` nearest to `mz` within the tolerance.
  const auto freeNearest = [&](std::size_t s, double mz) -> std::optional<std::size_t> {
    const auto peaks = run.Peaks(s);
    const double halfWidth = tolerance.HalfWidth(mz);
    auto it = std::lower_bound(peaks.begin(), peaks.end(), mz - halfWidth,
                               [](const Peak& peak, double low) { return peak.Mz < low; });
    std::optional<std::size_t> nearest;
    double distance = 0;
    for (; it != peaks.end() && it->Mz <= mz + halfWidth; ++it) {
      const auto index = static_cast<std::size_t>(it - peaks.begin());
      if (used[run.PeakId(s, index)] || it->Intensity <= 0) continue;
      const double d = it->Mz > mz ? it->Mz - mz : mz - it->Mz;
      if (!nearest || d < distance) {
        nearest = index;
        distance = d;
      }
    }
    return nearest;
  };

  std::vector<MassTrace> traces;
  for (const Seed& seed : seeds) {
    if (used[run.PeakId(seed.Spectrum, seed.Index)]) continue;
    used[run.PeakId(seed.Spectrum, seed.Index)] = true;
    Growing growing;
    growing.Take(run.Peaks(seed.Spectrum)[seed.Index]);
    MassTrace trace;
    trace.FirstSpectrum = trace.LastSpectrum = seed.Spectrum;
    trace.Scans = 1;
    // Outwards from the apex, one side and then the other.
    for (const int step : {1, -1}) {
      std::size_t missing = 0;
      for (auto s = static_cast<std::ptrdiff_t>(seed.Spectrum) + step;
           s >= 0 && static_cast<std::size_t>(s) < run.Count() && missing <= TraceGap; s += step) {
        const auto spectrum = static_cast<std::size_t>(s);
        const std::optional<std::size_t> found = freeNearest(spectrum, growing.Mz());
        if (!found) {
          ++missing;
          continue;
        }
        missing = 0;
        used[run.PeakId(spectrum, *found)] = true;
        growing.Take(run.Peaks(spectrum)[*found]);
        ++trace.Scans;
        trace.FirstSpectrum = std::min(trace.FirstSpectrum, spectrum);
        trace.LastSpectrum = std::max(trace.LastSpectrum, spectrum);
      }
    }
    if (trace.Scans < minScans) continue;
    trace.Mz = growing.Mz();
    traces.push_back(trace);
  }
  std::sort(traces.begin(), traces.end(), [](const MassTrace& a, const MassTrace& b) {
    if (a.Mz != b.Mz) return a.Mz < b.Mz;
    return a.FirstSpectrum < b.FirstSpectrum;
  });
  return traces;
}

}  // namespace kestrin
