// kestrin-report --study end to end on files: what it refuses, with one
// clear message and nothing written, and a study of single spectra.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ReportCommandFixture.h"

namespace kestrin {
namespace {

const std::string Examples = KESTRIN_EXAMPLES;

// Gives each test the example inputs under File(), so that a sample sheet can name them without a
// directory and the expected messages can be compared whole.
class StudyCommand : public testing::ReportCommandFixture {
 protected:
  StudyCommand() {
    for (const char* name :
         {"native-glycans.mzML", "serum-glycans.mzML", "native-glycans.dat", "groupformula.txt"}) {
      // copy_file throws when the example is missing or the copy already exists, so the test ends
      // here and not later with a misleading message from the command.
      std::filesystem::copy_file(Examples + "/" + name, File(name));
    }
  }
  // Puts the options of the case between the common ones and the form file, which stays last. The
  // caller must have written SAMPLES.tsv before.
  testing::Ran Study(std::vector<std::string> more) {
    std::vector<std::string> args = {"--study", "SAMPLES.tsv",     "--ppm",  "10",
                                     "--ions",  "[M-H]-,[M-2H]2-", "--quiet"};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back("native-glycans.dat");
    return Run(args);
  }
};

struct Refused {
  const char* Sheet;
  std::vector<std::string> Options;
  const char* Message;
};

class StudyCommandRefuses : public StudyCommand, public ::testing::WithParamInterface<Refused> {};

// Err is compared whole, so a second message or a missing line end fails too. Neither table may
// exist afterwards, whether or not the case asked for it.
TEST_P(StudyCommandRefuses, WithOneMessageAndNothingWritten) {
  Write("SAMPLES.tsv", GetParam().Sheet);
  const testing::Ran ran = Study(GetParam().Options);
  EXPECT_EQ(ran.Status, 2);
  EXPECT_EQ(ran.Err, GetParam().Message);
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("table.csv"));
  EXPECT_FALSE(Exists("matrix.csv"));
}

const char* const Good = "sample\tfile\nA\tnative-glycans.mzML\n";
// Asks for both outputs, so that a refusal has two files it could have left behind.
const std::vector<std::string> Tables = {"--study-table", "table.csv", "--matrix", "matrix.csv"};

INSTANTIATE_TEST_SUITE_P(
    Cases, StudyCommandRefuses,
    ::testing::Values(
        Refused{"sample\tfile\nA\tnative-glycans.mzML\nA\tserum-glycans.mzML\n", Tables,
                "kestrin-report: SAMPLES.tsv: line 3: the sample \"A\" is named again (first on "
                "line 2)\n"},
        Refused{"sample\tfile\nA\tnone.mzML\n", Tables,
                "kestrin-report: SAMPLES.tsv: line 2: the file \"none.mzML\" of the sample \"A\" "
                "does not exist\n"},
        Refused{"sample\tfile\nA\tnative-glycans.mzML\nB\tserum-glycans.mzML\n", Tables,
                "kestrin-report: serum-glycans.mzML: 2 of its 2 spectra have no retention time "
                "(the first at position 1); a run of several spectra needs them to be aligned in "
                "a study\n"},
        Refused{Good,
                {},
                "kestrin-report: --study needs --study-table or --matrix for its results "
                "(see --study --help)\n"},
        Refused{
            Good,
            {"--matrix", "matrix.csv", "--run", "1"},
            "kestrin-report: --run needs --step features or --step fill (see --study --help)\n"},
        Refused{Good,
                {"--step", "filling", "--run", "1"},
                "kestrin-report: --step must be features, align, fill or tables, not \"filling\" "
                "(see --study --help)\n"},
        Refused{Good,
                {"--step", "fill", "--run", "1"},
                "kestrin-report: --step needs --work (see --study --help)\n"},
        Refused{Good,
                {"--step", "features", "--run", "2", "--work", "."},
                "kestrin-report: SAMPLES.tsv: --run 2 is not a sample of it: it has 1\n"},
        Refused{Good,
                {"--step", "tables", "--work", ".", "--study-table", "table.csv"},
                "kestrin-report: ./run-1.features: cannot open it: No such file or directory (the "
                "study's earlier step writes it)\n"}));

TEST_F(StudyCommand, StoppedByASignalItWritesNothing) {
  // One file may serve two samples; it is the sample's name that must not repeat.
  Write("SAMPLES.tsv", "sample\tfile\nA\tnative-glycans.mzML\nB\tnative-glycans.mzML\n");
  // Set before the command starts, so the stop does not depend on timing. The status expected is
  // 128 + 2, the shell's convention for signal 2.
  const std::atomic<int> interrupted{2};
  const char* const argv[] = {"kestrin-report",
                              "--study",
                              "SAMPLES.tsv",
                              "--ppm",
                              "10",
                              "--ions",
                              "[M-H]-",
                              "--quiet",
                              "--matrix",
                              "matrix.csv",
                              "native-glycans.dat"};
  std::ostringstream out, err;
  EXPECT_EQ(
      RunReportCommand(static_cast<int>(std::size(argv)), argv, out, err, false, &interrupted),
      130);
  EXPECT_EQ(err.str(), "kestrin-report: stopped; nothing was written\n");
  EXPECT_FALSE(Exists("matrix.csv"));
}

TEST_F(StudyCommand, SamplesOfOneSpectrumAlignByCompositionAlone) {
  // Both samples read the same spectrum, so whatever is found in one must be found in the other
  // with the same area.
  Write("SAMPLES.tsv",
        "sample\tfile\tgroup\nA\tnative-glycans.mzML\tx\nB\tnative-glycans.mzML\ty\n");
  const testing::Ran ran = Study(Tables);
  ASSERT_EQ(ran.Status, 0) << ran.Err;
  const std::string matrix = testing::ReadBytes(File("matrix.csv"));
  // Every feature found in both, without times: rt_apex empty, the two
  // areas equal.
  std::size_t rows = 0;
  // Starts behind the header and steps from row to row, which relies on each row, the last
  // included, ending in \r\n.
  for (std::size_t at = matrix.find("\r\n") + 2; at < matrix.size();
       at = matrix.find("\r\n", at) + 2) {
    const std::string row = matrix.substr(at, matrix.find("\r\n", at) - at);
    // The areas of B and A are the last two fields, so they are found from the end, whatever
    // number of columns precedes them. In a row ending in "F,,5,5", a is the comma before the
    // first 5, and the comma just before it shows that rt_apex is empty.
    const std::size_t b = row.rfind(',');
    const std::size_t a = row.rfind(',', b - 1);
    EXPECT_EQ(row.substr(a + 1, b - a - 1), row.substr(b + 1)) << row;
    EXPECT_EQ(row[a - 1], ',') << "an rt_apex in " << row;
    ++rows;
  }
  // Without a row the loop would have compared nothing and the test would pass.
  EXPECT_GT(rows, 0u);
}

}  // namespace
}  // namespace kestrin
