// kestrin-report --features: its options, its outputs' bytes and the run's
// mass error.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <csignal>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/SpectrumSelection.h"
#include "cli/FeatureCommand.h"
#include "cli/GlycanInputs.h"
#include "cli/ReportCommand.h"
#include "cli/ReportCommandFixture.h"
#include "core/SearchSettings.h"
#include "features/IonSignal.h"
#include "files/FormFile.h"
#include "files/GroupFormulaTable.h"
#include "isotopes/EnvelopeCache.h"
#include "support/MemorySpectra.h"

namespace kestrin {
namespace {

using testing::GlycanEnvelope;
using testing::GlycanForm;
using testing::GlycanFormulas;
using testing::Ran;
using testing::ReadBytes;

const std::string TableHeader =
    "feature,Hex,HexNAc,H2O,composition,formula,ions,charges,rt_apex,rt_start,rt_end,scans,area,"
    "height,relative_abundance,isotope_score,error_ppm,isotope_error,rank,same_formula\r\n";
const std::string SkylineHeader =
    "Molecule List Name,Precursor Name,Precursor Formula,Precursor Adduct,Precursor m/z,"
    "Precursor Charge,Explicit Retention Time,Explicit Retention Time Window\r\n";
const std::string NoMassError =
    "kestrin-report: mass error of the run: not estimated, fewer than 5 confident features (rank "
    "1, scoring 0.8 or more)\n";

class FeatureCommand : public testing::ReportCommandFixture {
 protected:
  void SetUp() override {
    Write("form.dat", GlycanForm);
    Write("groupformula.txt", GlycanFormulas);
    Write("peaks.txt", GlycanEnvelope);
  }
};

// A peak list is one spectrum: its envelope one feature without times,
// its area the height, 223734, the sum of the five peaks; the error
// (1639.58492 - 1639.5848953683) / 1639.5848953683 = 0.015 ppm. One
// feature gives no mass error.
TEST_F(FeatureCommand, APeakListsEnvelopeIsAFeatureWithoutTimes) {
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--features", "-", "--skyline", "skyline.csv", "form.dat"});
  EXPECT_EQ(ran.Err, NoMassError);
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Out, TableHeader +
                         "1,5,4,1,Hex5HexNAc4H2O1,C62H104N4O46,[M-H]-,-1,,,,1,223734,223734,"
                         "100.000,1.000,0.015,0,1,0\r\n");
  EXPECT_EQ(ReadBytes(File("skyline.csv")),
            SkylineHeader + "peaks.txt,Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,,\r\n");
}

// The envelope's score shows as 1.000, which --min-score 1 keeps.
TEST_F(FeatureCommand, AMinimumScoreKeepsTheScoresShownAtIt) {
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--features", "features.csv", "--min-score", "1", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ReadBytes(File("features.csv")),
            TableHeader +
                "1,5,4,1,Hex5HexNAc4H2O1,C62H104N4O46,[M-H]-,-1,,,,1,223734,223734,100.000,1.000,"
                "0.015,0,1,0\r\n");
}

struct UsageCase {
  const char* Name;
  std::vector<std::string> Args;
  bool Formulas;  // whether groupformula.txt is there
  std::string Err;
};

class FeatureCommandError : public testing::ReportCommandFixture,
                            public ::testing::WithParamInterface<UsageCase> {};

