// A form read into the window and calculated gives, byte for byte, the
// report kestrin-report writes for the same form file.
#include <gtest/gtest.h>

#include <QEvent>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <filesystem>

#include "Form1Fixture.h"
#include "LayoutChecks.h"

namespace kestrin::testing {
namespace {

const std::filesystem::path Sources = KESTRIN_SOURCE_DIR;
const std::filesystem::path Examples = Sources / "examples";

class WindowReport : public Form1Fixture, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowReport, MatchesKestrinReportByteForByte) {
  const std::string form = (Sources / GetParam()).string();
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

TEST_P(WindowReport, ShowsEveryNameAndNumberWhole) {
  Start(ReadBytes((Examples / "groupmass.txt").string()));
  m_platform.DialogAnswers = {QString::fromStdString((Sources / GetParam()).string())};
  Click(Controls().Command5);
  // The description is a free text, which may scroll as any one-line box.
  ExpectBoxTextsFit(*m_form, {QStringLiteral("Text7")});
}

INSTANTIATE_TEST_SUITE_P(Forms, WindowReport,
                         ::testing::Values("examples/glycan.dat", "examples/glycan-2plus.dat",
                                           "examples/peptide.dat",
                                           "tests/data/ui/unknown-group.dat"),
                         [](const auto& info) {
                           std::string name = std::filesystem::path(info.param).stem().string();
                           std::erase(name, '-');
                           return name;
                         });

// Records the status line's text at each of its paints.
class StatusPaints : public QObject {
 public:
  explicit StatusPaints(QLabel& statusLine) : m_statusLine(statusLine) {
    statusLine.installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &m_statusLine && event->type() == QEvent::Paint) {
      Texts << m_statusLine.text();
    }
    return false;
  }
  QStringList Texts;

 private:
  QLabel& m_statusLine;
};

// A form whose uncounted rows hold 1.4 million visits for 2,475 counted
// combinations: its cadence calls for about 5,600 progress repaints, and the
// window makes only those its clock finds due, here the first alone.
TEST_F(Form1Fixture, ProgressRepaintsOnlyWhenTheScreenCanShowThem) {
  Start(ReadBytes((Examples / "groupmass.txt").string()));
  m_form->show();
  m_platform.DialogAnswers = {
      QString::fromStdString((Sources / "tests/data/ui/unknown-group.dat").string())};
  Click(Controls().Command5);
  StatusPaints paints(*Controls().Label10);
  Click(Controls().Command1);
  const QStringList progress = paints.Texts.filter(QStringLiteral("Combinations"));
  EXPECT_EQ(progress.size(), 1) << progress.join(", ").toStdString();
  EXPECT_TRUE(paints.Texts.contains(QStringLiteral("Sorting and saving results...")));
  EXPECT_TRUE(paints.Texts.contains(QStringLiteral("displaying results...")));
  ASSERT_EQ(m_platform.Started.size(), 1u);
}

}  // namespace
}  // namespace kestrin::testing
