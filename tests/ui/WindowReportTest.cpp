// A form read into the window and calculated gives, byte for byte, the
// report kestrin-report writes for the same form file.
#include <gtest/gtest.h>

#include <QProcess>
#include <QPushButton>
#include <filesystem>

#include "Form1Fixture.h"

namespace kestrin::testing {
namespace {

const std::filesystem::path Examples = std::filesystem::path(KESTRIN_SOURCE_DIR) / "examples";

class WindowReport : public Form1Fixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowReport, MatchesKestrinReportByteForByte) {
  const std::string form = (Examples / GetParam()).string();
  const std::string table = ReadBytes((Examples / "groupmass.txt").string());
  ASSERT_FALSE(table.empty());

  TempDir console;
  WriteBytes(console.File("groupmass.txt"), table);
  QProcess report;
  report.setWorkingDirectory(QString::fromStdString(console.Path().string()));
  report.start(QStringLiteral(KESTRIN_REPORT_PROGRAM),
               {QString::fromStdString(form), QStringLiteral("--quiet")});
  ASSERT_TRUE(report.waitForFinished(120000)) << report.errorString().toStdString();
  ASSERT_EQ(report.exitStatus(), QProcess::NormalExit);
  ASSERT_NE(report.exitCode(), 2) << report.readAllStandardError().toStdString();
  const std::string expected = ReadBytes(console.File("Masses.txt"));
  ASSERT_FALSE(expected.empty());

  Start(table);
  m_platform.DialogAnswers = {QString::fromStdString(form)};
  Click(Controls().Command5);
  Click(Controls().Command1);
  EXPECT_EQ(ReadBytes(m_dir.File("Masses.txt")), expected);
}

INSTANTIATE_TEST_SUITE_P(ExampleForms, WindowReport,
                         ::testing::Values("glycan.dat", "glycan-2plus.dat", "peptide.dat"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           std::erase(name, '-');
                           return name;
                         });

}  // namespace
}  // namespace kestrin::testing