TEST_P(FeatureCommandError, WritesNothingAndExitsWithTwo) {
  Write("form.dat", GlycanForm);
  if (GetParam().Formulas) Write("groupformula.txt", GlycanFormulas);
  Write("peaks.txt", GlycanEnvelope);
  Write("mz.txt", "1639.58492 100000\r\n1640.58819\r\n");
  std::vector<std::string> args = GetParam().Args;
  args.push_back("form.dat");
  const Ran ran = Run(args);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, GetParam().Err);
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("features.csv"));
  EXPECT_FALSE(Exists("skyline.csv"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, FeatureCommandError,
    ::testing::Values(
        UsageCase{"NeedsARun",
                  {"--features", "features.csv", "--target", "1639.58", "--ppm", "5"},
                  true,
                  "kestrin-report: --target excludes --features (see --help)\n"},
        UsageCase{"NeedsIntensities",
                  {"--features", "features.csv", "--ppm", "5"},
                  true,
                  "kestrin-report: --features needs intensities: --spectrum, or --targets with an "
                  "intensity on every line (see --help)\n"},
        UsageCase{"APeakListLineWithoutIntensity",
                  {"--features", "features.csv", "--targets", "mz.txt", "--ppm", "5"},
                  true,
                  "kestrin-report: mz.txt: line 2 gives no intensity, which --features needs on "
                  "every line (see --help)\n"},
        UsageCase{"NeedsAFormulaTable",
                  {"--features", "features.csv", "--targets", "peaks.txt", "--ppm", "5"},
                  false,
                  "kestrin-report: --features needs a group-formula table: give --formulas, or "
                  "put groupformula.txt in the current directory (see --help)\n"},
        UsageCase{"IsNoCsvRun",
                  {"--features", "features.csv", "--csv", "out.csv", "--targets", "peaks.txt",
                   "--ppm", "5"},
                  true,
                  "kestrin-report: --csv excludes --features (see --help)\n"},
        UsageCase{"MinScoreNeedsFeatures",
                  {"--min-score", "0.5", "--isotopes", "--csv", "out.csv", "--targets", "peaks.txt",
                   "--ppm", "5"},
                  true,
                  "kestrin-report: --min-score requires --features (see --help)\n"},
        UsageCase{"RecalibrateNeedsFeatures",
                  {"--recalibrate", "--csv", "out.csv", "--targets", "peaks.txt", "--ppm", "5"},
                  true,
                  "kestrin-report: --recalibrate requires --features (see --help)\n"},
        // --features implies --isotopes, and only it does.
        UsageCase{
            "IsotopeErrorsNeedIsotopes",
            {"--isotope-errors", "1", "--csv", "out.csv", "--targets", "peaks.txt", "--ppm", "5"},
            true,
            "kestrin-report: --isotope-errors requires --isotopes (see --help)\n"},
        UsageCase{"AFolderForTheTable",
                  {"--features", ".", "--skyline", "skyline.csv", "--ions", "[M-H]-", "--targets",
                   "peaks.txt", "--ppm", "5"},
                  true,
                  "kestrin-report: .: it is a folder, not a file\n"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.Name); });

// A run of eleven spectra a minute apart, its m/z `offsetPpm` off: five
// glycans, each eluting over five spectra with intensities 1, 2, 4, 2 and 1
// times its envelope, Hex5HexNAc4 as [M-H]- and [M-2H]2- in equal parts.
// Each envelope is IsoSpec's, its peaks that the search counts rounded to
// whole intensities, so that its summed spectrum is its prediction and its
// sums are exact.
struct ElutingGlycan {
  std::array<std::int16_t, MaxGroups> Counts;
  const char* Composition;
  const char* Formula;
  std::vector<const char*> Ions;
  std::size_t Apex;        // the spectrum, from 1
  double EnvelopeSum = 0;  // of one unit of the profile, over its ions
};

std::vector<ElutingGlycan> Glycans() {
  return {
      {{3, 2, 1}, "Hex3HexNAc2H2O1", "C34H58N2O26", {"[M-H]-"}, 3},
      {{4, 3, 1}, "Hex4HexNAc3H2O1", "C48H81N3O36", {"[M-H]-"}, 4},
      {{5, 4, 1}, "Hex5HexNAc4H2O1", "C62H104N4O46", {"[M-H]-", "[M-2H]2-"}, 5},
      {{6, 5, 1}, "Hex6HexNAc5H2O1", "C76H127N5O56", {"[M-2H]2-"}, 6},
      {{3, 4, 1}, "Hex3HexNAc4H2O1", "C50H84N4O36", {"[M-H]-"}, 7},
  };
}

testing::MemorySpectra ElutingRun(std::vector<ElutingGlycan>& glycans, double offsetPpm) {
  constexpr double Profile[] = {1, 2, 4, 2, 1};
  std::vector<testing::StoredSpectrum> spectra(11);
  for (std::size_t s = 0; s < spectra.size(); ++s) {
    spectra[s].Header = {"scan=" + std::to_string(s + 1), 1, 60.0 * static_cast<double>(s + 1)};
  }
  for (ElutingGlycan& glycan : glycans) {
    for (const char* text : glycan.Ions) {
      const IonType ion = ParseIonType(text);
      ElementFormula formula = ParseFormula(glycan.Formula);
      formula.Add(ion.AdductFormula);
      const Envelope envelope = IonMzEnvelope(formula, ion.Charge, IonMz::OfIonType);
      const double share = 1.0 / static_cast<double>(glycan.Ions.size());
      double tallest = 0;
      for (const IsotopePeak& peak : envelope.Peaks) tallest = std::max(tallest, peak.Abundance);
      for (const IsotopePeak& peak : envelope.Peaks) {
        // The peaks the search counts, and no others, so that every
        // peak's intensity is in the feature's area.
        if (peak.Abundance < CountedIsotopeShare * tallest) continue;
        const double unit = std::round(peak.Abundance / tallest * 1e5 * share);
        glycan.EnvelopeSum += unit;
        for (std::size_t p = 0; p < 5; ++p) {
          spectra[glycan.Apex - 3 + p].Peaks.push_back(
              {peak.Mz * (1 + offsetPpm * 1e-6), unit * Profile[p]});
        }
      }
    }
  }
  for (testing::StoredSpectrum& spectrum : spectra) SortByMz(spectrum.Peaks);
  return testing::MemorySpectra(std::move(spectra));
}

std::string Fixed(double number, int decimals) {
  char text[64];
  return std::string(
      text,
      std::to_chars(text, text + sizeof text, number, std::chars_format::fixed, decimals).ptr);
}

// The table of the run, worked out from its making: apex at the glycan's
// spectrum, start and end two minutes either side, five scans; the height
// 4 units of its envelope, the area 9 (trapezoids of 1.5, 3, 3 and 1.5
// units); the error `errorPpm`; every score 1.
std::string ExpectedTable(const std::vector<ElutingGlycan>& glycans, const char* errorPpm) {
  double total = 0;
  for (const ElutingGlycan& glycan : glycans) total += 9 * glycan.EnvelopeSum;
  std::string table = TableHeader;
  int number = 0;
  for (const ElutingGlycan& glycan : glycans) {
    std::string ions;
    std::string charges;
    for (const char* text : glycan.Ions) {
      ions += (ions.empty() ? "" : ";") + std::string(text);
      charges += (charges.empty() ? "" : ";") + std::to_string(ParseIonType(text).Charge);
    }
    const auto apex = static_cast<double>(glycan.Apex);
    table += std::to_string(++number) + "," + std::to_string(glycan.Counts[0]) + "," +
             std::to_string(glycan.Counts[1]) + ",1," + glycan.Composition + "," + glycan.Formula +
             "," + ions + "," + charges + "," + Fixed(apex, 4) + "," + Fixed(apex - 2, 4) + "," +
             Fixed(apex + 2, 4) + ",5," + Fixed(9 * glycan.EnvelopeSum, 0) + "," +
             Fixed(4 * glycan.EnvelopeSum, 0) + "," +
             Fixed(9 * glycan.EnvelopeSum / total * 100, 3) + ",1.000," + errorPpm + ",0,1,0\r\n";
  }
  return table;
}

FeatureCommandRun RunOf(const FormState& form, const std::vector<std::string>& ions) {
  FeatureCommandRun run;
  const SearchSettings settings = DeriveSearchSettings(form);
  GroupFormulas formulas;
  formulas.Rows[0] = ParseFormula("C6H10O5");
  formulas.Rows[1] = ParseFormula("C8H13NO5");
  formulas.Rows[2] = ParseFormula("H2O");
  AnnotationJob job;
  job.Ppm = 10;
  for (const std::string& ion : ions) job.Ions.push_back(ParseIonType(ion));
  run.Request.Search = MakeAnnotationRequest(job, form, settings, IsotopeRequest{formulas.Rows, 0});
  run.FeaturesPath = "-";
  run.GroupNames = CountedGroupNames(form, settings);
  run.Lines = ProgressLines::None;
  return run;
}

class FeatureRun : public testing::ReportCommandFixture {
 protected:
  FormState Form() {
    Write("form.dat", GlycanForm);
    FormState form;
    EXPECT_FALSE(ReadForm(File("form.dat"), form, [](int) {}).RowsIgnored);
    return form;
  }
};

struct RecalibrationCase {
  const char* Name;
  MassRecalibration Recalibrate;
  std::string Err;
  const char* ErrorPpm;
};

class FeatureRunMassError : public FeatureRun,
                            public ::testing::WithParamInterface<RecalibrationCase> {};

TEST_P(FeatureRunMassError, IsTheMedianOfTheConfidentFeaturesAndRecalibrationTakesItOff) {
  std::vector<ElutingGlycan> glycans = Glycans();
  testing::MemorySpectra spectra = ElutingRun(glycans, 3);
  FeatureCommandRun run = RunOf(Form(), {"[M-H]-", "[M-2H]2-"});
  run.Recalibrate = GetParam().Recalibrate;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunFeatureCommand(run, spectra, out, err), ExitComplete);
  EXPECT_EQ(err.str(), GetParam().Err);
  EXPECT_EQ(out.str(), ExpectedTable(glycans, GetParam().ErrorPpm));
}

