// kestrin-report with --isotopes: its options, its formula table and its
// table's bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/GlycanInputs.h"
#include "cli/ReportCommand.h"
#include "cli/ReportCommandFixture.h"

namespace kestrin {
namespace {

using testing::Ran;

using testing::GlycanEnvelope;
using testing::GlycanForm;
using testing::GlycanFormulas;

class IsotopeCommand : public testing::ReportCommandFixture {};

// The formula table is found by its default name in the current folder. The formula is the neutral
// molecule's and not the ion's: carbon is 5 x 6 + 4 x 8 = 62, and oxygen 5 x 5 + 4 x 5 + 1 = 46.
// The four peaks above the first get no composition; their status names the isotope's number and
// the peak it belongs to, and the columns from ion to H2O and from rank on stay empty.
TEST_F(IsotopeCommand, RanksTheEnvelopesMonoisotopicPeakAndNamesItsIsotopePeaks) {
  Write("form.dat", GlycanForm);
  Write("groupformula.txt", GlycanFormulas);
  Write("peaks.txt", GlycanEnvelope);
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--isotopes", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Status, ExitComplete);
  // (5 x 162.0528 + 4 x 203.0794 + 18.0106 - 1.007825031898 + 0.000548579909065) / 1
  EXPECT_EQ(ran.Out,
            "line,target_mz,ion,charge,label,mz,error_da,error_ppm,Hex,HexNAc,H2O,status,"
            "rank,formula,isotope_score,isotope_error,composition,same_formula\r\n"
            "1,1639.58492,[M-H]-,-1,,1639.58492354801,-0.000004,-0.002,5,4,1,complete,"
            "1,C62H104N4O46,0.999,0,Hex5HexNAc4H2O1,0\r\n"
            "2,1640.58819,,,,,,,,,,isotope 1 of 1639.58492,,,,,,\r\n"
            "3,1641.59085,,,,,,,,,,isotope 2 of 1639.58492,,,,,,\r\n"
            "4,1642.59353,,,,,,,,,,isotope 3 of 1639.58492,,,,,,\r\n"
            "5,1643.59609,,,,,,,,,,isotope 4 of 1639.58492,,,,,,\r\n");
}

// The formula table and the intensities are still there, but the six columns from rank on are
// gone. The four isotope peaks also lose their rows, since no composition lies within 10 ppm of
// them. The intensity does not turn up as a label either.
TEST_F(IsotopeCommand, WithoutTheIsotopesTheSameRunIsAsBefore) {
  Write("form.dat", GlycanForm);
  Write("groupformula.txt", GlycanFormulas);
  Write("peaks.txt", GlycanEnvelope);
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Out,
            "line,target_mz,ion,charge,label,mz,error_da,error_ppm,Hex,HexNAc,H2O,status\r\n"
            "1,1639.58492,[M-H]-,-1,,1639.58492354801,-0.000004,-0.002,5,4,1,complete\r\n");
}

// The list starts at M+1, so the glycan is found only by taking one isotope spacing off the
// target. The row keeps the peak's own target_mz of 1640.58819, while mz is the calculated
// monoisotopic value and isotope_error is 1. The peaks after it are numbered from the absent
// monoisotopic one, which is why they start at isotope 2 and not 1.
TEST_F(IsotopeCommand, ALostMonoisotopicPeakIsFoundAsTheFirstIsotopeError) {
  Write("form.dat", GlycanForm);
  Write("groupformula.txt", GlycanFormulas);
  Write("peaks.txt",
        "1640.58819 72040\r\n1641.59085 35035\r\n1642.59353 12776\r\n1643.59609 3883\r\n");
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--isotopes", "--isotope-errors", "1", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  // The errors are measured from 1640.58819 - 1.0033548 = 1639.5848352.
  EXPECT_EQ(ran.Out,
            "line,target_mz,ion,charge,label,mz,error_da,error_ppm,Hex,HexNAc,H2O,status,"
            "rank,formula,isotope_score,isotope_error,composition,same_formula\r\n"
            "1,1640.58819,[M-H]-,-1,,1639.58492354801,-0.000088,-0.054,5,4,1,complete,"
            "1,C62H104N4O46,1.000,1,Hex5HexNAc4H2O1,0\r\n"
            "2,1641.59085,,,,,,,,,,isotope 2 of 1640.58819,,,,,,\r\n"
            "3,1642.59353,,,,,,,,,,isotope 3 of 1640.58819,,,,,,\r\n"
            "4,1643.59609,,,,,,,,,,isotope 4 of 1640.58819,,,,,,\r\n");
}

// The table writes hex in lower case and the warning names HexNAc alone, so names match whatever
// their case. One group without a formula leaves the whole composition without one: the row is
// still listed and ranked, but formula, isotope_score and same_formula are empty. The run counts
// as complete.
TEST_F(IsotopeCommand, GroupsWithoutAFormulaAreNamedAndTheirCompositionsLeftUnscored) {
  Write("form.dat", GlycanForm);
  Write("formulas.txt", "hex,C6H10O5\r\nH2O,H2O\r\n");
  Write("peaks.txt", "1639.58492 100000\r\n");
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--isotopes", "--formulas", "formulas.txt", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err,
            "kestrin-report: warning: formulas.txt: no formula for HexNAc: their compositions get "
            "no formula and no isotope score\n");
  EXPECT_EQ(ran.Out,
            "line,target_mz,ion,charge,label,mz,error_da,error_ppm,Hex,HexNAc,H2O,status,"
            "rank,formula,isotope_score,isotope_error,composition,same_formula\r\n"
            "1,1639.58492,[M-H]-,-1,,1639.58492354801,-0.000004,-0.002,5,4,1,complete,"
            "1,,,0,Hex5HexNAc4H2O1,\r\n");
}

