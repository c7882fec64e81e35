// Reading a run's spectra for features, and the traces of its peaks.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "annotation/WorkerPool.h"
#include "core/SearchProgress.h"
#include "features/FeatureSearch.h"
#include "features/MassTraces.h"
#include "features/RunView.h"
#include "files/FileError.h"
#include "support/MemorySpectra.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using testing::MemorySpectra;
using testing::StoredSpectrum;

// Writes one line per spectrum, with "-" for a missing retention time, so that a whole run can be
// compared as one string. std::to_string gives six decimals, hence 0.500000 in the expected text.
std::string Printed(const RunSpectra& run) {
  std::string text;
  for (const RunSpectrum& spectrum : run.Spectra) {
    text += std::to_string(spectrum.Position) + " at ";
    text += spectrum.RetentionMinutes ? std::to_string(*spectrum.RetentionMinutes) : "-";
    text += ":";
    for (const Peak& peak : spectrum.Peaks) {
      text += " " + std::to_string(peak.Mz) + "/" + std::to_string(peak.Intensity);
    }
    text += "\n";
  }
  return text;
}

// Times go in as seconds and come out as minutes, 30 to 0.5 and 90 to 1.5. The peak of zero
// intensity is dropped and the rest are sorted by m/z. Skipping the MS2 spectrum does not renumber
// the others, and an MS1 spectrum without peaks keeps its place.
TEST(ReadRunSpectra, TakesTheMs1SpectraInMinutesTheirPeaksInOrder) {
  MemorySpectra spectra({{{"scan=1", 1, 30.0}, {{700.5, 20}, {500.25, 10}, {600, 0}}},
                         {{"scan=2", 2, 31.0}, {{400, 5}}},
                         {{"scan=3", 1, 90.0}, {}},
                         {{"scan=4", 1, std::nullopt}, {{800, 1}}}});
  SilentProgress progress;
  EXPECT_EQ(Printed(ReadRunSpectra(spectra, {}, progress)),
            "1 at 0.500000: 500.250000/10.000000 700.500000/20.000000\n"
            "3 at 1.500000:\n"
            "4 at -: 800.000000/1.000000\n");
}

// The scan range leaves only the first spectrum. Of its intensities 20, 10 and 30 the top two
// stay, and they are listed by m/z, not by height.
TEST(ReadRunSpectra, KeepsThePeaksTheSelectionKeeps) {
  MemorySpectra spectra(
      {{{"scan=1", 1}, {{700, 20}, {500, 10}, {600, 30}}}, {{"scan=2", 1}, {{400, 5}}}});
  SpectrumSelection selection;
  selection.Scans = std::vector<PositionRange>{{1, 1}};
  selection.Top = 2;
  SilentProgress progress;
  EXPECT_EQ(Printed(ReadRunSpectra(spectra, selection, progress)),
            "1 at -: 600.000000/30.000000 700.000000/20.000000\n");
}

struct RefusedRun {
  const char* Name;
  std::vector<StoredSpectrum> Spectra;
  const char* Message;
};

class RefusedRuns : public ::testing::TestWithParam<RefusedRun> {};

TEST_P(RefusedRuns, NameTheFileAndTheCause) {
  MemorySpectra spectra(GetParam().Spectra);
  SilentProgress progress;
  try {
    ReadRunSpectra(spectra, {}, progress);
    // Reached only if nothing was thrown; without it a run that is wrongly accepted would pass the
    // test.
    ADD_FAILURE() << "read";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

// A run without MS1 spectra and one whose MS1 spectra are all empty give different messages. The
// message for a bad peak also names the spectrum by its id.
INSTANTIATE_TEST_SUITE_P(
    ReadRunSpectra, RefusedRuns,
    ::testing::Values(
        RefusedRun{
            "NoMs1", {{{"scan=1", 2}, {{400, 5}}}}, "run.mzML: it holds no spectrum of MS level 1"},
        RefusedRun{
            "NoPeak", {{{"scan=1", 1}, {}}}, "run.mzML: the spectra of MS level 1 hold no peak"},
        RefusedRun{"NotFinite",
                   {{{"scan=7", 1}, {{400, std::numeric_limits<double>::quiet_NaN()}}}},
                   "run.mzML: spectrum scan=7: a peak's m/z or intensity is not a finite number"}),
    [](const ::testing::TestParamInfo<RefusedRun>& info) { return info.param.Name; });

// --- mass traces ---

RunSpectra RunOf(const std::vector<std::vector<Peak>>& spectra) {
  RunSpectra run;
  for (std::size_t s = 0; s < spectra.size(); ++s) {
    // Positions count from 1, but the traces refer to spectra by their index from 0, so the first
    // spectrum appears as 0 in the expected text. The index also serves as the retention time,
    // which keeps the times rising.
    run.Spectra.push_back({s + 1, static_cast<double>(s), spectra[s]});
  }
  return run;
}

// Each trace ends in "; ", the last one too, so the expected strings must end with that separator
// and a space.
std::string Traces(const RunSpectra& run) {
  const RunView view(run, 0);
  WorkerPool pool(2);
  std::string text;
  for (const MassTrace& trace : FindMassTraces(view, {.Ppm = 10}, pool)) {
    char line[96];
    std::snprintf(line, sizeof line, "%.4f %zu-%zu %zu; ", trace.Mz, trace.FirstSpectrum,
                  trace.LastSpectrum, trace.Scans);
    text += line;
  }
  return text;
}

struct TraceCase {
  const char* Name;
  std::vector<std::vector<Peak>> Spectra;
  const char* Expected;  // m/z first-last scans of each trace
};

class MassTraces : public ::testing::TestWithParam<TraceCase> {};

TEST_P(MassTraces, FollowAPeakOverSpectra) {
  EXPECT_EQ(Traces(RunOf(GetParam().Spectra)), GetParam().Expected);
}

// Drifting gives (0 * 1 + 0.002 * 3 + 0.004 * 2) / 6 = 0.0023 above 500. In TwoMissing the range
// 0-4 spans five spectra, but the scan count is 3 because only those with a peak count. In
// ThreeMissing the two peaks after the gap yield no trace of their own, whereas a run of a single
// spectrum does report traces of one scan. In Neighbours the peak at 500.005 joins the lower
// trace: 0.005 * 9 / 20 = 0.00225.
INSTANTIATE_TEST_SUITE_P(
    FeatureSearch, MassTraces,
    ::testing::Values(
        // At 10 ppm, 0.005 each side of 500; weighted by intensity.
        TraceCase{"Drifting", {{{500.000, 1}}, {{500.002, 3}}, {{500.004, 2}}}, "500.0023 0-2 3; "},
        // Two spectra without it are bridged, three end it.
        TraceCase{"TwoMissing", {{{500, 1}}, {{500, 3}}, {}, {}, {{500, 2}}}, "500.0000 0-4 3; "},
        TraceCase{"ThreeMissing",
                  {{{500, 1}}, {{500, 3}}, {{500, 1}}, {}, {}, {}, {{500, 2}}, {{500, 1}}},
                  "500.0000 0-2 3; "},
        // 20 ppm apart: two traces; the taller first takes its nearest.
        TraceCase{"Neighbours",
                  {{{500, 5}, {500.01, 1}}, {{500, 6}, {500.01, 1}}, {{500.005, 9}, {500.01, 1}}},
                  "500.0023 0-2 3; 500.0100 0-2 3; "},
        // One spectrum: each peak its own trace.
        TraceCase{"OneSpectrum",
                  {{{500, 5}, {500.001, 1}, {600, 2}}},
                  "500.0000 0-0 1; 500.0010 0-0 1; 600.0000 0-0 1; "}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace kestrin
