/*
 * Runs the whole kestrin-report command on small form files and checks its exit status, both
 * output streams and the bytes of the report. Each test writes its inputs into a fresh current
 * folder, calls Run and reads back Masses.txt or the file named by --output. A finished run puts
 * the report's path on standard output, while progress, warnings and errors go to the error
 * stream. Refused runs share one parameterized test, which also requires that no report is left
 * behind.
 */
#include "cli/ReportCommand.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "annotation/AnnotationJob.h"
#include "cli/ReportCommandFixture.h"
#include "core/FormState.h"
#include "files/FormFile.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using testing::ReadBytes;
using ::testing::StartsWith;

// The initial form as Save Form writes it.
const std::string InitialForm = "Ion 1\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n";

// The report of that form after reading it back: the charge, range and
// minimum hold number texts with their leading blank.
const std::string InitialFormReport =
    "Ion description:  Ion 1\r\n"
    "The total number of possible groups= 1\r\n"
    "The charge of the molecule is  1\r\n"
    "The number of combinations is  3\r\n"
    "Nonzero combinations in the range \r\n"
    "     low mass =  100 to high mass =  500 will be displayed\r\n"
    "Maximum number of A groups is  2\r\n"
    "Minimum number of A groups is   0\r\n"
    "The total number of nonzero combinations found in the range is  2\r\n"
    "Combinations with less than minimum numbers specified will not be displayed\r\n"
    "\r\n"
    "Mass     A                                                   \r\n"
    " 100      1       0     0       0       0       0       0     0\r\n"
    " 200      2       0     0       0       0       0       0     0\r\n";

// The form has three combinations, A = 0, 1 and 2, and the percentages are cut to whole numbers: 1
// of 3 gives 33, 2 of 3 gives 66.
const std::string InitialProgress =
    "Combinations 33% Completed\n"
    "Combinations 66% Completed\n"
    "Combinations 100% Completed\n"
    "Sorting and saving results...\n"
    "displaying results...\n";

using ReportCommandTest = testing::ReportCommandFixture;
using testing::Ran;

