// kestrin-report with rules between counts: --rule and --rules, their
// errors, and what they do to the report and the table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ReportCommand.h"
#include "cli/ReportCommandFixture.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::Ran;
using testing::ReadBytes;

// A at 100 and B at 30, range 150 to 260: eight combinations in range,
// (0,5) 150, (1,2) 160, (1,3) 190, (1,4) 220, (1,5) 250, (2,0) 200,
// (2,1) 230 and (2,2) 260; "B <= A + 1" keeps four of them.
const char* const SmallForm = "rules\r\n 1 , 260 , 150 \r\nA, 100 , 3 , 0 \r\nB, 30 , 5 , 0 \r\n";

const std::string ReportHeader =
    "Ion description:  rules\r\n"
    "The total number of possible groups= 2\r\n"
    "The charge of the molecule is  1\r\n"
    "The number of combinations is  24\r\n"
    "Nonzero combinations in the range \r\n"
    "     low mass =  150 to high mass =  260 will be displayed\r\n"
    "Maximum number of A groups is  3\r\n"
    "Minimum number of A groups is   0\r\n"
    "Maximum number of B groups is  5\r\n"
    "Minimum number of B groups is   0\r\n";

class RuleCommand : public testing::ReportCommandFixture {};

TEST_F(RuleCommand, TheReportStatesTheRulesAndListsOnlyTheCombinationsThatKeepThem) {
  Write("form.dat", SmallForm);
  Write("small.rules", "# one group of B more than of A at most\r\n\r\n  B <= A + 1\r\n");
  const Ran ran = Run({"--quiet", "--rules", "small.rules", "--rule", "a>=1", "form.dat"});
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ReadBytes(File("Masses.txt")),
            ReportHeader +
                "Rule: B <= A + 1\r\n"
                "Rule: A >= 1\r\n"
                "The total number of nonzero combinations found in the range is  4\r\n"
                "Combinations with less than minimum numbers specified will not be displayed\r\n"
                "\r\n"
                "Mass     A       B                                           \r\n"
                " 160      1       2     0       0       0       0       0     0\r\n"
                " 200      2       0     0       0       0       0       0     0\r\n"
                " 230      2       1     0       0       0       0       0     0\r\n"
                " 260      2       2     0       0       0       0       0     0\r\n");
}

TEST_F(RuleCommand, EveryTargetsSearchKeepsTheRules) {
  Write("form.dat", SmallForm);
  Write("peaks.txt", "150\r\n160\r\n");
  const Ran ran = Run({"--quiet", "--rule", "B <= A + 1", "--targets", "peaks.txt", "--da", "0.5",
                       "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Status, ExitComplete);
  // 150 is only (0,5), which breaks the rule.
  EXPECT_EQ(ran.Out,
            "line,target_mz,label,mz,error_da,error_ppm,A,B,status\r\n"
            "2,160,,160,0.000000,0.000,1,2,complete\r\n");
}

TEST_F(RuleCommand, GroupsTheFormDoesNotCountAreZeroAndSaidSo) {
  Write("form.dat", SmallForm);
  const Ran ran = Run({"--quiet", "--rule", "B + NeuGc + \"2-AB\" <= A + 1", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err,
            "kestrin-report: warning: the form counts no group named \"NeuGc\" or \"2-AB\", so the "
            "rule \"B + NeuGc + \"2-AB\" <= A + 1\" takes their counts as 0\n");
  EXPECT_NE(ReadBytes(File("Masses.txt"))
                .find("Rule: B + NeuGc + \"2-AB\" <= A + 1\r\n"
                      "The total number of nonzero combinations found in the range is  4\r\n"),
            std::string::npos);
}

struct RuleUsageCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Rules;  // rules.txt's bytes, when not null
  std::string Err;
};

void PrintTo(const RuleUsageCase& c, std::ostream* out) { *out << c.Name; }

class RuleCommandError : public testing::ReportCommandFixture,
                         public ::testing::WithParamInterface<RuleUsageCase> {};

TEST_P(RuleCommandError, WritesNothingAndExitsWithTwo) {
  Write("form.dat", SmallForm);
  if (GetParam().Rules != nullptr) Write("rules.txt", GetParam().Rules);
  std::vector<std::string> args = GetParam().Args;
  args.push_back("form.dat");
  const Ran ran = Run(args);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, GetParam().Err);
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("Masses.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Options, RuleCommandError,
    ::testing::Values(
        RuleUsageCase{"ARuleThatCannotBeRead",
                      {"--rule", "B <= A +"},
                      nullptr,
                      "kestrin-report: the rule \"B <= A +\" cannot be read at character 9: the "
                      "rule ends where a group name or a whole number belongs (see --help)\n"},
        RuleUsageCase{"ARuleOfNoCountedGroup",
                      {"--rule", "B >= 0", "--rule", "Hex >= 3"},
                      nullptr,
                      "kestrin-report: the rule \"Hex >= 3\" cannot be read at character 1: it "
                      "names no counted group: no counted group is named \"Hex\" (see --help)\n"},
        RuleUsageCase{"ALineOfTheFile",
                      {"--rules", "rules.txt"},
                      "# fine\nA >= 0\n\nB =< 2\n",
                      "kestrin-report: rules.txt: line 4: the rule \"B =< 2\" cannot be read at "
                      "character 4: expected a group name or a whole number\n"},
        RuleUsageCase{"AFileThatIsNotText",
                      {"--rules", "rules.txt"},
                      "A >= 0\r\nB\x01 >= 1\r\n",
                      "kestrin-report: rules.txt: it is not a text file (byte 1 on line 2)\n"},
        RuleUsageCase{"AMissingFile",
                      {"--rules", "none.txt"},
                      nullptr,
                      "kestrin-report: none.txt: cannot open it: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<RuleUsageCase>& info) { return info.param.Name; });

}  // namespace
}  // namespace kestrin