TEST_F(IsotopeCommand, AFormulaThatDisagreesWithItsRowIsSaidAndUsed) {
  Write("form.dat", GlycanForm);
  Write("groupformula.txt", "Hex,C6H10O5\r\nHexNAc,C8H13NO5\r\nH2O,H2O2\r\n");
  Write("peaks.txt", "1639.58492 100000\r\n");
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--isotopes", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(
      ran.Err,
      "kestrin-report: warning: groupformula.txt: the formula H2O2 of H2O weighs 34.005479 u, "
      "but its row's mass is 18.0106 u; the isotope score uses the formula\n");
  EXPECT_NE(ran.Out.find(",1,C62H104N4O47,"), std::string::npos) << ran.Out;
}

// A Skyline list needs formulas, not isotopes: without --isotopes it has
// every listed composition of each peak, here the one of the monoisotopic
// peak, (C62H104N4O46 - H + e) / 1 = 1639.584895 as worked out from the
// element masses.
TEST_F(IsotopeCommand, ASkylineListWithoutIsotopesHoldsEveryListedComposition) {
  Write("form.dat", GlycanForm);
  Write("groupformula.txt", GlycanFormulas);
  Write("peaks.txt", GlycanEnvelope);
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-",
                       "--skyline", "skyline.csv", "--csv", "out.csv", "form.dat"});
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Status, ExitComplete);
  // The list is named after the peak file, and the adduct is written without the sign that follows
  // its bracket, the charge having a column of its own. The m/z comes from the formula, so it is
  // 1639.584895 here, where the table's mz, summed from the form's rounded masses, is
  // 1639.58492354801.
  EXPECT_EQ(testing::ReadBytes(File("skyline.csv")),
            "Molecule List Name,Precursor Name,Precursor Formula,Precursor Adduct,Precursor m/z,"
            "Precursor Charge,Explicit Retention Time\r\n"
            "peaks.txt,Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,\r\n");
}

TEST_F(IsotopeCommand, CompositionsWithoutAFormulaAreLeftOutOfTheSkylineListAndCounted) {
  Write("form.dat", GlycanForm);
  Write("f.txt", "Hex,C6H10O5\r\nHexNAc,C8H13NO5\r\n");
  Write("peaks.txt", GlycanEnvelope);
  const Ran ran =
      Run({"--quiet", "--targets", "peaks.txt", "--ppm", "10", "--ions", "[M-H]-", "--formulas",
           "f.txt", "--skyline", "skyline.csv", "--csv", "out.csv", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err,
            "kestrin-report: warning: f.txt: no formula for H2O: their compositions get no "
            "formula and no isotope score\n"
            "kestrin-report: warning: skyline.csv: 1 composition was left out, having no formula "
            "that Skyline can take\n");
  EXPECT_EQ(testing::ReadBytes(File("skyline.csv")),
            "Molecule List Name,Precursor Name,Precursor Formula,Precursor Adduct,Precursor m/z,"
            "Precursor Charge,Explicit Retention Time\r\n");
}

// One command line that must be refused. Name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores. Err is the entire error output, its line
// feed included.
struct UsageCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Formulas;  // groupformula.txt's bytes, when not null
  std::string Err;
};

