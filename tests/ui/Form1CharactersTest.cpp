// The window's one character set: form texts are bytes, shown and taken as
// ISO 8859-1 (Latin-1); every other character is refused as it is typed.
#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

#include "Form1Fixture.h"

namespace kestrin::testing {
namespace {

// A form file as older tools write it: a micro sign (B5) in the description
// and an e-acute (E9) in a name, one byte each.
const std::string Latin1Form =
    "\xB5-ion\r\n"
    " 1 , 300 , 100 \r\n"
    "Glc\xE9, 100 , 1 , 0 \r\n"
    "B, 30 , 1 , 0 \r\n";

const QString FormTextReason = QStringLiteral(
    ": Kestrin's form files and reports hold only the characters of ISO 8859-1 (Latin-1).");

class Latin1Form1 : public Form1Fixture {
 protected:
  void StartWithTheForm() {
    Start();
    const QString path = PathOf("latin1.dat");
    WriteBytes(path.toStdString(), Latin1Form);
    m_platform.DialogAnswers = {path};
    Click(Controls().Command5);
    ASSERT_EQ(m_platform.Messages.size(), 1) << "only the start-up hint";
  }

  // The bytes of the form saved through the dialog.
  std::string SavedBytes() {
    const QString path = PathOf("saved.dat");
    m_platform.DialogAnswers = {path};
    Click(Controls().Command4);
    return ReadBytes(path.toStdString());
  }
};

TEST_F(Latin1Form1, ShowsEachByteAsOneCharacter) {
  StartWithTheForm();
  EXPECT_EQ(Controls().Text7->text(), QStringLiteral("\u00B5-ion"));
  EXPECT_EQ(Controls().Text1[0]->text(), QStringLiteral("Glc\u00E9"));
  EXPECT_EQ(m_form->State().Rows[0].Name, "Glc\xE9");
  EXPECT_EQ(m_form->State().IonDescription, "\xB5-ion");
}

TEST_F(Latin1Form1, SavesTheBytesItReadAfterAnotherBoxIsEdited) {
  StartWithTheForm();
  Type(Controls().Text3[1], "2");
  EXPECT_EQ(SavedBytes(),
            "\xB5-ion\r\n"
            " 1 , 300 , 100 \r\n"
            "Glc\xE9, 100 , 1 , 0 \r\n"
            "B, 30 , 2 , 0 \r\n");
}

TEST_F(Latin1Form1, ATypedCharacterTakesOneReportColumn) {
  StartWithTheForm();
  Type(Controls().Text1[1], QStringLiteral("B\u00E9"));
  EXPECT_EQ(m_form->State().Rows[1].Name, "B\xE9");
  Click(Controls().Command1);
  // In the table's heading each name starts at its own tab column: "B" plus
  // e-acute at column 18, right after the four bytes of "Glc" plus e-acute.
  EXPECT_EQ(ReadBytes(m_dir.File("Masses.txt")),
            "Ion description:  \xB5-ion\r\n"
            "The total number of possible groups= 2\r\n"
            "The charge of the molecule is  1\r\n"
            "The number of combinations is  4\r\n"
            "Nonzero combinations in the range \r\n"
            "     low mass =  100 to high mass =  300 will be displayed\r\n"
            "Maximum number of Glc\xE9 groups is  1\r\n"
            "Minimum number of Glc\xE9 groups is   0\r\n"
            "Maximum number of B\xE9 groups is  1\r\n"
            "Minimum number of B\xE9 groups is   0\r\n"
            "The total number of nonzero combinations found in the range is  2\r\n"
            "Combinations with less than minimum numbers specified will not be displayed\r\n"
            "\r\n"
            "Mass     Glc\xE9    B\xE9" +
                std::string(42, ' ') +
                "\r\n"
                " 100      1       0     0       0       0       0       0     0\r\n"
                " 130      1       1     0       0       0       0       0     0\r\n");
}

// One refused edit: what is typed or pasted into which box, and the one
// message that names what it refused.
struct Refusal {
  const char* Name;
  std::function<QLineEdit*(const Form1Controls&)> Box;
  bool Pasted;
  QString Text;
  QString Message;
};

TEST_F(Latin1Form1, ACharacterOutsideLatin1IsRefusedAtOnceWithOneMessage) {
  const Refusal refusals[] = {
      {"alpha typed over the description", [](const Form1Controls& c) { return c.Text7; }, false,
       QStringLiteral("\u03B1"),
       QStringLiteral("The character \"\u03B1\" (U+03B1) cannot be used") + FormTextReason},
      {"euro sign typed over a name", [](const Form1Controls& c) { return c.Text1[0]; }, false,
       QStringLiteral("\u20AC"),
       QStringLiteral("The character \"\u20AC\" (U+20AC) cannot be used") + FormTextReason},
      {"a character beyond U+FFFF typed over a mass",
       [](const Form1Controls& c) { return c.Text2[0]; }, false, QStringLiteral("\U0001F600"),
       QStringLiteral("The character \"\U0001F600\" (U+1F600) cannot be used") + FormTextReason},
      {"a paste of several into a name", [](const Form1Controls& c) { return c.Text1[1]; }, true,
       QStringLiteral("x\u03B1\u00E9\u03B2\u03B1"),
       QStringLiteral("The characters \"\u03B1\" (U+03B1) and \"\u03B2\" (U+03B2) cannot be used") +
           FormTextReason},
  };
  StartWithTheForm();
  const FormState before = m_form->State();
  for (const Refusal& refusal : refusals) {
    SCOPED_TRACE(refusal.Name);
    QLineEdit* box = refusal.Box(Controls());
    const QString text = box->text();
    m_platform.Messages.clear();
    QString shownWhileMessageOpen;
    m_platform.WhileMessageShown = [&](const QString&) { shownWhileMessageOpen = box->text(); };
    if (refusal.Pasted) {
      Paste(box, refusal.Text);
    } else {
      Type(box, refusal.Text);
    }
    EXPECT_EQ(m_platform.Messages, QStringList{refusal.Message});
    EXPECT_EQ(shownWhileMessageOpen, text);
    EXPECT_EQ(box->text(), text);
    EXPECT_EQ(m_form->State(), before);
  }
  m_platform.WhileMessageShown = nullptr;
  EXPECT_EQ(SavedBytes(), Latin1Form);
  EXPECT_EQ(m_platform.Messages.size(), 1) << "the last refusal's message only";
}

// The report's path is the field's bytes, for the file and for the editor
// alike; the box takes only the characters the file system reads from those
// bytes as they are shown.
TEST_F(Latin1Form1, TheOutputFileTakesOnlyCharactersItsFileNameShowsAsTyped) {
  ASSERT_EQ(QFile::encodeName(QStringLiteral("\u00E9")), QByteArray("\xC3\xA9"))
      << "a file system whose names are UTF-8, as on Linux";
  StartWithTheForm();
  // Each e-acute is refused as it is typed; the other keys go in.
  Type(Controls().Text8, QStringLiteral("r\u00E9sum\u00E9.txt"));
  EXPECT_EQ(Controls().Text8->text(), "rsum.txt");
  EXPECT_EQ(m_form->State().OutputFile, "rsum.txt");
  EXPECT_EQ(m_platform.Messages.mid(1),
            QStringList(2, QStringLiteral("The character \"\u00E9\" (U+00E9) cannot be used in "
                                          "the output file name: Kestrin writes the name as ISO "
                                          "8859-1 (Latin-1) bytes, one per character, and file "
                                          "names on this computer would read those bytes as a "
                                          "different name.")));
  Type(Controls().Text8, "report #1.txt");
  Click(Controls().Command1);
  EXPECT_FALSE(ReadBytes(m_dir.File("report #1.txt")).empty());
  ASSERT_EQ(m_platform.Started.size(), 1u);
  EXPECT_EQ(m_platform.Started[0].Arguments, QStringList{"report #1.txt"});
}

TEST_F(Latin1Form1, MessagesShowDialogPathsAndFormTextsAsTheyAre) {
  StartWithTheForm();
  const QString folder = PathOf("no folder \u00E9");
  m_platform.DialogAnswers = {folder + QStringLiteral("/form.dat")};
  Click(Controls().Command4);
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_TRUE(m_platform.Messages[1].startsWith(folder + QStringLiteral("/form.dat: ")))
      << m_platform.Messages[1].toStdString();

  // A name the form file cannot hold is quoted in the refusal.
  Type(Controls().Text1[0], QStringLiteral("Glc\u00E9, \"x\""));
  m_platform.DialogAnswers = {PathOf("form.dat")};
  Click(Controls().Command4);
  ASSERT_EQ(m_platform.Messages.size(), 3);
  EXPECT_TRUE(m_platform.Messages[2].contains(QStringLiteral("Glc\u00E9, \"x\"")))
      << m_platform.Messages[2].toStdString();

  // A calculation that cannot run names the row by its name.
  Type(Controls().Text1[0], QStringLiteral("Glc\u00E9"));
  Type(Controls().Text3[0], "40000");
  Click(Controls().Command1);
  ASSERT_EQ(m_platform.Messages.size(), 4);
  EXPECT_TRUE(m_platform.Messages[3].contains(QStringLiteral("(Glc\u00E9)")))
      << m_platform.Messages[3].toStdString();
  for (const QString& message : m_platform.Messages) {
    EXPECT_FALSE(message.contains(QChar::ReplacementCharacter)) << message.toStdString();
  }
}

}  // namespace
}  // namespace kestrin::testing