INSTANTIATE_TEST_SUITE_P(
    Recalibration, FeatureRunMassError,
    ::testing::Values(
        RecalibrationCase{"Off", MassRecalibration::Off,
                          "kestrin-report: mass error of the run: +3.00 ppm (median of 5 "
                          "features)\n",
                          "3.000"},
        RecalibrationCase{"On", MassRecalibration::On,
                          "kestrin-report: mass error of the run: +3.00 ppm (median of 5 "
                          "features)\n"
                          "kestrin-report: mass error after recalibrating: +0.00 ppm (median of "
                          "5 features)\n",
                          "0.000"}),
    [](const ::testing::TestParamInfo<RecalibrationCase>& info) {
      return std::string(info.param.Name);
    });

// Skyline takes each rank-1 feature's ion types at its apex, its window
// the elution's four minutes.
TEST_F(FeatureRun, TheSkylineListHoldsEachIonTypeOfEachFeatureAtItsApex) {
  std::vector<ElutingGlycan> glycans = Glycans();
  testing::MemorySpectra spectra = ElutingRun(glycans, 0);
  FeatureCommandRun run = RunOf(Form(), {"[M-H]-", "[M-2H]2-"});
  run.FeaturesPath = File("features.csv");
  run.SkylinePath = File("skyline.csv");
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunFeatureCommand(run, spectra, out, err), ExitComplete);
  EXPECT_EQ(out.str(), "");
  // The m/z from the element masses, as in the per-spectrum list.
  EXPECT_EQ(ReadBytes(File("skyline.csv")),
            SkylineHeader +
                "run.mzML,Hex3HexNAc2H2O1,C34H58N2O26,[M-H],909.320504,-1,3.0000,4.0000\r\n"
                "run.mzML,Hex4HexNAc3H2O1,C48H81N3O36,[M-H],1274.452699,-1,4.0000,4.0000\r\n"
                "run.mzML,Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,5.0000,4.0000\r\n"
                "run.mzML,Hex5HexNAc4H2O1,C62H104N4O46,[M-2H],819.288809,-2,5.0000,4.0000\r\n"
                "run.mzML,Hex6HexNAc5H2O1,C76H127N5O56,[M-2H],1001.854907,-2,6.0000,4.0000\r\n"
                "run.mzML,Hex3HexNAc4H2O1,C50H84N4O36,[M-H],1315.479249,-1,7.0000,4.0000\r\n");
}

// Stopped while it reads or searches: nothing written, not even the
// table on standard output, and the signal's exit status.
TEST_F(FeatureRun, AStoppedRunWritesNothing) {
  std::vector<ElutingGlycan> glycans = Glycans();
  testing::MemorySpectra spectra = ElutingRun(glycans, 0);
  FeatureCommandRun run = RunOf(Form(), {"[M-H]-"});
  run.SkylinePath = File("skyline.csv");
  const std::atomic<int> stop = SIGINT;
  std::ostringstream out;
  std::ostringstream err;
  EXPECT_EQ(RunFeatureCommand(run, spectra, out, err, &stop), ExitStoppedBySignalBase + SIGINT);
  EXPECT_EQ(err.str(), "kestrin-report: stopped; nothing was written\n");
  EXPECT_EQ(out.str(), "");
  EXPECT_FALSE(Exists("skyline.csv"));
}

}  // namespace
}  // namespace kestrin
