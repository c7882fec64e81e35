#include "calculation/RunCalculation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "core/FormState.h"
#include "support/ExpectedReports.h"
#include "support/RecordingHost.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::Beeped;
using testing::BusyOff;
using testing::BusyOn;
using testing::CurrentDirectory;
using testing::DriveSelected;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::HostEvent;
using testing::MessageShown;
using testing::ReadBytes;
using testing::RecordingHost;
using testing::RepaintShowing;
using testing::ReportOpened;
using testing::StartUpReport;
using testing::TempDir;

class RunCalculationTest : public ::testing::Test {
 protected:
  CalculationResult Run(const FormState& state) { return RunCalculation(state, m_host); }
  std::string Report(const std::string& name = "Masses.txt") { return ReadBytes(m_dir.File(name)); }
  bool ReportExists(const std::string& name = "Masses.txt") {
    return std::filesystem::exists(m_dir.File(name));
  }

  TempDir m_dir;
  testing::CurrentDirectory m_inDir{m_dir.Path()};
  RecordingHost m_host;
};

TEST_F(RunCalculationTest, InitialFormWritesTheFourteenLineReportAndOpensIt) {
  const CalculationResult result = Run(FormState{});
  EXPECT_EQ(result.Outcome, CalculationOutcome::CompleteReport);
  EXPECT_EQ(Report(), StartUpReport);
  EXPECT_THAT(m_host.Events,
              ElementsAre(BusyOn(), DriveSelected(), RepaintShowing("Combinations 33% Completed"),
                          RepaintShowing("Combinations 66% Completed"),
                          RepaintShowing("Combinations 100% Completed"),
                          RepaintShowing("Sorting and saving results..."),
                          Beeped("Sorting and saving results..."), BusyOff(),
                          RepaintShowing("displaying results..."),
                          ReportOpened("Masses.txt", "displaying results...")));
  EXPECT_EQ(m_host.Status, "");
  EXPECT_FALSE(m_host.Busy);
}

TEST_F(RunCalculationTest, AStoppedSearchLeavesNoReportAndNoMessage) {
  FormState state;
  // A search of some 10^36 combinations, every block of which its bounds
  // must look into.
  const char* masses[] = {"1.1", "1.3", "1.7", "1.9", "2.3", "2.9", "3.1", "3.7"};
  for (int k = 0; k < MaxGroups; ++k) state.Rows[k] = {"G", masses[k], "32766", "0"};
  state.LowMass = "100000";
  state.HighMass = "100000.001";
  m_host.StopAfter = 3;
  const CalculationResult result = Run(state);
  EXPECT_EQ(result.Outcome, CalculationOutcome::Stopped);
  EXPECT_FALSE(ReportExists());
  EXPECT_THAT(m_host.Events, ElementsAre(BusyOn(), DriveSelected(), BusyOff(), RepaintShowing("")));
  EXPECT_FALSE(m_host.Busy);
}

TEST_F(RunCalculationTest, ReplacesAnExistingReportAndUsesTheNameAsTyped) {
  std::filesystem::create_directory(m_dir.Path() / "out dir");
  testing::WriteBytes(m_dir.File("out dir/my report.txt"), std::string(5000, 'x'));
  FormState state;
  state.OutputFile = "out dir/my report.txt";
  Run(state);
  EXPECT_EQ(Report("out dir/my report.txt"), StartUpReport);
  EXPECT_EQ(m_host.Events.back(), ReportOpened("out dir/my report.txt", "displaying results..."));
}

