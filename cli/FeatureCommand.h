// kestrin-report's features run: a run's features and its mass error, then
// the features table and, with --skyline, their Skyline list.
#pragma once

#include <atomic>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/AnnotationJob.h"
#include "annotation/SpectrumSelection.h"
#include "cli/ConsoleHost.h"
#include "core/RunTuning.h"
#include "features/FeatureSearch.h"

namespace kestrin {

class SpectrumSource;
struct ListedPeak;

// What kestrin-report's options make a features run.
struct FeatureCommandRun {
  // The search, with isotopes, and no mass offset: the run's own error
  // is taken off only with Recalibrate.
  FeatureRequest Request;
  // The run: the spectra of a spectra file that the selection takes, or
  // the one spectrum of a peak list.
  std::optional<std::string> SpectrumPath;
  std::optional<std::string> PeakListPath;
  SpectrumSelection Selection;
  std::string FeaturesPath;  // "-" for standard output
  std::optional<std::string> SkylinePath;
  std::vector<std::string> GroupNames;  // the form's counted groups (CountedGroupNames)
  double MinScore = 0;
  MassRecalibration Recalibrate = MassRecalibration::Off;
  RunTuning Tuning;
  ProgressLines Lines = ProgressLines::Logged;
};

// The usage error of a peak list's line without an intensity, which
// `option` needs on every line.
std::string PeakWithoutIntensity(const std::string& path, const ListedPeak& peak,
                                 std::string_view option);

// The line that says the run's mass error, after the program's name: "mass
// error of the run: +3.52 ppm (median of 12 features)", or that too few
// confident features gave none. `what` names the error: "mass error of
// the run", "mass error after recalibrating".
std::string MassErrorLine(std::string_view what, const std::optional<RunMassError>& error);

// Runs the features run of `run` and returns kestrin-report's exit status.
// The outputs are made (or refused, naming the file) before the run is
// read; the run's spectra are read and searched with progress on `err`
// as `run.Lines` says; the mass error line is printed on `err`, and with
// Recalibrate the run is searched again with that error taken off every
// m/z, and the error left is printed too (a warning instead, when there
// is no error to take off); then the spectra file's warnings, the table
// and the Skyline list, and what the list left out. A peak list must give
// an intensity on every line (a usage error otherwise, ExitFailure). While
// `stopSignal` holds 0 the run goes on; a signal's number there stops it,
// writes nothing and gives ExitStoppedBySignalBase + that number. Throws
// FileError for files that cannot be read or written.
int RunFeatureCommand(const FeatureCommandRun& run, std::ostream& out, std::ostream& err,
                      const std::atomic<int>* stopSignal = nullptr);
// The same on spectra already open: the run's paths are not looked at.
int RunFeatureCommand(const FeatureCommandRun& run, SpectrumSource& source, std::ostream& out,
                      std::ostream& err, const std::atomic<int>* stopSignal = nullptr);

}  // namespace kestrin
