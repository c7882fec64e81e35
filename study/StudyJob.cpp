#include "study/StudyJob.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <future>

#include "annotation/SpectrumSource.h"
#include "annotation/WorkerPool.h"
#include "core/SearchProgress.h"
#include "features/FeatureTable.h"
#include "files/FileError.h"
#include "files/SampleSheet.h"

namespace kestrin {
namespace {

// A run under way on a pool's thread sees the calling thread's progress
// only through this flag: the progress itself is called from the calling
// thread alone.
class FlagProgress : public SilentProgress {
 public:
  explicit FlagProgress(const std::atomic<bool>& stop) : m_stop(stop) {}
  bool StopRequested() override { return m_stop.load(std::memory_order_relaxed); }

 private:
  const std::atomic<bool>& m_stop;
};

// Every spectrum of a run of several needs a time: without one its
// features cannot be placed against another run's.
void RequireTimes(const RunSpectra& spectra, const std::string& name) {
  if (spectra.Spectra.size() < 2) return;
  const auto untimed =
      std::count_if(spectra.Spectra.begin(), spectra.Spectra.end(),
                    [](const RunSpectrum& spectrum) { return !spectrum.RetentionMinutes; });
  if (untimed == 0) return;
  const auto first = std::find_if(spectra.Spectra.begin(), spectra.Spectra.end(),
                                  [](const RunSpectrum& s) { return !s.RetentionMinutes; });
  throw FileError(FileError::Kind::Layout, name,
                  std::to_string(untimed) + " of its " + std::to_string(spectra.Spectra.size()) +
                      " spectra have no retention time (the first at position " +
                      std::to_string(first->Position) +
                      "); a run of several spectra needs them to be aligned in a study");
}

// Runs `job(k)` for k = 0 .. count-1 on the pool, keeping `progress`
// informed in order and passing its stop on. Returns false when stopped;
// rethrows the first error in order once every job has ended.
template <typename Job>
bool EachRun(std::size_t count, unsigned threads, SearchProgress& progress, Job job) {
  std::atomic<bool> stop{false};
  FlagProgress flag(stop);
  std::vector<std::future<bool>> done;
  std::exception_ptr error;
  {
    WorkerPool pool(std::min<unsigned>(threads, static_cast<unsigned>(count)));
    for (std::size_t k = 0; k < count; ++k) {
      done.push_back(pool.Submit([&job, &flag, k] { return job(k, flag); }));
    }
    for (std::size_t k = 0; k < count; ++k) {
      while (done[k].wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (progress.StopRequested()) stop = true;
      }
      try {
        if (!done[k].get()) stop = true;
      } catch (...) {
        if (!error) error = std::current_exception();
        stop = true;
      }
      if (!stop) progress.ShowCount({ProgressUnit::Runs, k + 1, count});
    }
  }
  if (error) std::rethrow_exception(error);
  return !stop && !progress.StopRequested();
}

// Each target measured in the run with the request the run's features
// were found with; a target without signal there is left out. Nothing
// when `progress` asked to stop, which it is asked before each target.
std::optional<std::vector<StudyFill>> FillRun(const FeatureRequest& request,
                                              const RunSpectra& spectra,
                                              const std::vector<FillTarget>& targets,
                                              SearchProgress& progress) {
  std::vector<StudyFill> fills;
  for (const FillTarget& target : targets) {
    if (progress.StopRequested()) return std::nullopt;
    const std::optional<Feature> measured =
        MeasureFeature(request, spectra, target.Wanted, target.RtStart, target.RtEnd);
    if (measured) fills.push_back({target.Number, StudyFeatureOf(*measured)});
  }
  return fills;
}

}  // namespace

std::optional<StudyRun> FindStudyRun(const StudySettings& settings, SpectrumSource& source,
                                     SearchProgress& progress, unsigned threads) {
  const RunSpectra spectra = ReadRunSpectra(source, settings.Selection, progress);
  RequireTimes(spectra, source.Name());
  const RunTuning tuning{threads};
  FeatureRequest request = settings.Request;
  request.MassOffsetPpm = 0;
  std::optional<RunFeatures> found = FindFeatures(request, spectra, progress, tuning);
  if (!found) return std::nullopt;
  if (settings.Recalibrate == MassRecalibration::On && found->MassError) {
    request.MassOffsetPpm = found->MassError->Ppm;
    found = FindFeatures(request, spectra, progress, tuning);
    if (!found) return std::nullopt;
  }
  StudyRun run;
  run.HasTimes = spectra.Spectra.size() > 1;
  run.MassOffsetPpm = request.MassOffsetPpm;
  for (const Feature& feature : found->Features) {
    if (feature.Rank == 1 && KeptByMinScore(feature, settings.MinScore)) {
      run.Features.push_back(StudyFeatureOf(feature));
    }
  }
  return run;
}

std::optional<std::vector<StudyFill>> FillStudyRun(const StudySettings& settings,
                                                   const StudyRun& run,
                                                   const StudyAlignment& alignment,
                                                   std::size_t runIndex, SpectrumSource& source,
                                                   SearchProgress& progress) {
  const std::vector<FillTarget> targets = FillTargets(alignment, runIndex, run.HasTimes);
  if (targets.empty()) return std::vector<StudyFill>{};
  const RunSpectra spectra = ReadRunSpectra(source, settings.Selection, progress);
  FeatureRequest request = settings.Request;
  request.MassOffsetPpm = run.MassOffsetPpm;
  return FillRun(request, spectra, targets, progress);
}

std::optional<StudyResult> RunStudy(const StudySettings& settings, const SampleSheet& sheet,
                                    const RunOpener& open, SearchProgress& progress) {
  const std::size_t count = sheet.Samples.size();
  const unsigned threads = std::max(1u, settings.Threads);
  // Fewer runs than threads: the threads left over search within runs.
  const unsigned perRun =
      std::max(1u, threads / static_cast<unsigned>(std::min<std::size_t>(count, threads)));
  StudyResult result;
  std::vector<std::optional<StudyRun>> runs(count);
  const bool found = EachRun(count, threads, progress, [&](std::size_t k, SearchProgress& flag) {
    const std::unique_ptr<SpectrumSource> source = open(sheet.Samples[k].File);
    runs[k] = FindStudyRun(settings, *source, flag, perRun);
    return runs[k].has_value();
  });
  if (!found) return std::nullopt;
  for (std::optional<StudyRun>& run : runs) result.Runs.push_back(std::move(*run));

  result.Alignment = AlignStudy(result.Runs);

  std::vector<std::optional<std::vector<StudyFill>>> fills(count);
  const bool filled = EachRun(count, threads, progress, [&](std::size_t k, SearchProgress& flag) {
    // A run that found every aligned feature is not opened again.
    if (FillTargets(result.Alignment, k, result.Runs[k].HasTimes).empty()) {
      fills[k].emplace();
      return true;
    }
    const std::unique_ptr<SpectrumSource> source = open(sheet.Samples[k].File);
    fills[k] = FillStudyRun(settings, result.Runs[k], result.Alignment, k, *source, flag);
    return fills[k].has_value();
  });
  if (!filled) return std::nullopt;
  for (std::optional<std::vector<StudyFill>>& fill : fills)
    result.Fills.push_back(std::move(*fill));
  return result;
}

}  // namespace kestrin
