/*
 * Writes a short synthetic run as mzML and checks the result from three sides.
 * OpenProteoWizardSpectra must give back the times and peaks for two array encodings, equal
 * spectra must give equal bytes, and a path that cannot be created must be named in the error.
 * ShortRun makes the run afresh at each call, so the tests share no state.
 */
#include "support/SyntheticMzml.h"

#include <gtest/gtest.h>

#include <sstream>

#include "spectra/ProteoWizardSpectra.h"
#include "support/TempDir.h"

namespace kestrin::testing {
namespace {

// A short run with all that varies from spectrum to spectrum: noise,
// jitter, scatter, an elution rising out of nothing and falling back.
SyntheticRun ShortRun() {
  SyntheticRunDesign design;
  design.Groups = FreeNGlycanGroups();
  design.StartMinutes = 1;
  design.EndMinutes = 1.5;
  design.ScanIntervalMinutes = 1.0 / 60;
  design.Noise = {30, 500, 2500, 60, 600};
  design.MassOffsetPpm = 3;
  design.Species = {{{5, 4, 0, 1, 0, 1},
                     {{ParseIonType("[M-H]-"), 0.6}, {ParseIonType("[M-2H]2-"), 0.4}},
                     {1.25, 0.05, 1.5},
                     1e6}};
  return MakeSyntheticRun(design);
}

TEST(SyntheticMzmlTest, TheSpectraReaderGivesBackTheTimesAndPeaksWritten) {
  const SyntheticRun run = ShortRun();
  // From 1 to 1.5 minutes in steps of 1/60 minute there are 30 intervals, and with both ends
  // counted 31 spectra.
  ASSERT_EQ(run.Spectra.size(), 31u);
  const TempDir folder;
  struct Case {
    const char* Name;
    MzmlArrays Arrays;
  };
  for (const Case& one : std::vector<Case>{
           {"32-bit-zlib.mzML", {ArrayPrecision::Bits32, ArrayCompression::Zlib}},
           {"64-bit.mzML", {ArrayPrecision::Bits64, ArrayCompression::None}},
       }) {
    SCOPED_TRACE(one.Name);
    const std::string path = folder.File(one.Name);
    WriteSyntheticMzml(path, run.Spectra, one.Arrays);
    const auto source = OpenProteoWizardSpectra(path);
    ASSERT_EQ(source->Count(), run.Spectra.size());
    for (std::size_t j = 0; j < run.Spectra.size(); ++j) {
      // The source counts spectra from 1 and the vector from 0.
      const SpectrumHeader header = source->Header(j + 1);
      EXPECT_EQ(header.NativeId, "scan=" + std::to_string(j + 1));
      EXPECT_EQ(header.MsLevel, 1);
      ASSERT_TRUE(header.RetentionTime.has_value());
      // The run holds minutes, the reader gives seconds.
      EXPECT_DOUBLE_EQ(*header.RetentionTime, run.Spectra[j].RetentionMinutes * 60);
      // Exact even for the 32-bit arrays, since the values MakeSyntheticRun gives fit a float
      // without loss.
      EXPECT_EQ(source->Peaks(j + 1), run.Spectra[j].Peaks);
    }
    EXPECT_TRUE(source->Warnings().empty());
  }
}

TEST(SyntheticMzmlTest, TheSameSpectraGiveTheSameBytes) {
  const SyntheticRun run = ShortRun();
  std::ostringstream first, second;
  WriteSyntheticMzml(first, run.Spectra, {});
  // A second run, not `run` again, so MakeSyntheticRun must be repeatable too.
  WriteSyntheticMzml(second, ShortRun().Spectra, {});
  EXPECT_EQ(first.str(), second.str());
}

TEST(SyntheticMzmlTest, AFileThatCannotBeWrittenIsNamed) {
  const TempDir folder;
  const std::string path = folder.UnwritableFolder() + "/run.mzML";
  try {
    WriteSyntheticMzml(path, ShortRun().Spectra, {});
    FAIL() << "written";
  } catch (const std::runtime_error& error) {
    EXPECT_EQ(std::string(error.what()), path + ": cannot be created");
  }
}

}  // namespace
}  // namespace kestrin::testing
