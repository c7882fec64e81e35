// A study in one process: every run's features found, on several threads,
// the runs aligned, every run filled, on several threads again. What is
// kept between runs is their features, never their spectra.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "annotation/AnnotationJob.h"
#include "annotation/SpectrumSelection.h"
#include "features/FeatureSearch.h"
#include "study/StudyAlignment.h"
#include "study/StudyFilling.h"
#include "study/StudyRun.h"

namespace kestrin {

class SearchProgress;
class SpectrumSource;
struct SampleSheet;

// The settings every run of a study is searched with.
struct StudySettings {
  FeatureRequest Request;  // MassOffsetPpm is the run's own and set per run
  // On: a run whose search gives its mass error is searched again with it
  // taken off (FeatureRequest::MassOffsetPpm).
  MassRecalibration Recalibrate = MassRecalibration::Off;
  // Features KeptByMinScore does not keep do not enter the study.
  double MinScore = 0;
  SpectrumSelection Selection;
  unsigned Threads = 1;  // 1 or more; no output depends on it
};

// Opens a run's file (FileError when it cannot be read).
using RunOpener = std::function<std::unique_ptr<SpectrumSource>(const std::string& path)>;

// The run's rank-1 features scoring at least the minimum (FindFeatures on
// the spectra the selection takes, searched again with its mass error taken off when recalibrated
// and the first search gives one). A run of one spectrum has no times.
// Throws FileError from the source, and naming the source when the run
// holds several spectra and one of them has no retention time. Nothing
// when `progress` asked to stop.
std::optional<StudyRun> FindStudyRun(const StudySettings& settings, SpectrumSource& source,
                                     SearchProgress& progress, unsigned threads = 1);

// The aligned features the run did not find (FillTargets), each measured
// in it with MeasureFeature and the run's own offset. Throws FileError
// from the source. Nothing when `progress` asked to stop.
std::optional<std::vector<StudyFill>> FillStudyRun(const StudySettings& settings,
                                                   const StudyRun& run,
                                                   const StudyAlignment& alignment,
                                                   std::size_t runIndex, SpectrumSource& source,
                                                   SearchProgress& progress);

struct StudyResult {
  std::vector<StudyRun> Runs;  // in sheet order
  StudyAlignment Alignment;
  std::vector<std::vector<StudyFill>> Fills;  // one list a run
};

// The whole study of the sheet's runs: FindStudyRun of each, AlignStudy,
// FillStudyRun of each. The runs are searched and filled on
// settings.Threads threads, a run at a time on each, so that at most that
// many runs' spectra are held at once; each run's search is given the
// threads left over when there are fewer runs than threads. `progress`
// is called on the calling thread only: ProgressUnit::Runs counts the
// runs as their features are found and again as they are filled, and it
// is asked to stop while runs are under way. The first error of a run,
// in sheet order, is thrown once the runs under way have ended. Nothing
// when `progress` asked to stop.
std::optional<StudyResult> RunStudy(const StudySettings& settings, const SampleSheet& sheet,
                                    const RunOpener& open, SearchProgress& progress);

}  // namespace kestrin
