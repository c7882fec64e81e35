#include "cli/TargetSearch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/CsvTable.h"
#include "cli/PeakList.h"
#include "cli/ReportCommandFixture.h"
#include "files/FileError.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;
using testing::Ran;
using testing::ReadBytes;

std::vector<Peak> Parse(const std::string& text) {
  std::istringstream in(text);
  return ParsePeakList(in, "peaks.txt");
}

MATCHER_P3(IsPeak, line, mz, label, "") {
  return arg.LineNumber == line && arg.Mz == mz && arg.Label == label;
}

TEST(PeakList, SkipsCommentsBlankLinesAndTheHeaderAndSplitsOnBlanksTabsAndCommas) {
  EXPECT_THAT(Parse("# exported peaks\r\n"
                    "m/z,intensity,label\r\n"
                    "1622.58,1.5e5,Hex5HexNAc4\r\n"
                    "\r\n"
                    "   \t\r\n"
                    "1624.64\t200\t\"HexNAc8, odd\"\n"
                    "811.79  300  2+ ion \r"
                    "  # indented comment\n"
                    "+500 , , no intensity\n"
                    "1000.5\n"
                    "734.2 Hex3 only a label"),
              ElementsAre(IsPeak(3, 1622.58, "Hex5HexNAc4"), IsPeak(6, 1624.64, "HexNAc8, odd"),
                          IsPeak(7, 811.79, "2+ ion"), IsPeak(9, 500, ", no intensity"),
                          IsPeak(10, 1000.5, ""), IsPeak(11, 734.2, "Hex3 only a label")));
}

struct PeakListErrorCase {
  const char* What;
  const char* Text;
  const char* Message;
  friend void PrintTo(const PeakListErrorCase& c, std::ostream* out) { *out << c.What; }
};

class PeakListError : public ::testing::TestWithParam<PeakListErrorCase> {};

TEST_P(PeakListError, NamesTheFileTheLineAndTheReason) {
  try {
    Parse(GetParam().Text);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PeakListError,
    ::testing::Values(PeakListErrorCase{"BadNumber", "mz\n1500\n15OO.2 x\n",
                                        "peaks.txt: line 3: the m/z \"15OO.2\" is not a number"},
                      PeakListErrorCase{"SecondHeader", "mz\nlabel\n",
                                        "peaks.txt: line 2: the m/z \"label\" is not a number"},
                      PeakListErrorCase{"HeaderAfterAPeak", "1500\nmz\n",
                                        "peaks.txt: line 2: the m/z \"mz\" is not a number"},
                      PeakListErrorCase{"Infinite", "1e999\n",
                                        "peaks.txt: the peak list holds no peak"},
                      PeakListErrorCase{"OnlyComments", "# nothing\n\n",
                                        "peaks.txt: the peak list holds no peak"},
                      PeakListErrorCase{"Empty", "", "peaks.txt: the peak list holds no peak"}),
    [](const auto& info) { return std::string(info.param.What); });

struct RangeCase {
  double Mz;
  Tolerance Tol;
  const char* Low;
  const char* High;
  friend void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.Low << ".." << c.High; }
};

class TargetRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(TargetRange, IsTheTargetPlusMinusTheTolerance) {
  FormState state;
  SetTargetRange(state, GetParam().Mz, GetParam().Tol);
  EXPECT_EQ(state.LowMass, GetParam().Low);
  EXPECT_EQ(state.HighMass, GetParam().High);
}

