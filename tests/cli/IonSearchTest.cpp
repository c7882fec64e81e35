// kestrin-report --ions: each target searched as each ion type.
#include <gtest/gtest.h>

#include <charconv>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ReportCommand.h"
#include "cli/ReportCommandFixture.h"
#include "core/IonType.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::Ran;
using testing::ReadBytes;
using IonSearchCommand = testing::ReportCommandFixture;

// Hex3HexNAc2 (892.3172) is within 0.01 of each peak for one of the ions:
// [M+H]+ at 893.3245, [M+2H]2+ at 447.1659 and [M-H]- at 891.3099, and so
// is Hex6HexNAc4 (1784.6344) as [M+2H]2+ at 893.3245. With a = 1.007825031898
// - 0.000548579909065 for a proton, 892.3172 + a = 893.324476451988935.
const char* const TwoResidues =
    "two residues\r\n 1 , 0 , 0 \r\nHex, 162.0528 , 6 , 0 \r\nHexNAc, 203.0794 , 5 , 0 \r\n";
const char* const ThreePeaks = "m/z,label\r\n893.3245,a\r\n447.1659,b\r\n891.3099,c\r\n";

// The three peaks searched as [M+H]+, [M+2H]2+ and [M-H]-, with more
// options.
class ThreePeaksCommand : public IonSearchCommand {
 protected:
  // Writes both inputs anew, then puts the caller's options between the fixed search and the
  // form's path. An option that takes a value must come with it here, since form.dat follows
  // directly.
  Ran RunThreePeaks(const std::vector<std::string>& options) {
    Write("form.dat", TwoResidues);
    Write("peaks.txt", ThreePeaks);
    std::vector<std::string> args = {"--targets", "peaks.txt", "--da",
                                     "0.01",      "--ions",    "[M+H]+,[M+2H]2+,[M-H]-"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back("form.dat");
    return Run(args);
  }
};

// Rows follow the peak list and, within a peak, the order of --ions. An ion without a hit adds no
// row, so nine searches give four rows. The m/z is the mass plus the adduct, divided by the size
// of the charge: (892.3172 + 2 x 1.007276451989) / 2 = 447.165876451989. The error is the target
// minus that value, here 0.000024 or 0.053 ppm.
TEST_F(ThreePeaksCommand, PeakListRowsComeByTargetThenByIon) {
  const Ran ran = RunThreePeaks({"--quiet", "--csv", "-"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Out,
            "line,target_mz,ion,charge,label,mz,error_da,error_ppm,Hex,HexNAc,status\r\n"
            "2,893.3245,[M+H]+,1,a,893.324476451989,0.000024,0.026,3,2,complete\r\n"
            "2,893.3245,[M+2H]2+,2,a,893.324476451989,0.000024,0.026,6,4,complete\r\n"
            "3,447.1659,[M+2H]2+,2,b,447.165876451989,0.000024,0.053,3,2,complete\r\n"
            "4,891.3099,[M-H]-,-1,c,891.309923548011,-0.000024,-0.026,3,2,complete\r\n");
}

// Progress goes to the error stream and the table to standard output, so the two do not mix. Three
// ions for each of three targets still count as three steps, not nine.
TEST_F(ThreePeaksCommand, ProgressIsOneLinePerTargetWhateverTheIons) {
  const Ran ran = RunThreePeaks({"--csv", "-"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err, "target 1 of 3\ntarget 2 of 3\ntarget 3 of 3\n");
}

// A target from the command line has no line number or label, so those columns stay empty. The
// rows keep the order of --ions, and the blank after the list's comma is accepted.
TEST_F(IonSearchCommand, OneTargetGivesTheCsvOfEachIon) {
  Write("form.dat", TwoResidues);
  const Ran ran = Run({"--quiet", "--target", "893.3245", "--da", "0.01", "--ions",
                       "[M+2H]2+, [M+H]+", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Out,
            "line,target_mz,ion,charge,label,mz,error_da,error_ppm,Hex,HexNAc,status\r\n"
            ",893.3245,[M+2H]2+,2,,893.324476451989,0.000024,0.026,6,4,complete\r\n"
            ",893.3245,[M+H]+,1,,893.324476451989,0.000024,0.026,3,2,complete\r\n");
  EXPECT_FALSE(Exists("Masses.txt"));
}

TEST_F(ThreePeaksCommand, ReportsPerTargetAndIonNameTheIonInPlaceOfTheCharge) {
  const Ran ran = RunThreePeaks({"--quiet", "--report-dir", "out"});
  EXPECT_EQ(ran.Status, ExitComplete);
  for (const char* name : {"0002-1.txt", "0002-2.txt", "0002-3.txt", "0003-1.txt", "0003-2.txt",
                           "0003-3.txt", "0004-1.txt", "0004-2.txt", "0004-3.txt"}) {
    EXPECT_TRUE(Exists(std::string("out/") + name)) << name;
  }
  EXPECT_FALSE(Exists("out/0002.txt"));
  // The window is 891.3099 - 0.01 to 891.3099 + 0.01. The 42 combinations are (6 + 1) x (5 + 1),
  // the empty one included, as each count runs from 0 to its maximum.
  EXPECT_EQ(ReadBytes(File("out/0004-3.txt")),
            "Ion description:  two residues\r\n"
            "The total number of possible groups= 2\r\n"
            "The ion is [M-H]- with charge -1\r\n"
            "The number of combinations is  42\r\n"
            "Nonzero combinations in the range \r\n"
            "     low mass =  891.2999 to high mass =  891.3199 will be displayed\r\n"
            "Maximum number of Hex groups is  6\r\n"
            "Minimum number of Hex groups is   0\r\n"
            "Maximum number of HexNAc groups is  5\r\n"
            "Minimum number of HexNAc groups is   0\r\n"
            "The total number of nonzero combinations found in the range is  1\r\n"
            "Combinations with less than minimum numbers specified will not be displayed\r\n"
            "\r\n"
            "Mass     Hex     HexNAc                                      \r\n"
            " 891.309923548011\r\n"
            "          3       2     0       0       0       0       0     0\r\n");
}

// Published values of Hex3HexNAc2 with water (910.3278): 911.34 as
// [M+H]+, 456.17 as [M+2H]2+, 933.32 as [M+Na]+ and 945.30 as [M+Cl]-,
// each found as its own ion and as no other.
TEST_F(IonSearchCommand, PublishedGlycanIonsAreFoundAsTheirIons) {
  Write("form.dat",
        "published\r\n 1 , 0 , 0 \r\nHex, 162.0528 , 4 , 0 \r\nHexNAc, 203.0794 , 3 , 0 \r\n"
        "water, 18.0106 , 1 , 1 \r\n");
  Write("peaks.txt", "911.34\r\n456.17\r\n933.32\r\n945.30\r\n");
  const Ran ran = Run({"--quiet", "--targets", "peaks.txt", "--da", "0.01", "--ions",
                       "[M+H]+,[M+2H]2+,[M+Na]+,[M+Cl]-", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  // Four peaks by four ions are sixteen searches, of which just four may give a row. The target_mz
  // column holds the number and not the file's text, so 945.30 shows as 945.3.
  EXPECT_EQ(ran.Out,
            "line,target_mz,ion,charge,label,mz,error_da,error_ppm,Hex,HexNAc,water,status\r\n"
            "1,911.34,[M+H]+,1,,911.335076451989,0.004924,5.403,3,2,1,complete\r\n"
            "2,456.17,[M+2H]2+,2,,456.171176451989,-0.001176,-2.579,3,2,1,complete\r\n"
            "3,933.32,[M+Na]+,1,,933.317020702041,0.002979,3.192,3,2,1,complete\r\n"
            "4,945.3,[M+Cl]-,-1,,945.297201273909,0.002799,2.961,3,2,1,complete\r\n");
}

// The shortest text that reads back as the double.
std::string ExactText(double number) {
  // std::to_chars writes no terminating null, so the string ends at the returned pointer. The
  // shortest text of a double has at most 24 characters, which 64 hold with ease.
  char buffer[64];
  return std::string(buffer, std::to_chars(buffer, buffer + sizeof buffer, number).ptr);
}

// An empty field between two commas is kept, but one after the last comma is lost, because
// std::getline finds nothing left to read. The rows split here end in a status, so their field
// count holds.
std::vector<std::string> Fields(const std::string& row) {
  std::vector<std::string> fields;
  std::stringstream in(row);
  for (std::string field; std::getline(in, field, ',');) fields.push_back(field);
  return fields;
}

// Splits at the line feed and cuts the last character, the carriage return of the table's line
// ends, which would otherwise stick to the last field. The column heading comes back as element 0.
std::vector<std::string> Rows(const std::string& csv) {
  std::vector<std::string> rows;
  std::stringstream in(csv);
  for (std::string row; std::getline(in, row);) rows.push_back(row.substr(0, row.size() - 1));
  return rows;
}

// The hits of one ion equal those of a form that holds its adduct as an
// extra last row (minimum = maximum = 1) with the ion's charge: that row's
// product is the adduct exactly, and a sum plus it rounds as the ion's
// ratio does. Its listed rows have the count 1 there; with that column
// dropped, they are the ion's rows.
TEST_F(IonSearchCommand, EachIonFindsWhatItsAdductAsAnExtraRowFinds) {
  const std::string residues =
      "Hex, 162.0528 , 6 , 0 \r\nHexNAc, 203.0794 , 5 , 0 \r\ndHex, 146.0579 , 3 , 0 \r\n";
  Write("form.dat", "three residues\r\n 1 , 0 , 0 \r\n" + residues);
  const std::vector<double> targets = {893.3245, 447.1659, 891.3099, 1039.3757,
                                       915.3064, 927.2938, 528.1925, 1200.0};
  // The heading puts target t on line t + 2, which the loop below checks.
  std::string peaks = "m/z\r\n";
  for (const double target : targets) peaks += ExactText(target) + "\r\n";
  Write("peaks.txt", peaks);
  const std::string list = "[M+H]+,[M+Na]+,[M+2H]2+,[M-H]-,[M+Cl]-,[M+H+Na]2+,[M-2H]2-";
  const Ran ions = Run({"--quiet", "--targets", "peaks.txt", "--da", "0.6", "--ions", list, "--csv",
                        "-", "form.dat"});
  ASSERT_EQ(ions.Status, ExitComplete) << ions.Err;
  const std::vector<std::string> ionRows = Rows(ions.Out);

  // One index runs on through the whole table while the loops go by target and then by ion. The
  // pairing relies on the table having that same order; if the order changed, rows would be
  // compared with the wrong ion.
  std::size_t next = 1;  // the next row of the --ions table
  int listed = 0;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    for (const IonType& ion : ParseIonTypes(list)) {
      SCOPED_TRACE(ExactText(targets[t]) + " as " + ion.Text);
      // The adduct's mass must read back as the same double, or the sums could differ in their
      // last printed digits.
      Write("extra.dat", "with adduct\r\n " + std::to_string(ion.Charge) + " , 0 , 0 \r\n" +
                             residues + "adduct, " + ExactText(ion.AdductMass) + " , 1 , 1 \r\n");
      const Ran extra = Run({"--quiet", "--target", ExactText(targets[t]), "--da", "0.6",
                             "--output", "extra.txt", "--csv", "-", "extra.dat"});
      ASSERT_EQ(extra.Status, ExitComplete) << extra.Err;
      const std::vector<std::string> extraRows = Rows(extra.Out);
      for (std::size_t r = 1; r < extraRows.size(); ++r) {
        std::vector<std::string> wanted = Fields(extraRows[r]);
        ASSERT_EQ(wanted.size(), 11u);
        ASSERT_EQ(wanted[9], "1");
        // Index 9 goes first: with the three leading fields erased before it, the adduct's count
        // would have moved to index 6.
        wanted.erase(wanted.begin() + 9);                  // the adduct's count
        wanted.erase(wanted.begin(), wanted.begin() + 3);  // line, target_mz, label
        ASSERT_LT(next, ionRows.size());
        std::vector<std::string> got = Fields(ionRows[next++]);
        ASSERT_EQ(got.size(), 12u);
        EXPECT_EQ(got[0], std::to_string(t + 2));
        EXPECT_EQ(got[2], ion.Text);
        EXPECT_EQ(got[3], std::to_string(ion.Charge));
        got.erase(got.begin(), got.begin() + 5);  // line, target_mz, ion, charge, label
        // Seven fields remain on both sides, from mz to status. They are compared as text, so the
        // sums must agree in each printed digit.
        EXPECT_EQ(got, wanted);
        ++listed;
      }
    }
  }
  // A row left over would be a hit of the ion search that the adduct row does not find.
  EXPECT_EQ(next, ionRows.size());
  // Without this check, two searches that both find nothing would pass.
  EXPECT_GT(listed, 10);
}

// One command line that must be refused. What becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores; PrintTo lets GoogleTest show it as the
// parameter's value. ErrorLine has no line feed, which the test adds.
struct IonErrorCase {
  const char* What;
  std::vector<std::string> Args;
  const char* ErrorLine;
  friend void PrintTo(const IonErrorCase& c, std::ostream* out) { *out << c.What; }
};

class IonSearchError : public IonSearchCommand,
                       public ::testing::WithParamInterface<IonErrorCase> {};

// Both inputs are written and readable, so the refusal comes from the arguments alone. Neither the
// CSV that some cases ask for nor the default report may be left behind.
TEST_P(IonSearchError, WritesNothingAndExitsWithTwo) {
  Write("form.dat", TwoResidues);
  Write("peaks.txt", ThreePeaks);
  const Ran ran = Run(GetParam().Args);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, std::string(GetParam().ErrorLine) + "\n");
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("out.csv"));
  EXPECT_FALSE(Exists("Masses.txt"));
}

// Character positions count from 1. For a bad ion they count inside that ion's own text, so the Q
// of [M+Q]+ is character 4 although the ion is second in the list. For an empty item they count in
// the whole list, where the second comma of [M+H]+,,[M+Na]+ is character 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, IonSearchError,
    ::testing::Values(
        IonErrorCase{
            "UnknownElement",
            {"--targets", "peaks.txt", "--da", "1", "--ions", "[M+H]+,[M+Q]+", "--csv", "out.csv",
             "form.dat"},
            "kestrin-report: --ions: the ion type \"[M+Q]+\" cannot be read at character 4: "
            "unknown element \"Q\" (see --help)"},
        IonErrorCase{
            "ChargeZero",
            {"--targets", "peaks.txt", "--da", "1", "--ions", "[M+H]0+", "--csv", "out.csv",
             "form.dat"},
            "kestrin-report: --ions: the ion type \"[M+H]0+\" cannot be read at character 6: "
            "a charge of 0 (see --help)"},
        IonErrorCase{"EmptyItem",
                     {"--targets", "peaks.txt", "--da", "1", "--ions", "[M+H]+,,[M+Na]+", "--csv",
                      "out.csv", "form.dat"},
                     "kestrin-report: --ions: the ion list \"[M+H]+,,[M+Na]+\" cannot be read at "
                     "character 8: expected an ion type (see --help)"},
        IonErrorCase{"WithoutTargets",
                     {"--ions", "[M+H]+", "form.dat"},
                     "kestrin-report: --ions needs --target, --targets or --spectrum (see --help)"},
        IonErrorCase{"OneTargetWithoutCsv",
                     {"--target", "893.3", "--da", "1", "--ions", "[M+H]+", "form.dat"},
                     "kestrin-report: --target with --ions needs --csv for its results "
                     "(see --help)"}),
    [](const auto& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace kestrin
