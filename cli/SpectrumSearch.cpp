/*
 * Searches the peaks of a spectrum file's chosen spectra against the form and gathers the results
 * as CSV rows. CalculateSpectra makes its checks first, lets SearchSpectra fill the rows one
 * spectrum at a time, and writes the file once the whole search has returned. An exception on the
 * way therefore leaves the results unwritten.
 */
#include "cli/SpectrumSearch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "annotation/SpectrumSelection.h"
#include "cli/ConsoleHost.h"
#include "cli/ReportCommand.h"
#include "core/FormState.h"
#include "files/FileError.h"
#include "spectra/SpectrumFile.h"

namespace kestrin {
namespace {

void CheckFinite(const std::vector<SpectrumPeak>& peaks, const SpectrumSource& spectra,
                 const std::string& nativeId) {
  // This runs on the peaks as read, before the selection filters them, so one bad value fails the
  // run even in a peak that would have been dropped.
  for (const SpectrumPeak& peak : peaks) {
    if (!std::isfinite(peak.Mz) || !std::isfinite(peak.Intensity)) {
      throw FileError(
          FileError::Kind::Layout, spectra.Name(),
          "spectrum " + nativeId + ": a peak's m/z or intensity is not a finite number");
    }
  }
}

}  // namespace

CsvResults SpectrumCsv(const FormState& state, bool ionColumns) {
  return CsvResults(state, "spectrum", "intensity", ionColumns);
}

std::string IntensityText(double intensity) {
  char buffer[32];
  // Without a precision, to_chars gives the shortest text that reads back as the same double, at
  // most 24 characters, so 32 are enough. It adds no terminating null, hence the string built from
  // the end pointer: 1500.0 becomes "1500".
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, intensity).ptr;
  return std::string(buffer, end);
}

TargetListOutcome SearchSpectra(const FormState& form, SpectrumSource& spectra,
                                const SpectrumSelection& selection, const Tolerance& tolerance,
                                const std::vector<IonType>& ions, CsvResults& csv,
                                ConsoleHost& progress) {
  const std::size_t count = spectra.Count();
  TargetListOutcome outcome;
  bool anySpectrum = false;
  bool anyPeakRead = false;
  bool anyPeakKept = false;
  for (const std::size_t position : ChosenPositions(selection, count)) {
    const SpectrumHeader header = spectra.Header(position);
    // The header is enough to skip a spectrum of another level, so its peaks are not requested.
    if (header.MsLevel != selection.MsLevel) continue;
    anySpectrum = true;
    // The number is the position in the file, not a tally of spectra searched, so it can jump when
    // some are skipped.
    progress.ShowStatus("spectrum " + std::to_string(position) + " of " + std::to_string(count));
    progress.Repaint();

    const std::vector<SpectrumPeak> read = spectra.Peaks(position);
    CheckFinite(read, spectra, header.NativeId);
    anyPeakRead = anyPeakRead || !read.empty();
    const std::vector<SpectrumPeak> peaks = KeptPeaks(read, selection);
    anyPeakKept = anyPeakKept || !peaks.empty();

    std::vector<double> targets;
    targets.reserve(peaks.size());
    for (const SpectrumPeak& peak : peaks) targets.push_back(peak.Mz);
    // Targets are built from the kept peaks in the same order, so the index i finds the intensity
    // belonging to a result. One stopped target marks the whole outcome, and later ones do not
    // reset it.
    SearchAroundTargets(form, targets, tolerance, ions, [&](std::size_t i, TargetResult& result) {
      if (result.Outcome == SearchOutcome::StoppedAtCapacity) outcome.AnyStopped = true;
      csv.AddTarget(header.NativeId, peaks[i].Mz, IntensityText(peaks[i].Intensity), result.State,
                    result.Outcome, result.Hits, result.Ion);
    });
  }
  // The progress display is closed before the checks below, which may throw.
  progress.ShowStatus("");
  progress.Finish();

  const std::string level = "MS level " + std::to_string(selection.MsLevel);
  // Each flag can be true only if the one before it is, so testing them in this order reports the
  // earliest stage that came up empty.
  if (!anySpectrum) {
    throw FileError(FileError::Kind::Layout, spectra.Name(),
                    "it holds no spectrum of " + level +
                        (selection.Scans ? " at the positions --scans gives" : ""));
  }
  if (!anyPeakRead) {
    throw FileError(FileError::Kind::Layout, spectra.Name(),
                    "the spectra of " + level + " hold no peak");
  }
  if (!anyPeakKept) {
    // The message dereferences the minimum intensity, so KeptPeaks may drop every peak that was
    // read only when that minimum is set.
    throw FileError(FileError::Kind::Layout, spectra.Name(),
                    "no peak of the spectra of " + level + " has an intensity of at least " +
                        IntensityText(*selection.MinIntensity));
  }
  return outcome;
}

int CalculateSpectra(const std::string& spectrumPath, const SpectrumSelection& selection,
                     const Tolerance& tolerance, const std::vector<IonType>& ions,
                     const std::string& csvPath, const std::string& formPath,
                     const FormState& state, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal, bool quiet) {
  const std::unique_ptr<SpectrumSource> spectra = OpenSpectrumFile(spectrumPath);
  if (RefusedBeyondLimits(state, ions, formPath, err)) return ExitFailure;
  // Checked before the search, so that an unusable output path is found before the long work and
  // not after it.
  CheckCsvWritable(csvPath);

  CsvResults csv = SpectrumCsv(state, !ions.empty());
  ConsoleHost progress(out, err, stderrIsTerminal, quiet);
  const TargetListOutcome outcome =
      SearchSpectra(state, *spectra, selection, tolerance, ions, csv, progress);
  // Results are written even when some target stopped at capacity; only the exit status tells the
  // two cases apart, 3 against 0.
  WriteCsvFile(csvPath, csv, out);
  return outcome.AnyStopped ? ExitStoppedAtCapacity : ExitComplete;
}

}  // namespace kestrin
