#include "cli/FeatureCommand.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <sstream>
#include <utility>

#include "annotation/CsvTable.h"
#include "annotation/SkylineTransitions.h"
#include "annotation/SpectrumSource.h"
#include "cli/ReportCommand.h"
#include "features/FeatureSkyline.h"
#include "features/FeatureTable.h"
#include "features/Signals.h"
#include "files/PeakList.h"
#include "spectra/SpectrumFile.h"

namespace kestrin {
namespace {

// A peak list as a spectrum of MS level 1 without a time, the one
// spectrum of its run.
class PeakListSpectrum : public SpectrumSource {
 public:
  PeakListSpectrum(std::string path, std::vector<Peak> peaks)
      : m_path(std::move(path)), m_peaks(std::move(peaks)) {}
  const std::string& Name() const override { return m_path; }
  std::size_t Count() const override { return 1; }
  SpectrumHeader Header(std::size_t) override { return {m_path, 1}; }
  std::vector<Peak> Peaks(std::size_t) override { return m_peaks; }

 private:
  std::string m_path;
  std::vector<Peak> m_peaks;
};

// Thrown for a peak list that features cannot use: a usage error.
struct UnusablePeakList {
  std::string Message;
};

std::unique_ptr<SpectrumSource> OpenRun(const FeatureCommandRun& run) {
  if (run.SpectrumPath) return OpenSpectrumFile(*run.SpectrumPath);
  const std::vector<ListedPeak> listed = ReadPeakList(*run.PeakListPath);
  std::vector<Peak> peaks;
  peaks.reserve(listed.size());
  for (const ListedPeak& peak : listed) {
    if (!peak.Intensity) {
      throw UnusablePeakList{PeakWithoutIntensity(*run.PeakListPath, peak, "--features")};
    }
    peaks.push_back({peak.Mz, *peak.Intensity});
  }
  return std::make_unique<PeakListSpectrum>(*run.PeakListPath, std::move(peaks));
}

int Stopped(std::ostream& err, const std::atomic<int>* stopSignal) {
  err << CommandName << ": stopped; nothing was written\n";
  return ExitStoppedBySignalBase + (stopSignal != nullptr ? stopSignal->load() : 0);
}

}  // namespace

std::string PeakWithoutIntensity(const std::string& path, const ListedPeak& peak,
                                 std::string_view option) {
  return path + ": line " + std::to_string(peak.LineNumber) + " gives no intensity, which " +
         std::string(option) + " needs on every line";
}

std::string MassErrorLine(std::string_view what, const std::optional<RunMassError>& error) {
  std::string line(what);
  if (!error) {
    std::string score;
    AppendFixed(score, ConfidentScore, 1);
    return line + ": not estimated, fewer than " + std::to_string(MassErrorFeatures) +
           " confident features (rank 1, scoring " + score + " or more)";
  }
  line += ": ";
  std::string ppm;
  AppendFixed(ppm, error->Ppm, 2);
  if (ppm.front() != '-') line += '+';
  line += ppm + " ppm (median of " + std::to_string(error->Features) +
          (error->Features == 1 ? " feature)" : " features)");
  return line;
}

int RunFeatureCommand(const FeatureCommandRun& run, std::ostream& out, std::ostream& err,
                      const std::atomic<int>* stopSignal) {
  std::unique_ptr<SpectrumSource> source;
  try {
    source = OpenRun(run);
  } catch (const UnusablePeakList& problem) {
    err << CommandName << ": " << problem.Message << " (see --help)\n";
    return ExitFailure;
  }
  return RunFeatureCommand(run, *source, out, err, stopSignal);
}

int RunFeatureCommand(const FeatureCommandRun& run, SpectrumSource& source, std::ostream& out,
                      std::ostream& err, const std::atomic<int>* stopSignal) {
  const std::vector<IonType>& ions = run.Request.Search.Ions;
  FeatureTable table(run.FeaturesPath, out, run.GroupNames, ions, run.MinScore);
  std::optional<FeatureSkyline> skyline;
  if (run.SkylinePath) {
    skyline.emplace(*run.SkylinePath, std::filesystem::path(source.Name()).filename().string(),
                    run.GroupNames, ions, run.MinScore);
  }
  // No report is opened, so the host's standard output takes nothing.
  std::ostringstream noReport;
  ConsoleHost host(noReport, err, run.Lines, std::chrono::steady_clock::now, stopSignal);
  const RunSpectra spectra = ReadRunSpectra(source, run.Selection, host);
  std::optional<RunFeatures> found;
  if (!host.StopRequested()) found = FindFeatures(run.Request, spectra, host, run.Tuning);
  host.Finish();
  if (!found) return Stopped(err, stopSignal);
  err << CommandName << ": " << MassErrorLine("mass error of the run", found->MassError) << '\n';

  if (run.Recalibrate == MassRecalibration::On) {
    if (found->MassError) {
      FeatureRequest corrected = run.Request;
      corrected.MassOffsetPpm = found->MassError->Ppm;
      found = FindFeatures(corrected, spectra, host, run.Tuning);
      host.Finish();
      if (!found) return Stopped(err, stopSignal);
      err << CommandName << ": "
          << MassErrorLine("mass error after recalibrating", found->MassError) << '\n';
    } else {
      err << CommandName
          << ": warning: --recalibrate: the run has no mass error to take off; the features "
             "are written as found\n";
    }
  }

  for (const std::string& warning : source.Warnings()) {
    err << CommandName << ": warning: " << source.Name() << ": " << warning << '\n';
  }
  // The table last: on standard output it cannot be taken back.
  if (skyline) skyline->Commit(found->Features);
  table.Commit(found->Features);
  if (skyline) {
    if (const auto warning = SkylineLeftOutWarning(*run.SkylinePath, skyline->LeftOut())) {
      err << CommandName << ": warning: " << *warning << '\n';
    }
  }
  return ExitComplete;
}

}  // namespace kestrin