TEST_F(RunCalculationTest, FiveHundredHitsLeaveTheHeaderAloneAndOpenNothing) {
  FormState state;
  state.Rows[0] = {"G", "1", "499", "0"};
  state.LowMass = "0";
  state.HighMass = "1000";
  const CalculationResult result = Run(state);
  EXPECT_EQ(result.Outcome, CalculationOutcome::StoppedAtCapacity);
  EXPECT_EQ(Report(),
            "Ion description:  Ion 1\r\n"
            "The total number of possible groups= 1\r\n"
            "The charge of the molecule is 1\r\n"
            "The number of combinations is  500\r\n"
            "Nonzero combinations in the range \r\n"
            "     low mass = 0 to high mass = 1000 will be displayed\r\n"
            "Maximum number of G groups is  499\r\n"
            "Minimum number of G groups is  0\r\n");
  // T = 500: repaints after visits 50, 101, ..., 458; the stop comes at
  // visit 500 with its text still on the line.
  std::vector<HostEvent> expected = {BusyOn(), DriveSelected()};
  for (int percent : {10, 20, 30, 40, 50, 61, 71, 81, 91}) {
    expected.push_back(RepaintShowing("Combinations " + std::to_string(percent) + "% Completed"));
  }
  expected.push_back(MessageShown("More than 500 combinations, please narrow range",
                                  "Combinations 100% Completed"));
  expected.push_back(BusyOff());
  expected.push_back(RepaintShowing(""));
  EXPECT_EQ(m_host.Events, expected);
}

TEST_F(RunCalculationTest, NoHitsIsACompleteReportEndingWithTheTableHeader) {
  FormState state;
  state.LowMass = "1000";
  const CalculationResult result = Run(state);
  EXPECT_EQ(result.Outcome, CalculationOutcome::CompleteReport);
  const std::string report = Report();
  EXPECT_THAT(report, HasSubstr("found in the range is  0\r\n"));
  EXPECT_TRUE(
      report.ends_with("\r\nMass     A                                                   \r\n"));
}

struct RefusalCase {
  const char* What;
  void (*Change)(FormState&);
  const char* MessagePart;
  bool DriveSelected;  // the limits held, so the output drive was selected
  friend void PrintTo(const RefusalCase& c, std::ostream* out) { *out << c.What; }
};

class RefusedCalculation : public RunCalculationTest,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(RefusedCalculation, ShowsOneMessageAndCreatesNoReport) {
  FormState state;
  GetParam().Change(state);
  const CalculationResult result = Run(state);
  EXPECT_EQ(result.Outcome, CalculationOutcome::NotRun);
  EXPECT_THAT(result.Reason, HasSubstr(GetParam().MessagePart));
  std::vector<HostEvent> expected = {BusyOn()};
  if (GetParam().DriveSelected) expected.push_back(DriveSelected());
  expected.insert(expected.end(), {MessageShown(result.Reason, ""), BusyOff(), RepaintShowing("")});
  EXPECT_EQ(m_host.Events, expected);
  EXPECT_FALSE(m_host.Busy);
  EXPECT_FALSE(ReportExists());
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RefusedCalculation,
    ::testing::Values(
        RefusalCase{"ChargeZero", [](FormState& s) { s.Charge = "0"; }, "Charge is 0", false},
        RefusalCase{"Maximum40000", [](FormState& s) { s.Rows[0].MaxCount = "40000"; },
                    "Maximum Number of row 1 (A) is 40000", false},
        RefusalCase{"MissingFolder",
                    [](FormState& s) { s.OutputFile = "no such folder/Masses.txt"; },
                    "no such folder/Masses.txt: cannot create it: No such file or directory", true},
        RefusalCase{"FolderAsReport", [](FormState& s) { s.OutputFile = "."; },
                    ".: it is a folder, not a file", true},
        RefusalCase{"EmptyName", [](FormState& s) { s.OutputFile = ""; }, "a file name is needed",
                    true}),
    [](const auto& info) { return std::string(info.param.What); });

TEST_F(RunCalculationTest, ReportInAnUnwritableFolderIsRefusedWithTheSystemsReason) {
  FormState state;
  state.OutputFile = m_dir.UnwritableFolder() + "/Masses.txt";
  const CalculationResult result = Run(state);
  EXPECT_EQ(result.Outcome, CalculationOutcome::NotRun);
  EXPECT_EQ(result.Reason, state.OutputFile + ": cannot create it: Permission denied");
  EXPECT_FALSE(std::filesystem::exists(state.OutputFile));
  EXPECT_FALSE(m_host.Busy);
  EXPECT_EQ(m_host.Status, "");
}