INSTANTIATE_TEST_SUITE_P(Windows, TargetRange,
                         ::testing::Values(
                             // 5 ppm of 1000 is 0.005.
                             RangeCase{1000, {.Ppm = 5}, " 999.995", " 1000.005"},
                             // 10 ppm of 1622.58 is 0.0162258.
                             RangeCase{1622.58, {.Ppm = 10}, " 1622.5637742", " 1622.5962258"},
                             RangeCase{1500, {.Da = 0.02}, " 1499.98", " 1500.02"},
                             RangeCase{200, {.Da = 0}, " 200", " 200"},
                             // A negative target keeps its window the right way round.
                             RangeCase{-400, {.Ppm = 500}, "-400.2", "-399.8"},
                             // Both: 10 ppm of 5000 is 0.05, wider than 0.02 Da.
                             RangeCase{5000, {.Ppm = 10, .Da = 0.02}, " 4999.95", " 5000.05"},
                             // Both: 10 ppm of 200 is 0.002, narrower than 0.02 Da.
                             RangeCase{200, {.Ppm = 10, .Da = 0.02}, " 199.98", " 200.02"},
                             // Both: 10 ppm of 2000 is 0.02, as wide as 0.02 Da.
                             RangeCase{2000, {.Ppm = 10, .Da = 0.02}, " 1999.98", " 2000.02"},
                             // Both, one of them 0: the other decides.
                             RangeCase{1000, {.Ppm = 5, .Da = 0}, " 999.995", " 1000.005"},
                             RangeCase{1500, {.Ppm = 0, .Da = 0.02}, " 1499.98", " 1500.02"}));

TEST(CsvField, QuotesCommasQuotesAndLineEnds) {
  EXPECT_EQ(CsvField("Hex"), "Hex");
  EXPECT_EQ(CsvField(""), "");
  EXPECT_EQ(CsvField("A,x"), "\"A,x\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
}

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
            "2,10,\"ten, or so\",8,-2.000000,-200000.000,8,complete\r\n"
            "2,10,\"ten, or so\",9,-1.000000,-100000.000,9,complete\r\n"
            "2,10,\"ten, or so\",10,0.000000,0.000,10,complete\r\n"
            "2,10,\"ten, or so\",11,1.000000,100000.000,11,complete\r\n"
            "2,10,\"ten, or so\",12,2.000000,200000.000,12,complete\r\n"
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
            "1,10,,9,-1.000000,-100000.000,9,complete\r\n"
            "1,10,,10,0.000000,0.000,10,complete\r\n"
            "1,10,,11,1.000000,100000.000,11,complete\r\n"
            "2,5000,,4998,-2.000000,-400.000,4998,complete\r\n"
            "2,5000,,4999,-1.000000,-200.000,4999,complete\r\n"
            "2,5000,,5000,0.000000,0.000,5000,complete\r\n"
            "2,5000,,5001,1.000000,200.000,5001,complete\r\n"
            "2,5000,,5002,2.000000,400.000,5002,complete\r\n");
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
            ",1622.58,,1622.5816,0.001600,0.986,5,4,complete\r\n");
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
        CommandErrorCase{"ToleranceAlone",
                         {"--ppm", "5", "form.dat"},
                         nullptr,
                         "kestrin-report: --ppm and --da need --target or --targets (see --help)"},
        CommandErrorCase{"NegativeTolerance",
                         {"--target", "200", "--da", "-1", "form.dat"},
                         nullptr,
                         "kestrin-report: the tolerance must be 0 or more (see --help)"},
        CommandErrorCase{"NoOutput",
                         {"--targets", "peaks.txt", "--ppm", "5", "form.dat"},
                         TwoPeaks,
                         "kestrin-report: --targets needs --csv or --report-dir for its results "
                         "(see --help)"},
        CommandErrorCase{"NegativeToleranceBesideAnother",
                         {"--target", "200", "--ppm", "5", "--da", "-1", "form.dat"},
                         nullptr,
                         "kestrin-report: the tolerance must be 0 or more (see --help)"},
        CommandErrorCase{"BothTolerancesAlone",
                         {"--ppm", "5", "--da", "1", "form.dat"},
                         nullptr,
                         "kestrin-report: --ppm and --da need --target or --targets (see --help)"},
        CommandErrorCase{"CsvInMissingFolder",
                         {"--targets", "peaks.txt", "--ppm", "5", "--csv", "no/out.csv",
                          "--report-dir", "reports", "form.dat"},
                         TwoPeaks,
                         "kestrin-report: no/out.csv: cannot create it: No such file or "
                         "directory"}),
    [](const auto& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace kestrin