class IsotopeCommandError : public testing::ReportCommandFixture,
                            public ::testing::WithParamInterface<UsageCase> {};

TEST_P(IsotopeCommandError, WritesNothingAndExitsWithTwo) {
  Write("form.dat", GlycanForm);
  // The second line has no intensity on purpose, for the case that asks for one on every line.
  // Cases about something else take full.txt, where each line has one.
  Write("peaks.txt", "1639.58492 100000\r\n1640.58819\r\n");
  Write("full.txt", GlycanEnvelope);
  // The folder starts empty, so a null here means a run without the default formula table.
  if (GetParam().Formulas != nullptr) Write("groupformula.txt", GetParam().Formulas);
  const Ran ran = Run(GetParam().Args);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, GetParam().Err);
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("out.csv"));
  EXPECT_FALSE(Exists("skyline.csv"));
}

// Several cases break more than one rule and so fix which is reported first. FormulasNeedIsotopes
// names an f.txt that does not exist, yet the error is about the options, so these are checked
// before the file is opened. A fourth isotope error is likewise refused before the missing table
// is noticed. In C8H1xNO5 the x is character 5, counted from 1. A table given by --formulas that
// cannot be opened has its own message, unlike a missing default one.
INSTANTIATE_TEST_SUITE_P(
    Options, IsotopeCommandError,
    ::testing::Values(
        UsageCase{
            "NeedsIntensities",
            {"--isotopes", "--target", "1639.58", "--ppm", "5", "--csv", "out.csv", "form.dat"},
            nullptr,
            "kestrin-report: --isotopes needs intensities: --spectrum, or --targets with an "
            "intensity on every line (see --help)\n"},
        UsageCase{
            "APeakListLineWithoutIntensity",
            {"--isotopes", "--targets", "peaks.txt", "--ppm", "5", "--csv", "out.csv", "form.dat"},
            GlycanFormulas,
            "kestrin-report: peaks.txt: line 2 gives no intensity, which --isotopes needs on "
            "every line (see --help)\n"},
        UsageCase{"FormulasNeedIsotopes",
                  {"--formulas", "f.txt", "--targets", "full.txt", "--ppm", "5", "--csv", "out.csv",
                   "form.dat"},
                  nullptr,
                  "kestrin-report: --formulas needs --isotopes or --skyline (see --help)\n"},
        UsageCase{"SkylineNeedsIonTypes",
                  {"--skyline", "skyline.csv", "--targets", "full.txt", "--ppm", "5", "--csv",
                   "out.csv", "form.dat"},
                  GlycanFormulas,
                  "kestrin-report: --skyline needs --ions (see --help)\n"},
        UsageCase{"AtMostThreeIsotopeErrors",
                  {"--isotopes", "--isotope-errors", "4", "--targets", "full.txt", "--ppm", "5",
                   "--csv", "out.csv", "form.dat"},
                  nullptr,
                  "kestrin-report: --isotope-errors must be 0 to 3 (see --help)\n"},
        UsageCase{
            "AFormulaThatCannotBeRead",
            {"--isotopes", "--targets", "full.txt", "--ppm", "5", "--csv", "out.csv", "form.dat"},
            "Hex,C6H10O5\r\nHexNAc,C8H1xNO5\r\n",
            "kestrin-report: groupformula.txt: line 2: the formula \"C8H1xNO5\" cannot be "
            "read at character 5: expected an element symbol\n"},
        // Without a table no composition has a formula: no score, no precursor.
        UsageCase{
            "IsotopesWithoutAnyFormulaTable",
            {"--isotopes", "--targets", "full.txt", "--ppm", "5", "--csv", "out.csv", "form.dat"},
            nullptr,
            "kestrin-report: --isotopes needs a group-formula table: give --formulas, or "
            "put groupformula.txt in the current directory (see --help)\n"},
        UsageCase{"SkylineWithoutAnyFormulaTable",
                  {"--skyline", "skyline.csv", "--ions", "[M+Na]+", "--targets", "full.txt",
                   "--ppm", "5", "--csv", "out.csv", "form.dat"},
                  nullptr,
                  "kestrin-report: --skyline needs a group-formula table: give --formulas, or "
                  "put groupformula.txt in the current directory (see --help)\n"},
        UsageCase{"AMissingFormulaTable",
                  {"--isotopes", "--formulas", "none.txt", "--targets", "full.txt", "--ppm", "5",
                   "--csv", "out.csv", "form.dat"},
                  nullptr,
                  "kestrin-report: none.txt: cannot open it: No such file or directory\n"}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrin
