// The kestrin-report command that makes a run's table.
#include "ui/SpectrumRun.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "QStringPrinting.h"

namespace kestrin::testing {
namespace {

// The last suffix decides, in any letter case. A dot in a directory name does not count:
// "/data/run.1/peaks.CSV" is still a peak list by its ".CSV".
TEST(SpectrumRun, TakesTextFilesForPeakListsAndEverythingElseForSpectra) {
  for (const char* path : {"peaks.txt", "/data/run.1/peaks.CSV", "export.Tsv"}) {
    EXPECT_TRUE(IsPeakListPath(path)) << path;
  }
  // Near misses: "run.mzML.gz" ends in an unlisted suffix, "txt" is a bare name with no dot, and
  // in "/data.txt/run" the suffix belongs to the directory.
  for (const char* path :
       {"run.mzML", "run.mzXML", "run.mgf", "run.mzML.gz", "txt", "/data.txt/run"}) {
    EXPECT_FALSE(IsPeakListPath(path)) << path;
  }
}

// One edit to a request that could otherwise start, with the answer expected for it.
struct ProblemCase {
  // Becomes the end of the GoogleTest name, so it must be unique within the table and hold only
  // letters, digits and underscores.
  std::string Name;
  std::function<void(SpectrumRunRequest&)> Set;
  // Empty means that the run may start. Otherwise the whole message is compared, so rewording one
  // in RequestProblem means changing it here too.
  std::optional<QString> Problem;
};

class RequestProblemOf : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(RequestProblemOf, SaysWhatKeepsTheRunFromStarting) {
  SpectrumRunRequest request;
  request.Path = "run.mzML";
  // With a path and one valid tolerance the request has no problem, as the case None checks, so a
  // message can only come from the case's own edit. Cases that set Da keep this ppm value, which
  // shows that a bad Da is reported even beside a good ppm.
  request.Job.Ppm = 10;
  GetParam().Set(request);
  EXPECT_EQ(RequestProblem(request), GetParam().Problem);
}

// Every ordered comparison with NaN is false, so a test for "less than 0" alone would let it
// through.
const double NotANumber = std::numeric_limits<double>::quiet_NaN();
// Infinity does satisfy "0 or more", so the case that uses it passes only if infinite values are
// refused separately.
const double Infinity = std::numeric_limits<double>::infinity();

// The cases sit at the edges of the ranges: a tolerance of 0 is accepted, while -0.5 is not.
// Positions in an ion list count from 1: "[M+H]+," has 7 characters, so the type missing after the
// comma is reported at character 8.
INSTANTIATE_TEST_SUITE_P(
    Cases, RequestProblemOf,
    ::testing::Values(
        ProblemCase{"None", [](SpectrumRunRequest&) {}, std::nullopt},
        ProblemCase{"ZeroTolerance", [](SpectrumRunRequest& r) { r.Job.Ppm = 0; }, std::nullopt},
        ProblemCase{"NoTolerance", [](SpectrumRunRequest& r) { r.Job.Ppm.reset(); },
                    "The run needs a tolerance in ppm or in Da."},
        ProblemCase{"NegativeTolerance", [](SpectrumRunRequest& r) { r.Job.Da = -0.5; },
                    "The box \"Tolerance, Da\" must be 0 or more."},
        ProblemCase{"ToleranceNotANumber", [](SpectrumRunRequest& r) { r.Job.Ppm = NotANumber; },
                    "The box \"Tolerance, ppm\" must be 0 or more."},
        ProblemCase{"InfiniteTolerance", [](SpectrumRunRequest& r) { r.Job.Da = Infinity; },
                    "The box \"Tolerance, Da\" must be 0 or more."},
        ProblemCase{"FourIsotopeErrors",
                    [](SpectrumRunRequest& r) {
                      r.Job.Isotopes = IsotopeScoring::On;
                      // One past the upper end of the accepted range, 0 to 3.
                      r.Job.IsotopeErrors = 4;
                    },
                    "The box \"Isotope errors\" must be 0 to 3."},
        ProblemCase{"MsLevelZero", [](SpectrumRunRequest& r) { r.Job.Selection.MsLevel = 0; },
                    "The box \"MS level\" must be 1 or more."},
        ProblemCase{"TopZero", [](SpectrumRunRequest& r) { r.Job.Selection.Top = 0; },
                    "The box \"Top N peaks\" must be 1 or more."},
        ProblemCase{"MinimumIntensityNotANumber",
                    [](SpectrumRunRequest& r) { r.Job.Selection.MinIntensity = NotANumber; },
                    "The box \"Minimum intensity\" must be a finite number."},
        // A peak list has no spectra to select from.
        ProblemCase{"SelectionOfAPeakList",
                    [](SpectrumRunRequest& r) {
                      // The path is still "run.mzML", so the expected result rests on this flag
                      // and not on the suffix. The two zeros below are the values that MsLevelZero
                      // and TopZero see refused for a spectrum.
                      r.PeakList = true;
                      r.Job.Selection.MsLevel = 0;
                      r.Job.Selection.Top = 0;
                    },
                    std::nullopt},
        ProblemCase{"IonTypesThatDoNotRead",
                    [](SpectrumRunRequest& r) { r.Job.IonsText = "[M+H]+,"; },
                    "The box \"Ion types\": the ion list \"[M+H]+,\" cannot be read at character "
                    "8: expected an ion type."},
        ProblemCase{"FormCharge0", [](SpectrumRunRequest& r) { r.Form.Charge = "0"; },
                    "The Charge is 0 (\"0\"): the masses are divided by the charge, so it must "
                    "not be 0."},
        // An ion type's charge stands for the form's.
        ProblemCase{"FormCharge0WithIonTypes",
                    [](SpectrumRunRequest& r) {
                      // The same charge that FormCharge0 sees refused; the only difference is the
                      // ion type set next.
                      r.Form.Charge = "0";
                      r.Job.IonsText = "[M+H]+";
                    },
                    std::nullopt}),
    [](const auto& info) { return info.param.Name; });

struct CommandCase {
  std::string Name;
  std::function<void(SpectrumRunRequest&)> Set;
  QString FormPath;
  // When empty, the table's name comes from the input: "/data/run.mzML" gives
  // "/data/run-annotated.csv", in the same directory.
  QString CsvPath;
  QString Expected;
};

class CommandLineOf : public ::testing::TestWithParam<CommandCase> {};

// The command is compared as one string, so the order of the options, their number format and
// their quoting are all fixed here. The form's path comes last, right after --csv.
TEST_P(CommandLineOf, GivesEachSettingAsItsOption) {
  const CommandCase& c = GetParam();
  SpectrumRunRequest request;
  request.Path = "/data/run.mzML";
  // Stays in force unless a case replaces or resets it, which is why EverySetting expects "--ppm
  // 10" as well as "--da 0.005".
  request.Job.Ppm = 10;
  c.Set(request);
  EXPECT_EQ(CommandLine(request, c.FormPath, c.CsvPath), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineOf,
    ::testing::Values(
        CommandCase{"SpectrumAtItsDefaults", [](SpectrumRunRequest&) {}, "/data/form.dat", "",
                    "kestrin-report --spectrum /data/run.mzML --ppm 10 --csv "
                    "/data/run-annotated.csv /data/form.dat"},
        CommandCase{"EverySetting",
                    [](SpectrumRunRequest& r) {
                      // The space makes the whole path one quoted word.
                      r.Path = "/data/my runs/glycans.mzML";
                      r.Job.Da = 0.005;
                      r.Job.IonsText = "[M-H]-,[M-2H]2-";
                      r.Job.Isotopes = IsotopeScoring::On;
                      r.Job.IsotopeErrors = 2;
                      r.Job.Selection.MsLevel = 2;
                      // A range whose ends are equal is written as one number, so {1, 1} and {3,
                      // 5} become "1,3-5".
                      r.Job.Selection.Scans = std::vector<PositionRange>{{1, 1}, {3, 5}};
                      r.Job.Selection.MinIntensity = 250.5;
                      r.Job.Selection.Top = 50;
                      r.Job.GroupMassTablePath = "/data/groupmass.txt";
                      r.Job.FormulaTablePath = "/data/groupformula.txt";
                      // Each rule gets a --rule of its own, in the order of the list. The quotes
                      // keep the spaces, and the "<" and ">" that a shell would take as
                      // redirections.
                      r.Job.RuleTexts = {"NeuAc + NeuGc <= HexNAc - 2", "Hex >= 3"};
                    },
                    "native.dat", "out.csv",
                    "kestrin-report --spectrum '/data/my runs/glycans.mzML' --ppm 10 --da 0.005 "
                    "--ions '[M-H]-,[M-2H]2-' --isotopes --isotope-errors 2 --ms-level 2 "
                    "--scans 1,3-5 --min-intensity 250.5 --top 50 --table /data/groupmass.txt "
                    "--formulas /data/groupformula.txt --rule 'NeuAc + NeuGc <= HexNAc - 2' "
                    "--rule 'Hex >= 3' --csv out.csv native.dat"},
        // --formulas and --isotope-errors only with --isotopes; the
        // selection only with --spectrum.
        CommandCase{"PeakListWithoutIsotopes",
                    [](SpectrumRunRequest& r) {
                      r.Path = "peaks.csv";
                      r.PeakList = true;
                      // Without the reset, the 10 ppm set by the test body would appear in the
                      // command.
                      r.Job.Ppm.reset();
                      r.Job.Da = 0.5;
                      // Isotope scoring is not turned on here. This setting and those below get
                      // real values so that their absence from the expected command shows that
                      // they were dropped, not merely unset.
                      r.Job.IsotopeErrors = 1;
                      r.Job.Selection.MsLevel = 2;
                      r.Job.Selection.Scans = std::vector<PositionRange>{{2, 2}};
                      r.Job.Selection.MinIntensity = 10;
                      r.Job.Selection.Top = 5;
                      r.Job.FormulaTablePath = "groupformula.txt";
                    },
                    "form.dat", "",
                    "kestrin-report --targets peaks.csv --da 0.5 --csv peaks-annotated.csv "
                    "form.dat"},
        CommandCase{"PeakListWithIsotopes",
                    [](SpectrumRunRequest& r) {
                      r.Path = "peaks.txt";
                      r.PeakList = true;
                      r.Job.Ppm = 2.5;
                      r.Job.Isotopes = IsotopeScoring::On;
                      r.Job.FormulaTablePath = "formulas.txt";
                    },
                    "form.dat", "-",
                    "kestrin-report --targets peaks.txt --ppm 2.5 --isotopes --formulas "
                    "formulas.txt --csv - form.dat"},
        // Quotes only where a shell would split, expand or end a word.
        CommandCase{"ArgumentsAShellWouldChange",
                    [](SpectrumRunRequest& r) {
                      r.Path = "/home/ana/Glykane/Probe-\xc3\xbc.mzML";
                      r.Job.Ppm = 1e-05;
                      r.Job.IonsText = "[M+Na]+";
                      // Inside single quotes a shell expands neither "~" nor "$masses", so the
                      // program receives the path exactly as it was set.
                      r.Job.GroupMassTablePath = "~/tables/$masses.txt";
                      // Double quotes pass unchanged within single quotes. The apostrophe in the
                      // form's path cannot, so the quoted word is closed, an escaped apostrophe
                      // added and the quoting reopened. The CSV path gains "./" so that its
                      // leading dash does not look like an option, whereas the lone "-" in
                      // PeakListWithIsotopes stays as it is.
                      r.Job.RuleTexts = {"\"pmEnd+Na\" = 1"};
                    },
                    "it's a form.dat", "-results.csv",
                    "kestrin-report --spectrum '/home/ana/Glykane/Probe-\u00fc.mzML' --ppm 1e-05 "
                    "--ions '[M+Na]+' --table '~/tables/$masses.txt' --rule '\"pmEnd+Na\" = 1' "
                    "--csv ./-results.csv 'it'\\''s a form.dat'"}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace kestrin::testing
