// The main window's start-up, commands and events, driven through its
// widgets on the fake platform.
#include "ui/Form1.h"

#include <gtest/gtest.h>

#include <optional>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>

#include "Form1Fixture.h"
#include "support/ExpectedReports.h"
#include "ui/DirectoryList.h"

namespace kestrin::testing {
namespace {

const QString Hint = QStringLiteral("You can edit the file groupmass.txt to automate mass entry");
const QString StartUpStatus = QStringLiteral("Enter or read data file...");
const std::string Table = "A,100\r\nB,57\r\nC,12.5\r\nH,1.0\r\n";

bool Exists(const QString& path) { return std::filesystem::exists(path.toStdString()); }

using StartUp = Form1Fixture;

TEST_F(StartUp, ShowsTheInitialFormStatusAndHint) {
  m_platform.WhileMessageShown = [this](const QString&) {
    EXPECT_TRUE(m_form->isVisible()) << "the hint comes after the window is shown";
    EXPECT_EQ(Controls().Label10->text(), StartUpStatus);
  };
  Start(Table);
  const Form1Controls& c = Controls();
  EXPECT_EQ(m_platform.Messages, QStringList{Hint});
  EXPECT_EQ(c.Text7->text(), "Ion 1");
  EXPECT_EQ(c.Text4->text(), "1");
  EXPECT_EQ(c.Text5->text(), "500");
  EXPECT_EQ(c.Text6->text(), "100");
  EXPECT_EQ(c.Text8->text(), "Masses.txt");
  // The table holds "A", but the initial texts are no change of name.
  EXPECT_EQ(c.Text1[0]->text(), "A");
  EXPECT_EQ(c.Text2[0]->text(), "100");
  EXPECT_EQ(c.Text3[0]->text(), "2");
  for (int k = 0; k < MaxGroups; ++k) {
    EXPECT_EQ(c.Text9[k]->text(), "0") << k;
    if (k == 0) continue;
    EXPECT_EQ(c.Text1[k]->text(), "") << k;
    EXPECT_EQ(c.Text2[k]->text(), "") << k;
    EXPECT_EQ(c.Text3[k]->text(), "") << k;
  }
  EXPECT_EQ(m_form->State(), FormState{});
  EXPECT_EQ(c.Label10->text(), StartUpStatus);
  EXPECT_EQ(QApplication::focusWidget(), c.Command1);
  EXPECT_EQ(m_platform.CurrentDriveRequests, QStringList{m_platform.ProgramDir});
  EXPECT_EQ(c.Drive1->currentText(), "/");
  EXPECT_EQ(c.Dir1->Path(), QDir::currentPath());
}

TEST_F(StartUp, WithoutTableStillHintsAndFillsInNothing) {
  Start();
  EXPECT_EQ(m_platform.Messages, QStringList{Hint});
  Type(Controls().Text1[1], "B");
  EXPECT_EQ(Controls().Text2[1]->text(), "");
}

TEST_F(StartUp, EnterOrSpaceOnTheFocusedCalculateButtonCalculates) {
  Start();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    m_platform.Started.clear();
    std::filesystem::remove(m_dir.File("Masses.txt"));
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(Exists(PathOf("Masses.txt"))) << key;
    EXPECT_EQ(m_platform.Started.size(), 1u) << key;
  }
}

TEST_F(StartUp, TabWalksTheFocusOrder) {
  Start();
  QStringList expected = {"Command1", "Command2"};
  for (int k = 0; k < MaxGroups; ++k) {
    expected << QStringLiteral("Text1(%1)").arg(k) << QStringLiteral("Text2(%1)").arg(k)
             << QStringLiteral("Text3(%1)").arg(k);
  }
  expected << "Command3"
           << "Text4"
           << "Text5"
           << "Text6"
           << "Text7"
           << "Text8"
           << "Drive1"
           << "Dir1"
           << "Command4"
           << "Command5"
           << "Command6"
           << "Command7"
           << "Command8";
  for (int k = 0; k < MaxGroups; ++k) expected << QStringLiteral("Text9(%1)").arg(k);
  expected << "Command1";  // and round again

  QStringList walked = {QApplication::focusWidget()->objectName()};
  for (qsizetype i = 1; i < expected.size(); ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    walked << QApplication::focusWidget()->objectName();
  }
  EXPECT_EQ(walked, expected);
}

using Calculate = Form1Fixture;

TEST_F(Calculate, WritesTheReportAndHandsItsNameToTheEditorAsOneArgument) {
  Start();
  Type(Controls().Text8, "my report.txt");
  Click(Controls().Command1);
  EXPECT_TRUE(Exists(PathOf("my report.txt")));
  ASSERT_EQ(m_platform.Started.size(), 1u);
  EXPECT_EQ(m_platform.Started[0].Program, TextEditorProgram());
  EXPECT_EQ(m_platform.Started[0].Arguments, QStringList{"my report.txt"});
  EXPECT_EQ(m_platform.Started[0].Directory, QDir::currentPath());
  EXPECT_EQ(m_platform.Beeps, 1);
  EXPECT_EQ(m_platform.Messages, QStringList{Hint});
  EXPECT_EQ(Controls().Label10->text(), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Calculate, TheStartUpFormGivesItsFourteenLineReport) {
  Start();
  Click(Controls().Command1);
  EXPECT_EQ(ReadBytes(m_dir.File("Masses.txt")), StartUpReport);
}

TEST_F(Calculate, AnEditorThatCannotStartIsNamedWithTheReport) {
  Start();
  m_platform.ProgramsStart = false;
  Click(Controls().Command1);
  EXPECT_TRUE(Exists(PathOf("Masses.txt")));
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_TRUE(m_platform.Messages[1].contains(TextEditorProgram()));
  EXPECT_TRUE(m_platform.Messages[1].contains("Masses.txt"));
  EXPECT_EQ(Controls().Label10->text(), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(m_form->isEnabled());
}

TEST_F(Calculate, StopsAtTheFiveHundredthHitWithTheBusyPointerStillOn) {
  Start();
  Type(Controls().Text2[0], "1");
  Type(Controls().Text3[0], "2000");
  Type(Controls().Text6, "0");
  Type(Controls().Text5, "2000");
  QString statusDuringMessage;
  const QCursor* cursorDuringMessage = nullptr;
  m_platform.WhileMessageShown = [&](const QString&) {
    statusDuringMessage = Controls().Label10->text();
    cursorDuringMessage = QApplication::overrideCursor();
  };
  Click(Controls().Command1);
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_EQ(m_platform.Messages[1], "More than 500 combinations, please narrow range");
  ASSERT_NE(cursorDuringMessage, nullptr);
  EXPECT_EQ(cursorDuringMessage->shape(), Qt::WaitCursor);
  EXPECT_FALSE(statusDuringMessage.isEmpty()) << "the last progress text stays up";
  EXPECT_TRUE(m_platform.Started.empty());
  EXPECT_EQ(Controls().Label10->text(), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(Calculate, ThatCannotRunShowsTheReasonAndLeavesTheWindowReady) {
  Start();
  Type(Controls().Text4, "0");
  Click(Controls().Command1);
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_FALSE(Exists(PathOf("Masses.txt")));
  EXPECT_TRUE(m_platform.Started.empty());
  EXPECT_EQ(Controls().Label10->text(), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  Type(Controls().Text4, "1");
  Type(Controls().Text8, "no such folder/Masses.txt");
  Click(Controls().Command1);
  ASSERT_EQ(m_platform.Messages.size(), 3);
  EXPECT_TRUE(m_platform.Messages[2].contains("no such folder/Masses.txt"));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  const TempDir elsewhere;
  const QString unwritable = QString::fromStdString(elsewhere.UnwritableFolder() + "/Masses.txt");
  Type(Controls().Text8, unwritable);
  Click(Controls().Command1);
  ASSERT_EQ(m_platform.Messages.size(), 4);
  EXPECT_EQ(m_platform.Messages[3], unwritable + ": cannot create it: Permission denied");
  EXPECT_FALSE(Exists(unwritable));
  EXPECT_TRUE(m_platform.Started.empty());
  EXPECT_EQ(Controls().Label10->text(), "");
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_TRUE(m_form->isEnabled());
}

using Commands = Form1Fixture;

TEST_F(Commands, ExitAndTheCloseControlEndTheProgram) {
  Start();
  Click(Controls().Command2);
  EXPECT_TRUE(m_platform.Ended);
  m_platform.Ended = false;
  m_form->close();
  EXPECT_TRUE(m_platform.Ended);
}

TEST_F(Commands, ClearFormEmptiesNamesMassesMaximaAndDescriptionOnly) {
  Start(Table);
  const Form1Controls& c = Controls();
  for (int k = 0; k < MaxGroups; ++k) Type(c.Text9[k], QString::number(k));
  Type(c.Text1[3], "B");
  Type(c.Text3[3], "4");
  Type(c.Text4, "2");
  Click(c.Command3);
  const FormState& state = m_form->State();
  for (int k = 0; k < MaxGroups; ++k) {
    EXPECT_EQ(state.Rows[k].Name, "") << k;
    EXPECT_EQ(state.Rows[k].Mass, "") << k;
    EXPECT_EQ(state.Rows[k].MaxCount, "") << k;
    EXPECT_EQ(state.Rows[k].MinCount, std::to_string(k)) << k;
    EXPECT_EQ(c.Text2[k]->text(), "") << k;
    EXPECT_EQ(c.Text9[k]->text(), QString::number(k)) << k;
  }
  EXPECT_EQ(state.IonDescription, "");
  EXPECT_EQ(c.Text7->text(), "");
  EXPECT_EQ(state.Charge, "2");
  EXPECT_EQ(state.HighMass, "500");
  EXPECT_EQ(state.LowMass, "100");
  EXPECT_EQ(state.OutputFile, "Masses.txt");
  EXPECT_EQ(c.Label10->text(), StartUpStatus);
}

TEST_F(Commands, EveryKeystrokeInANameFillsInAllRowsFromTheTable) {
  Start(Table);
  const Form1Controls& c = Controls();
  Type(c.Text1[2], "b");
  EXPECT_EQ(c.Text2[2]->text(), "57");
  Type(c.Text2[2], "99");  // typed by hand over the table's mass
  Type(c.Text2[0], "5");
  // "H" is in the table, "He" is not: row 5 keeps the mass of "H".
  Type(c.Text1[5], "He");
  EXPECT_EQ(c.Text2[5]->text(), "1.0");
  EXPECT_EQ(c.Text2[2]->text(), "57");
  EXPECT_EQ(c.Text2[0]->text(), "100");
  EXPECT_EQ(m_form->State().Rows[2].Mass, "57");
  EXPECT_EQ(c.Label10->text(), StartUpStatus);
}

using FormFiles = Form1Fixture;

TEST_F(FormFiles, SaveThenReadRoundTripsThroughTheRememberedName) {
  Start(Table);
  const Form1Controls& c = Controls();
  Type(c.Text7, "Glycan X");
  Type(c.Text4, "2");
  Type(c.Text5, "750.5");
  Type(c.Text1[1], "C");
  Type(c.Text3[1], "3");
  const QString path = PathOf("saved form.dat");
  m_platform.DialogAnswers = {path};
  Click(c.Command4);
  EXPECT_EQ(ReadBytes(path.toStdString()),
            "Glycan X\r\n"
            " 2 , 750.5 , 100 \r\n"
            "A, 100 , 2 , 0 \r\n"
            "C, 12.5 , 3 , 0 \r\n");
  EXPECT_EQ(c.Label10->text(), StartUpStatus) << "Save Form leaves the status line alone";

  Click(c.Command3);
  m_platform.DialogAnswers = {path};
  Click(c.Command5);
  ASSERT_EQ(m_platform.Dialogs.size(), 2u);
  EXPECT_TRUE(m_platform.Dialogs[0].Save);
  EXPECT_EQ(m_platform.Dialogs[0].Request.Filter, "Data Files(*.dat)|*.dat");
  EXPECT_EQ(m_platform.Dialogs[0].Request.FilterIndex, 1);
  EXPECT_EQ(m_platform.Dialogs[0].Request.FileName, "");
  EXPECT_FALSE(m_platform.Dialogs[1].Save);
  EXPECT_EQ(m_platform.Dialogs[1].Request.Filter, "Data Files(*.dat)|*.dat");
  EXPECT_EQ(m_platform.Dialogs[1].Request.FileName, path);

  EXPECT_EQ(c.Text7->text(), "Glycan X");
  EXPECT_EQ(c.Text4->text(), " 2");
  EXPECT_EQ(c.Text5->text(), " 750.5");
  EXPECT_EQ(c.Text6->text(), " 100");
  EXPECT_EQ(c.Text1[0]->text(), "A");
  // Row 0's name was followed by another, so the table's mass wins there;
  // the last row read keeps the file's mass.
  EXPECT_EQ(c.Text2[0]->text(), "100");
  EXPECT_EQ(c.Text1[1]->text(), "C");
  EXPECT_EQ(c.Text2[1]->text(), " 12.5");
  EXPECT_EQ(c.Text3[1]->text(), " 3");
  EXPECT_EQ(c.Text9[1]->text(), " 0");
  EXPECT_EQ(m_form->State().Rows[1].Mass, " 12.5");
  EXPECT_EQ(c.Label10->text(), "") << "Read Form empties the status line";

  m_platform.DialogAnswers = {std::nullopt};
  Click(c.Command4);
  EXPECT_EQ(m_platform.Dialogs.back().Request.FileName, path);
}

TEST_F(FormFiles, ACancelledDialogDoesNothing) {
  Start(Table);
  const FormState before = m_form->State();
  Click(Controls().Command4);
  Click(Controls().Command5);
  EXPECT_EQ(m_platform.Dialogs.size(), 2u);
  EXPECT_EQ(m_form->State(), before);
  EXPECT_EQ(Controls().Label10->text(), StartUpStatus);
  EXPECT_EQ(m_platform.Messages, QStringList{Hint});
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir.Path()), {}), 1)
      << "only groupmass.txt";
}

TEST_F(FormFiles, AFailedReadNamesTheFileAndLeavesTheFormAsItWas) {
  struct Case {
    const char* Name;
    std::optional<std::string> Bytes;  // nothing: no such file
  };
  const Case cases[] = {
      {"missing.dat", std::nullopt},
      {"empty.dat", ""},
      {"cut in row.dat", "Ion\r\n 1 , 500 , 100 \r\nB, 57\r\n"},
      {"cut in range.dat", "Ion\r\n 1 , 500\r\n"},
      {"binary.dat", std::string("Ion\r\n 1 , 5\0\x01\x02 , 100 \r\nB, 1 , 1 , 0 \r\n", 36)},
      {"too long.dat", "Ion\r\n 1 , 500 , 100 \r\nB, 57 , 1 , 0 \r\n" + std::string(2 << 20, ' ')},
  };
  Start(Table);
  Type(Controls().Text1[3], "B");
  const FormState before = m_form->State();
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    const QString path = PathOf(test.Name);
    if (test.Bytes) WriteBytes(path.toStdString(), *test.Bytes);
    m_platform.Messages.clear();
    m_platform.DialogAnswers = {path};
    Click(Controls().Command5);
    ASSERT_EQ(m_platform.Messages.size(), 1);
    EXPECT_TRUE(m_platform.Messages[0].startsWith(path + ": "))
        << m_platform.Messages[0].toStdString();
    EXPECT_EQ(m_form->State(), before);
    EXPECT_EQ(Controls().Text1[0]->text(), "A");
    EXPECT_EQ(Controls().Text7->text(), "Ion 1");
    EXPECT_EQ(Controls().Label10->text(), StartUpStatus);
  }
}

TEST_F(FormFiles, AFormOfMoreThanEightRowsIsReadWithAMessage) {
  Start();
  std::string bytes = "Many\r\n 1 , 500 , 100 \r\n";
  for (int r = 0; r < 9; ++r) bytes += "R" + std::to_string(r) + ", 10 , 1 , 0 \r\n";
  const QString path = PathOf("many.dat");
  WriteBytes(path.toStdString(), bytes);
  m_platform.DialogAnswers = {path};
  Click(Controls().Command5);
  EXPECT_EQ(Controls().Text1[7]->text(), "R7");
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_TRUE(m_platform.Messages[1].startsWith(path));
  EXPECT_TRUE(m_platform.Messages[1].contains("only the first eight rows were read"))
      << m_platform.Messages[1].toStdString();
}

TEST_F(FormFiles, AFailedSaveNamesTheFileAndWritesNothing) {
  Start();
  const QString path = PathOf("no such folder/form.dat");
  m_platform.DialogAnswers = {path};
  Click(Controls().Command4);
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_TRUE(m_platform.Messages[1].startsWith(path + ": "));
  EXPECT_FALSE(Exists(path));
  EXPECT_EQ(m_platform.Dialogs.size(), 1u);
}

TEST_F(FormFiles, ANameTheFileCannotHoldLeavesAnExistingFileUntouched) {
  Start();
  const QString path = PathOf("kept.dat");
  WriteBytes(path.toStdString(), "Old\r\n 1 , 2 , 1 \r\n");
  Type(Controls().Text1[0], "A, \"quoted\"");
  m_platform.DialogAnswers = {path};
  Click(Controls().Command4);
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_TRUE(m_platform.Messages[1].startsWith(path + ": "));
  EXPECT_EQ(ReadBytes(path.toStdString()), "Old\r\n 1 , 2 , 1 \r\n");
}

class Folders : public Form1Fixture {
 protected:
  void MakeFolder(const std::string& name) {
    std::filesystem::create_directories(m_dir.Path() / name);
  }
  enum class Way { Enter, DoubleClick, SingleClick };
  // Opens the folder shown under `name` in Dir1 as a user would (a single
  // click only selects it).
  void OpenInDir1(const QString& name, Way way = Way::Enter) {
    DirectoryList* list = Controls().Dir1;
    const auto items = list->findItems(name, Qt::MatchEndsWith);
    ASSERT_EQ(items.size(), 1) << name.toStdString();
    const QPoint centre = list->visualItemRect(items[0]).center();
    switch (way) {
      case Way::Enter:
        list->setFocus();
        list->setCurrentItem(items[0]);
        QTest::keyClick(list, Qt::Key_Return);
        break;
      case Way::DoubleClick:
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
        break;
      case Way::SingleClick:
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
        break;
    }
  }
};

TEST_F(Folders, OpeningAFolderInDir1SendsTheNextReportThere) {
  MakeFolder("reports/june");
  Start();
  OpenInDir1("reports");
  const QString reports = PathOf("reports");
  EXPECT_EQ(Controls().Dir1->Path(), reports);
  EXPECT_EQ(QDir::currentPath(), reports);
  OpenInDir1("june", Way::SingleClick);
  EXPECT_EQ(Controls().Dir1->Path(), reports) << "selecting is not opening";
  OpenInDir1("june", Way::DoubleClick);
  EXPECT_EQ(Controls().Dir1->Path(), PathOf("reports/june"));
  Click(Controls().Command1);
  EXPECT_TRUE(Exists(PathOf("reports/june/Masses.txt")));
  EXPECT_FALSE(Exists(PathOf("Masses.txt")));
  // And back up to the start folder, an ancestor shown above.
  OpenInDir1(QDir(m_dir.Path()).dirName());
  EXPECT_EQ(QDir::currentPath(), QDir::cleanPath(PathOf("")));
}

TEST_F(Folders, AFolderThatCannotBeEnteredIsNamedAndNothingChanges) {
  MakeFolder("locked");
  Start();
  const QString before = QDir::currentPath();
  m_platform.FoldersThatCannotBeEntered = {PathOf("locked")};
  OpenInDir1("locked");
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_TRUE(m_platform.Messages[1].startsWith(PathOf("locked") + ": "));
  EXPECT_EQ(Controls().Dir1->Path(), before);
  EXPECT_EQ(QDir::currentPath(), before);
}

TEST_F(Folders, ChangingTheDriveShowsItsDirectoryAndSendsTheNextReportThere) {
  MakeFolder("A/work");
  MakeFolder("B/data");
  m_platform.SetDrives(
      {{"A:", PathOf("A"), PathOf("A/work")}, {"B:", PathOf("B"), PathOf("B/data")}});
  Start();
  QComboBox* drives = Controls().Drive1;
  EXPECT_EQ(drives->currentText(), "A:");
  EXPECT_EQ(Controls().Dir1->Path(), PathOf("A/work"));

  drives->setFocus();
  QTest::keyClick(drives, Qt::Key_Down);  // selects "B:"
  EXPECT_EQ(drives->currentText(), "B:");
  EXPECT_EQ(m_platform.CurrentDrive(), "B:");
  EXPECT_EQ(Controls().Dir1->Path(), PathOf("B/data"));
  Click(Controls().Command1);
  EXPECT_TRUE(Exists(PathOf("B/data/Masses.txt")));
  EXPECT_EQ(m_platform.CurrentDriveRequests.back(), "B:") << "the report's drive is selected";

  // Drive A kept its own current directory.
  QTest::keyClick(drives, Qt::Key_Up);
  EXPECT_EQ(Controls().Dir1->Path(), PathOf("A/work"));
  EXPECT_EQ(QDir::currentPath(), PathOf("A/work"));
}

TEST_F(Folders, ADriveThatIsNotReadyIsNamedAndTheListKeepsTheCurrentDrive) {
  MakeFolder("A");
  MakeFolder("B");
  m_platform.SetDrives({{"A:", PathOf("A"), PathOf("A")}, {"B:", PathOf("B"), PathOf("B")}});
  m_platform.DrivesNotReady = {"B:"};
  Start();
  Controls().Drive1->setFocus();
  QTest::keyClick(Controls().Drive1, Qt::Key_Down);
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_TRUE(m_platform.Messages[1].startsWith("B:: ")) << m_platform.Messages[1].toStdString();
  EXPECT_EQ(Controls().Drive1->currentText(), "A:");
  EXPECT_EQ(m_platform.CurrentDrive(), "A:");
  EXPECT_EQ(Controls().Dir1->Path(), PathOf("A"));
}

}  // namespace
}  // namespace kestrin::testing