// The range line holds the charge, then the high mass, then the low one. A = 0 counts among the
// three combinations but is no hit; A = 1 gives 100, which the range includes, and A = 2 gives
// 200.
TEST_F(ReportCommandTest, WritesTheReportOfTheFormAsItReadsBack) {
  SaveForm(File("initial.dat"), FormState{});
  // Ties InitialForm to what SaveForm really writes, so that the other tests can write that text
  // directly.
  ASSERT_EQ(ReadBytes(File("initial.dat")), InitialForm);
  const Ran ran = Run({"initial.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ReadBytes(File("Masses.txt")), InitialFormReport);
  EXPECT_EQ(ran.Out, "Masses.txt\n");
  EXPECT_EQ(ran.Err, InitialProgress);
}

TEST_F(ReportCommandTest, QuietDropsOnlyTheProgress) {
  Write("initial.dat", InitialForm);
  const Ran ran = Run({"--quiet", "--output", "out report.txt", "initial.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Out, "out report.txt\n");
  EXPECT_EQ(ReadBytes(File("out report.txt")), InitialFormReport);
}

TEST_F(ReportCommandTest, QuietCostsNothingForUncountedRowsWithHugeMaxima) {
  // Row 5 names no mass, so the rows after it are varied but add nothing:
  // about 1e13 visits and 4e10 cadence points, for 2,475 counted
  // combinations and no hit.
  Write("uncounted.dat",
        "uncounted\r\n 1 , 2000 , 1999.99 \r\nHex, 162.0528 , 10 , 0 \r\n"
        "HexNAc, 203.0794 , 8 , 0 \r\ndHex, 146.0579 , 4 , 0 \r\nNeuAc, 291.0954 , 4 , 0 \r\n"
        "Xyz, , 250 , 0 \r\nSulf, 79.9568 , 250 , 0 \r\nPhos, 79.9663 , 250 , 0 \r\n"
        "Ac, 42.0106 , 250 , 0 \r\n");
  // Going through every visit would keep this test from ending in any useful time, so finishing at
  // all is part of what it checks.
  const Ran ran = Run({"--quiet", "uncounted.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err, "");
  EXPECT_THAT(ReadBytes(File("Masses.txt")),
              HasSubstr("The total number of nonzero combinations found in the range is  0\r\n"));
}

TEST_F(ReportCommandTest, OnATerminalProgressIsOneLineRewrittenAndClearedAtTheEnd) {
  Write("initial.dat", InitialForm);
  const Ran ran = Run({"initial.dat"}, /*terminal=*/true);
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err.find('\n'), std::string::npos);
  // The line is paced: the search's first look at the clock finds a repaint
  // due, when it has passed the cadence points of visits 1 and 2 (its first
  // hit is visit 2), and shows the last of them.
  EXPECT_THAT(ran.Err, StartsWith("\rCombinations 66% Completed\rCombinations 66% Completed"));
  // A shorter text is padded to cover the line before it: displaying results... has 21 characters,
  // and five blanks bring it to the 26 of Combinations 66% Completed.
  EXPECT_THAT(ran.Err, HasSubstr("\rdisplaying results...     "));
}

TEST_F(ReportCommandTest, TheTableInTheCurrentFolderFillsInMassesByName) {
  // Row B's name re-applies the table to row A; row B, the last row read,
  // keeps the mass from the file.
  Write("groupmass.txt", "a,150\r\nB,7\r\n");
  Write("form.dat", "t\r\n 1 , 1000 , 1 \r\nA, 100 , 1 , 0 \r\nB, 50 , 1 , 0 \r\n");
  ASSERT_EQ(Run({"--quiet", "form.dat"}).Status, ExitComplete);
  const std::string report = ReadBytes(File("Masses.txt"));
  // The counts matter as much as the masses. With the file's 100 for A, a mass of 150 would also
  // appear, but as A and B together; here it must be A alone, and both together give 150 + 50 =
  // 200.
  EXPECT_THAT(report, HasSubstr(" 50       0       1     0"));
  EXPECT_THAT(report, HasSubstr(" 150      1       0     0"));
  EXPECT_THAT(report, HasSubstr(" 200      1       1     0"));
}

TEST_F(ReportCommandTest, AnExplicitTableIsUsedInsteadOfTheDefault) {
  Write("groupmass.txt", "A,1\r\n");
  Write("other.txt", "A,300\r\n");
  // Row B is there so that the table is applied to row A. Its maximum of 0 keeps it out of every
  // combination, so the only hit is A with the mass from other.txt.
  Write("form.dat", "t\r\n 1 , 1000 , 1 \r\nA, 100 , 1 , 0 \r\nB, 50 , 0 , 0 \r\n");
  ASSERT_EQ(Run({"--quiet", "--table", "other.txt", "form.dat"}).Status, ExitComplete);
  EXPECT_THAT(ReadBytes(File("Masses.txt")), HasSubstr(" 300      1"));
}

// G = 1 to 999 gives 999 hits in the range, more than the search holds. The report then ends after
// the header, without a total or a list, and its path is not printed. The file does exist, so a
// caller must go by the exit status to know whether the report is whole.
TEST_F(ReportCommandTest, FiveHundredHitsExitWithThreeAndLeaveTheHeader) {
  Write("wide.dat", "wide\r\n 1 , 1000 , 0 \r\nG, 1 , 999 , 0 \r\n");
  const Ran ran = Run({"--quiet", "wide.dat"});
  EXPECT_EQ(ran.Status, ExitStoppedAtCapacity);
  EXPECT_EQ(ran.Err, "kestrin-report: More than 500 combinations, please narrow range\n");
  EXPECT_EQ(ran.Out, "");
  EXPECT_EQ(ReadBytes(File("Masses.txt")),
            "Ion description:  wide\r\n"
            "The total number of possible groups= 1\r\n"
            "The charge of the molecule is  1\r\n"
            "The number of combinations is  1000\r\n"
            "Nonzero combinations in the range \r\n"
            "     low mass =  0 to high mass =  1000 will be displayed\r\n"
            "Maximum number of G groups is  999\r\n"
            "Minimum number of G groups is   0\r\n");
}

// The warning appears in spite of --quiet and does not change the exit status. Eight rows with a
// maximum of 1 give 2^8 - 1 = 255 hits, within the limit of 500; a ninth row would make it 511,
// and the run would stop at capacity.
TEST_F(ReportCommandTest, MoreThanEightRowsWarnsAndCalculates) {
  std::string form = "many\r\n 1 , 1000 , 1 \r\n";
  for (int i = 1; i <= 9; ++i) form += "R" + std::to_string(i) + ", 10 , 1 , 0 \r\n";
  Write("many.dat", form);
  const Ran ran = Run({"--quiet", "many.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err,
            "kestrin-report: warning: many.dat: the form holds more than eight rows; only the "
            "first eight were read\n");
}

struct FailureCase {
  const char* What;
  std::vector<std::string> Args;
  const char* FormBytes;  // written as form.dat when not null
  const char* ErrorLine;
  friend void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.What; }
};

class ReportCommandFailure : public ReportCommandTest,
                             public ::testing::WithParamInterface<FailureCase> {};

// A refused run must leave no Masses.txt, unlike one that stops at capacity. The error line is
// compared whole, so a second message or any progress would fail the test.
TEST_P(ReportCommandFailure, ExitsWithTwoAndOneLineNamingTheCause) {
  const FailureCase& c = GetParam();
  if (c.FormBytes != nullptr) Write("form.dat", c.FormBytes);
  const Ran ran = Run(c.Args);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, std::string(c.ErrorLine) + "\n");
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("Masses.txt"));
}

// A form that can be read and calculated, so the cases that use it fail for their arguments alone.
const char* const GoodForm = "t\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n";

// The truncated forms stop at different depths: one after the high mass, the other before the
// row's minimum. ChargeZero quotes the charge with the leading blank it has in the file.
// UnwritableReport uses the form file as if it were a folder, so creating the report fails
// whatever rights the user has.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReportCommandFailure,
    ::testing::Values(
        FailureCase{"NoForm", {}, nullptr, "kestrin-report: FORM.dat is required (see --help)"},
        FailureCase{"UnknownOption",
                    {"--fast", "form.dat"},
                    GoodForm,
                    "kestrin-report: The following argument was not expected: --fast "
                    "(see --help)"},
        // A lone word is the form's path only when it is no option.
        FailureCase{"LoneOption",
                    {"--fast"},
                    GoodForm,
                    "kestrin-report: FORM.dat is required (see --help)"},
        FailureCase{"MissingForm",
                    {"absent.dat"},
                    nullptr,
                    "kestrin-report: absent.dat: cannot open it: No such file or directory"},
        FailureCase{"MissingTable",
                    {"--table", "absent.txt", "form.dat"},
                    GoodForm,
                    "kestrin-report: absent.txt: cannot open it: No such file or directory"},
        FailureCase{"TruncatedRange",
                    {"form.dat"},
                    "t\r\n 1 , 500",
                    "kestrin-report: form.dat: the form file ends inside the line of the charge "
                    "and range"},
        FailureCase{"TruncatedRow",
                    {"form.dat"},
                    "t\r\n 1 , 500 , 100 \r\nA, 100 , 2",
                    "kestrin-report: form.dat: the form file ends inside row 1"},
        FailureCase{"ChargeZero",
                    {"--quiet", "form.dat"},
                    "t\r\n 0 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n",
                    "kestrin-report: form.dat: The Charge is 0 (\" 0\"): the masses are divided by "
                    "the charge, so it must not be 0."},
        FailureCase{"Maximum40000",
                    {"--quiet", "form.dat"},
                    "t\r\n 1 , 500 , 100 \r\nA, 100 , 40000 , 0 \r\n",
                    "kestrin-report: form.dat: The Maximum Number of row 1 (A) is 40000: it must "
                    "lie from 0 to 32766."},
        FailureCase{"UnwritableReport",
                    {"--quiet", "--output", "form.dat/Masses.txt", "form.dat"},
                    GoodForm,
                    "kestrin-report: form.dat/Masses.txt: cannot create it: Not a directory"}),
    [](const auto& info) { return std::string(info.param.What); });

TEST_F(ReportCommandTest, HelpAndVersionExitWithZero) {
  const Ran help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  // The placeholders the descriptions and the README use, and the exit
  // statuses; none of the parser's own type names.
  for (const char* part : {"--table FILE", "--target MZ", "--ppm N", "--da N", "--csv FILE",
                           "--report-dir DIR", "Exit status:", "  0  ", "  2  ", "  3  "}) {
    EXPECT_THAT(help.Out, HasSubstr(part));
  }
  // Every setting of a run, with its value's name and the start of its help.
  for (const RunSetting& setting : RunSettings()) {
    // Settings that do not belong to this command are skipped, so its help need not show them.
    if ((setting.Places & InReport) == 0) continue;
    const std::string option = "--" + std::string(setting.Option);
    // The blank after an option without a value keeps a longer option that starts with the same
    // letters from passing for it.
    EXPECT_THAT(help.Out, HasSubstr(setting.ValueName.empty()
                                        ? option + " "
                                        : option + " " + std::string(setting.ValueName)));
    // Only the first 20 characters are looked for, so a line break further on in the help text
    // does no harm.
    EXPECT_THAT(help.Out, HasSubstr(std::string(setting.Help.substr(0, 20))));
  }
  EXPECT_THAT(help.Out, Not(HasSubstr("TEXT")));
  EXPECT_THAT(help.Out, Not(HasSubstr("FLOAT")));
  const Ran version = Run({"--version"});
  EXPECT_EQ(version.Status, 0);
  // The text is compared whole, so a new version number or year must be changed here too.
  EXPECT_EQ(version.Out,
            "kestrin-report 1.1\n"
            "Copyright (C) 2026 The Kestrin developers.\n"
            "License GPL-3.0-or-later: GNU GPL version 3 or later "
            "<https://www.gnu.org/licenses/gpl-3.0.html>.\n"
            "This is free software: you are free to change and redistribute it.\n"
            "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace
}  // namespace kestrin