// A disk that fills while the report is written: the partial report is
// removed and the user told, the pointer and status line reset. Runs in a
// child process, where a file-size limit stands in for the full disk.
int CalculateUnderSizeLimit(const std::string& path) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{600, 600};
  setrlimit(RLIMIT_FSIZE, &limit);
  FormState state;
  state.OutputFile = path;
  state.Rows[0] = {"A", "1", "400", "0"};
  state.LowMass = "1";
  state.HighMass = "400";
  RecordingHost host;
  const CalculationResult result = RunCalculation(state, host);
  if (std::filesystem::exists(path)) return 1;
  if (result.Outcome != CalculationOutcome::NotRun) return 2;
  if (result.Reason !=
      path + ": cannot write it: File too large; the incomplete report was removed.") {
    return 3;
  }
  if (host.Busy || !host.Status.empty() || !(host.Events.back() == RepaintShowing(""))) return 4;
  return 0;
}

struct PaceCase {
  const char* What;
  void (*Fill)(FormState&);
  friend void PrintTo(const PaceCase& c, std::ostream* out) { *out << c.What; }
};

class CalculationUnderEachPace : public ::testing::TestWithParam<PaceCase> {};

// However few of the search's repaints a host wants, the calculation ends
// the same: report bytes, hits, messages, every call after the search, the
// status line and the pointer.
TEST_P(CalculationUnderEachPace, EndsAsUnderEveryRepaint) {
  FormState state;
  GetParam().Fill(state);
  struct Ended {
    CalculationResult Result;
    std::string Report;
    RecordingHost Host;
  };
  const auto calculate = [&](ProgressRepaints pace, long paceTicks) {
    TempDir dir;
    CurrentDirectory cwd(dir.Path());
    Ended ended;
    ended.Host.Pace = pace;
    ended.Host.PaceTicks = paceTicks;
    ended.Result = RunCalculation(state, ended.Host);
    ended.Report = ReadBytes(dir.File(state.OutputFile));
    return ended;
  };
  const Ended every = calculate(ProgressRepaints::Every, 1);
  for (const auto& [pace, ticks] :
       {std::pair{ProgressRepaints::Paced, 1L}, std::pair{ProgressRepaints::Paced, 40L},
        std::pair{ProgressRepaints::None, 1L}}) {
    const Ended other = calculate(pace, ticks);
    EXPECT_EQ(other.Result.Outcome, every.Result.Outcome);
    EXPECT_EQ(other.Result.Reason, every.Result.Reason);
    ASSERT_EQ(other.Result.Hits.StoredCount(), every.Result.Hits.StoredCount());
    for (int i = 1; i <= every.Result.Hits.StoredCount(); ++i) {
      EXPECT_EQ(other.Result.Hits.Slot(i), every.Result.Hits.Slot(i));
    }
    EXPECT_EQ(other.Report, every.Report);
    EXPECT_EQ(other.Host.EventsBesideProgress(), every.Host.EventsBesideProgress());
    EXPECT_EQ(other.Host.Status, every.Host.Status);
    EXPECT_EQ(other.Host.Busy, every.Host.Busy);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, CalculationUnderEachPace,
                         ::testing::Values(PaceCase{"StartUpForm", [](FormState&) {}},
                                           PaceCase{"FiveHundredHits",
                                                    [](FormState& s) {
                                                      s.Rows[0] = {"G", "1", "499", "0"};
                                                    }},
                                           PaceCase{"UncountedRows",
                                                    [](FormState& s) {
                                                      s.LowMass = "600";
                                                      s.HighMass = "700";
                                                      s.Rows[0] = {"Hex", "162.0528", "6", "0"};
                                                      s.Rows[1] = {"HexNAc", "203.0794", "4", "1"};
                                                      s.Rows[2] = {"Unknown", "", "5", "0"};
                                                      s.Rows[3] = {"Sulf", "79.9568", "3", "0"};
                                                    }}),
                         [](const auto& info) { return std::string(info.param.What); });

TEST(RunCalculationFaults, ReportCutShortIsRemoved) {
  TempDir dir;
  EXPECT_EXIT(std::exit(CalculateUnderSizeLimit(dir.File("Masses.txt"))),
              ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace kestrin
