#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ReportCommandFixture.h"

namespace kestrin {
namespace {

using ::testing::HasSubstr;
using testing::Ran;
using testing::ReadBytes;

using TargetSearchCommand = testing::ReportCommandFixture;

// Rows A,x (100) and B (1): every ratio is 100a + b exactly. Around 200 the
// hits (0, 200), (1, 100) and (2, 0) tie, and the exchange sort keeps the
// order found.
const char* const TwoGroupForm =
    "csv test\r\n 1 , 0 , 0 \r\n\"A,x\", 100 , 3 , 0 \r\nB, 1 , 600 , 0 \r\n";
const char* const TwoPeaks = "# two targets\r\n200,1000,first\r\n300 5 second\r\n";

TEST_F(TargetSearchCommand, PeakListWritesCsvRowsPerTargetAndAStoppedRow) {
  // One group of mass 1, so ratios are the counts; 20% of 10 is 2, so the
  // first target's window holds 8 to 12, while 20% of 5000 holds 2001
  // combinations and stops at 500.
  Write("form.dat", "one group\r\n 1 , 0 , 0 \r\n\"A,x\", 1 , 30000 , 0 \r\n");
  Write("peaks.txt", "mz\tlabel\r\n10\t\"ten, or so\"\r\n5000\tbig\r\n");
  Write("results.csv", "an older table");
  const Ran ran = Run(
      {"--quiet", "--targets", "peaks.txt", "--ppm", "200000", "--csv", "results.csv", "form.dat"});
  EXPECT_EQ(ran.Status, ExitStoppedAtCapacity);
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ReadBytes(File("results.csv")),
            "line,target_mz,label,mz,error_da,error_ppm,\"A,x\",status\r\n"
            "2,10,\"ten, or so\",8,2.000000,250000.000,8,complete\r\n"
            "2,10,\"ten, or so\",9,1.000000,111111.111,9,complete\r\n"
            "2,10,\"ten, or so\",10,0.000000,0.000,10,complete\r\n"
            "2,10,\"ten, or so\",11,-1.000000,-90909.091,11,complete\r\n"
            "2,10,\"ten, or so\",12,-2.000000,-166666.667,12,complete\r\n"
            "3,5000,big,,,,,stopped at 500\r\n");
}

TEST_F(TargetSearchCommand, BothTolerancesSearchEachTargetInTheWiderWindow) {
  // One group of mass 1, so ratios are the counts. Around 10, 400 ppm is
  // 0.004 and 1 Da decides: 9 to 11. Around 5000, 400 ppm is 2 and decides:
  // 4998 to 5002.
  Write("form.dat", "one group\r\n 1 , 0 , 0 \r\n\"A,x\", 1 , 30000 , 0 \r\n");
  Write("peaks.txt", "10\r\n5000\r\n");
  const Ran ran = Run(
      {"--quiet", "--targets", "peaks.txt", "--ppm", "400", "--da", "1", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Out,
            "line,target_mz,label,mz,error_da,error_ppm,\"A,x\",status\r\n"
            "1,10,,9,1.000000,111111.111,9,complete\r\n"
            "1,10,,10,0.000000,0.000,10,complete\r\n"
            "1,10,,11,-1.000000,-90909.091,11,complete\r\n"
            "2,5000,,4998,2.000000,400.160,4998,complete\r\n"
            "2,5000,,4999,1.000000,200.040,4999,complete\r\n"
            "2,5000,,5000,0.000000,0.000,5000,complete\r\n"
            "2,5000,,5001,-1.000000,-199.960,5001,complete\r\n"
            "2,5000,,5002,-2.000000,-399.840,5002,complete\r\n");
}

TEST_F(TargetSearchCommand, AReportThatCannotBeWrittenClearsTheProgressLineOnATerminal) {
  Write("form.dat", TwoGroupForm);
  Write("peaks.txt", TwoPeaks);
  std::filesystem::create_directories(File("out/0003.txt"));
  const Ran ran =
      Run({"--targets", "peaks.txt", "--da", "0.5", "--report-dir", "out", "form.dat"}, true);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err,
            "\rtarget 1 of 2\rtarget 1 of 2\rtarget 2 of 2\rtarget 2 of 2\r             \r"
            "kestrin-report: out/0003.txt: it is a folder, not a file\n");
  EXPECT_TRUE(Exists("out/0002.txt")) << "the report before it stays";
}

TEST_F(TargetSearchCommand, BothTolerancesAroundOneTargetSetTheReportsRange) {
  Write("form.dat", TwoGroupForm);
  ASSERT_EQ(Run({"--quiet", "--target", "200", "--ppm", "5", "--da", "1", "form.dat"}).Status,
            ExitComplete);
  EXPECT_THAT(ReadBytes(File("Masses.txt")),
              HasSubstr("     low mass =  199 to high mass =  201 will be displayed\r\n"));
}

TEST_F(TargetSearchCommand, TiedHitsKeepTheReportsOrder) {
  Write("form.dat", TwoGroupForm);
  Write("peaks.txt", "200,1000,first\r\n");
  ASSERT_EQ(Run({"--quiet", "--targets", "peaks.txt", "--da", "0.5", "--csv", "-", "form.dat"}).Out,
            "line,target_mz,label,mz,error_da,error_ppm,\"A,x\",B,status\r\n"
            "1,200,first,200,0.000000,0.000,0,200,complete\r\n"
            "1,200,first,200,0.000000,0.000,1,100,complete\r\n"
            "1,200,first,200,0.000000,0.000,2,0,complete\r\n");
}

TEST_F(TargetSearchCommand, ReportsPerTargetEqualSingleRuns) {
  Write("form.dat", TwoGroupForm);
  Write("peaks.txt", TwoPeaks);
  const Ran list =
      Run({"--targets", "peaks.txt", "--da", "0.5", "--report-dir", "reports", "form.dat"});
  EXPECT_EQ(list.Status, ExitComplete);
  EXPECT_EQ(list.Err, "target 1 of 2\ntarget 2 of 2\n");
  EXPECT_EQ(list.Out, "");
  for (const char* target : {"200", "300"}) {
    ASSERT_EQ(Run({"--quiet", "--target", target, "--da", "0.5", "form.dat"}).Status, ExitComplete);
    const std::string name = std::string("reports/000") + (target[0] == '2' ? "2" : "3") + ".txt";
    EXPECT_EQ(ReadBytes(File(name)), ReadBytes(File("Masses.txt"))) << name;
  }
  EXPECT_THAT(ReadBytes(File("reports/0002.txt")),
              HasSubstr("     low mass =  199.5 to high mass =  200.5 will be displayed\r\n"));
}

TEST_F(TargetSearchCommand, AReportThatStopsAtFiveHundredEqualsItsSingleRunToo) {
  // At 500 Da around 500, counts 200 to 800 of G lie in the range: the
  // search stops at the 500th and its report keeps the header alone.
  Write("form.dat", "one group\r\n 1 , 2000 , 0 \r\nG, 1 , 999 , 0 \r\n");
  Write("peaks.txt", "500\r\n10\r\n");
  const Ran list = Run(
      {"--quiet", "--targets", "peaks.txt", "--da", "300", "--report-dir", "reports", "form.dat"});
  EXPECT_EQ(list.Status, ExitStoppedAtCapacity);
  const struct {
    const char* Target;
    const char* Report;
    int Status;
  } singles[] = {{"500", "reports/0001.txt", ExitStoppedAtCapacity},
                 {"10", "reports/0002.txt", ExitComplete}};
  for (const auto& single : singles) {
    const Ran ran = Run({"--quiet", "--target", single.Target, "--da", "300", "form.dat"});
    EXPECT_EQ(ran.Status, single.Status) << single.Target;
    EXPECT_EQ(ReadBytes(File(single.Report)), ReadBytes(File("Masses.txt"))) << single.Report;
  }
  EXPECT_THAT(ReadBytes(File("reports/0001.txt")),
              ::testing::EndsWith(
                  "Maximum number of G groups is  999\r\nMinimum number of G groups is   0\r\n"));
}

TEST_F(TargetSearchCommand, SingleTargetCsvMeasuresErrorsAgainstTheTarget) {
  Write("form.dat",
        "glycan\r\n 1 , 1630 , 1620 \r\nHex, 162.0528 , 10 , 0 \r\nHexNAc, 203.0794 , 8 , 0 \r\n");
  const Ran ran = Run({"--quiet", "--target", "1622.58", "--ppm", "20", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  // 1622.5816 - 1622.58 = 0.0016 Da, 0.0016 / 1622.58 * 10^6 = 0.986 ppm.
  EXPECT_EQ(ran.Out,
            "line,target_mz,label,mz,error_da,error_ppm,Hex,HexNAc,status\r\n"
            ",1622.58,,1622.5816,-0.001600,-0.986,5,4,complete\r\n");
}

TEST_F(TargetSearchCommand, FormRangeCsvMeasuresAgainstTheMiddleOfTheRange) {
  Write("form.dat", "t\r\n 1 , 210 , 190 \r\nA, 100 , 3 , 0 \r\n");
  const Ran ran = Run({"--quiet", "--csv", "out.csv", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Out, "Masses.txt\n");
  EXPECT_EQ(ReadBytes(File("out.csv")),
            "line,target_mz,label,mz,error_da,error_ppm,A,status\r\n"
            ",200,,200,0.000000,0.000,2,complete\r\n");
}

struct CommandErrorCase {
  const char* What;
  std::vector<std::string> Args;
  const char* Peaks;  // written as peaks.txt when not null
  const char* ErrorLine;
  friend void PrintTo(const CommandErrorCase& c, std::ostream* out) { *out << c.What; }
};

class TargetSearchCommandError : public testing::ReportCommandFixture,
                                 public ::testing::WithParamInterface<CommandErrorCase> {};

TEST_P(TargetSearchCommandError, WritesNothingAndExitsWithTwo) {
  Write("form.dat", TwoGroupForm);
  if (GetParam().Peaks != nullptr) Write("peaks.txt", GetParam().Peaks);
  const Ran ran = Run(GetParam().Args);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, std::string(GetParam().ErrorLine) + "\n");
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("out.csv"));
  EXPECT_FALSE(Exists("reports"));
  EXPECT_FALSE(Exists("Masses.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TargetSearchCommandError,
    ::testing::Values(
        CommandErrorCase{"BadNumber",
                         {"--targets", "peaks.txt", "--ppm", "5", "--csv", "out.csv", "form.dat"},
                         "mz\n200\n2O0\n",
                         "kestrin-report: peaks.txt: line 3: the m/z \"2O0\" is not a number"},
        CommandErrorCase{"Unreadable",
                         {"--targets", "absent.txt", "--ppm", "5", "--csv", "out.csv", "form.dat"},
                         nullptr,
                         "kestrin-report: absent.txt: cannot open it: No such file or directory"},
        CommandErrorCase{"NoTolerance",
                         {"--targets", "peaks.txt", "--csv", "out.csv", "form.dat"},
                         TwoPeaks,
                         "kestrin-report: --targets needs --ppm or --da (see --help)"},
        CommandErrorCase{"TargetNoTolerance",
                         {"--target", "200", "form.dat"},
                         nullptr,
                         "kestrin-report: --target needs --ppm or --da (see --help)"},
        CommandErrorCase{
            "ToleranceAlone",
            {"--ppm", "5", "form.dat"},
            nullptr,
            "kestrin-report: --ppm and --da need --target, --targets or --spectrum (see --help)"},
        CommandErrorCase{"NegativeTolerance",
                         {"--target", "200", "--da", "-1", "form.dat"},
                         nullptr,
                         "kestrin-report: --da must be 0 or more (see --help)"},
        CommandErrorCase{"NoOutput",
                         {"--targets", "peaks.txt", "--ppm", "5", "form.dat"},
                         TwoPeaks,
                         "kestrin-report: --targets needs --csv, --report-dir or --features for "
                         "its results (see --help)"},
        CommandErrorCase{"NegativeToleranceBesideAnother",
                         {"--target", "200", "--ppm", "5", "--da", "-1", "form.dat"},
                         nullptr,
                         "kestrin-report: --da must be 0 or more (see --help)"},
        CommandErrorCase{
            "BothTolerancesAlone",
            {"--ppm", "5", "--da", "1", "form.dat"},
            nullptr,
            "kestrin-report: --ppm and --da need --target, --targets or --spectrum (see --help)"},
        CommandErrorCase{"CsvInMissingFolder",
                         {"--targets", "peaks.txt", "--ppm", "5", "--csv", "no/out.csv",
                          "--report-dir", "reports", "form.dat"},
                         TwoPeaks,
                         "kestrin-report: no/out.csv: cannot create it: No such file or "
                         "directory"}),
    [](const auto& info) { return std::string(info.param.What); });

// A peak list searched in one pass gives each target exactly what a run of
// --target with it gives: the same report bytes, the same CSV rows, and an
// exit status of 3 when any target stops at 500 hits.
struct TargetListCase {
  const char* What;
  const char* Form;
  std::vector<std::string> Targets;  // one peak per line, numbered from 1
  std::vector<std::string> Tolerance;
  bool SomeStop;
  friend void PrintTo(const TargetListCase& c, std::ostream* out) { *out << c.What; }
};

class TargetListAsSingleRuns : public testing::ReportCommandFixture,
                               public ::testing::WithParamInterface<TargetListCase> {};

TEST_P(TargetListAsSingleRuns, GivesEveryTargetTheBytesOfItsOwnRun) {
  const TargetListCase& list = GetParam();
  Write("form.dat", list.Form);
  std::string peaks;
  for (const std::string& target : list.Targets) peaks += target + "\r\n";
  Write("peaks.txt", peaks);
  std::vector<std::string> args = {"--quiet", "--targets", "peaks.txt"};
  args.insert(args.end(), list.Tolerance.begin(), list.Tolerance.end());
  args.insert(args.end(), {"--report-dir", "reports", "--csv", "list.csv", "form.dat"});
  const Ran ran = Run(args);

  std::string expectedCsv;
  bool anyStopped = false;
  int withHits = 0;
  for (size_t i = 0; i < list.Targets.size(); ++i) {
    std::vector<std::string> single = {"--quiet", "--target", list.Targets[i]};
    single.insert(single.end(), list.Tolerance.begin(), list.Tolerance.end());
    single.insert(single.end(), {"--csv", "one.csv", "form.dat"});
    const Ran one = Run(single);
    ASSERT_TRUE(one.Status == ExitComplete || one.Status == ExitStoppedAtCapacity) << one.Err;
    anyStopped = anyStopped || one.Status == ExitStoppedAtCapacity;
    const std::string line = std::to_string(i + 1);
    const std::string report =
        std::string("reports/") + std::string(4 - line.size(), '0') + line + ".txt";
    EXPECT_EQ(ReadBytes(File(report)), ReadBytes(File("Masses.txt"))) << report;
    // The single run's rows, with the peak's line number in front.
    std::istringstream rows(ReadBytes(File("one.csv")));
    std::string row;
    std::getline(rows, row);
    if (i == 0) expectedCsv = row + "\n";
    int count = 0;
    while (std::getline(rows, row)) {
      expectedCsv += line + row + "\n";
      ++count;
    }
    if (count > 0 && one.Status == ExitComplete) ++withHits;
  }
  EXPECT_EQ(anyStopped, list.SomeStop) << "the case does not test what it says";
  EXPECT_GT(withHits, 1) << "the case does not test what it says";
  EXPECT_EQ(ran.Status, anyStopped ? ExitStoppedAtCapacity : ExitComplete);
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ReadBytes(File("list.csv")), expectedCsv);
}

// Six residues, S at least once: 7^6 combinations.
const char* const SixResidues =
    "six residues\r\n 1 , 0 , 0 \r\nG, 57.02146 , 6 , 0 \r\nA, 71.03711 , 6 , 0 \r\n"
    "S, 87.03203 , 6 , 1 \r\nP, 97.05276 , 6 , 0 \r\nV, 99.06841 , 6 , 0 \r\n"
    "T, 101.04768 , 6 , 0 \r\n";

INSTANTIATE_TEST_SUITE_P(
    Lists, TargetListAsSingleRuns,
    ::testing::Values(
        // In no order, overlapping (700.33 and 702), repeated, beyond every
        // sum, and one (1500.7) with more than 500 hits.
        TargetListCase{
            "UnsortedOverlappingRepeatedAndStopped",
            SixResidues,
            {"700.33", "400.2", "1500.7", "702", "700.33", "2000", "650.1", "5000", "0.5"},
            {"--da", "3"},
            true},
        TargetListCase{"NarrowPpmWindows",
                       SixResidues,
                       {"711.36", "555.25", "711.36", "612.3", "398.2"},
                       {"--ppm", "400"},
                       false},
        // Whole masses, charge 2: every sum a multiple of 50, every ratio of
        // 25; 612.5 and 1000.1 lie between them.
        TargetListCase{"WholeMassesAtZeroTolerance",
                       "whole\r\n 2 , 0 , 0 \r\nA, 100 , 9 , 0 \r\nB, 250 , 9 , 0 \r\n"
                       "C, 300 , 9 , 0 \r\n",
                       {"600", "612.5", "625", "600", "1000.1", "1000"},
                       {"--da", "0"},
                       false},
        TargetListCase{"MixedSignsNegativeCharge",
                       "losses\r\n-2 , 0 , 0 \r\nCH2, 14.01565 , 15 , 0 \r\n"
                       "H2O loss, -18.01056 , 10 , 0 \r\nO, 15.99491 , 10 , 0 \r\n"
                       "Na-H, 21.98194 , 6 , 0 \r\n",
                       {"150.1", "80.05", "150.1", "-20.02", "40.01"},
                       {"--da", "0.05"},
                       false}),
    [](const auto& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace kestrin
