/*
 * Feeds whole strings to a CharacterValidator and checks both the state it returns and the message
 * it builds from the characters it refused. validate() gathers refusals and TakeRefusalMessage()
 * hands them over and leaves none behind, so the results depend on the order of these calls. Form
 * texts are held to Latin-1, file names to the narrower ASCII range that applies where names are
 * UTF-8.
 */
#include "ui/CharacterValidator.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kestrin {
namespace {

// Starts with the colon because it is appended straight after "cannot be used".
const QString FormTextReason = QStringLiteral(
    ": Kestrin's form files and reports hold only the characters of ISO 8859-1 (Latin-1).");

struct Case {
  const char* Name;
  QString Input;
  QString Message;  // empty: the input is taken
};

TEST(CharacterValidator, FormTextsTakeLatin1AndNameEveryOtherCharacterOnce) {
  const Case cases[] = {
      {"nothing", QString(), QString()},
      {"ASCII and Latin-1", QStringLiteral("Glc\u00E9 \u00B5 \u00FF \u00A0"), QString()},
      {"alpha", QStringLiteral("\u03B1"),
       QStringLiteral("The character \"\u03B1\" (U+03B1) cannot be used") + FormTextReason},
      {"the first character past Latin-1", QStringLiteral("\u0100"),
       QStringLiteral("The character \"\u0100\" (U+0100) cannot be used") + FormTextReason},
      {"a character beyond U+FFFF, named whole", QStringLiteral("a\U0001F600"),
       QStringLiteral("The character \"\U0001F600\" (U+1F600) cannot be used") + FormTextReason},
      {"an invisible character, named by its code point", QStringLiteral("a\u200Bb"),
       QStringLiteral("The character \"\u200B\" (U+200B) cannot be used") + FormTextReason},
      {"three, each once, in the order met", QStringLiteral("\u03B3x\u03B1\u03B3\u03B2\u03B1"),
       QStringLiteral("The characters \"\u03B3\" (U+03B3), \"\u03B1\" (U+03B1) and \"\u03B2\" "
                      "(U+03B2) cannot be used") +
           FormTextReason},
  };
  // One validator serves all the cases, so a message left untaken by one would turn up in the
  // next.
  CharacterValidator validator(BoxCharacters::FormText, nullptr);
  for (const Case& test : cases) {
    SCOPED_TRACE(test.Name);
    // validate() can change its argument, so it gets a copy and the original stays for the
    // comparison below.
    QString input = test.Input;
    int position = 0;
    const QValidator::State expected =
        test.Message.isEmpty() ? QValidator::Acceptable : QValidator::Invalid;
    EXPECT_EQ(validator.validate(input, position), expected);
    EXPECT_EQ(input, test.Input);
    EXPECT_EQ(validator.TakeRefusalMessage(), test.Message);
    EXPECT_EQ(validator.TakeRefusalMessage(), QString()) << "a refusal is told once";
  }
}

TEST(CharacterValidator, RefusalsGatherUntilTheirMessageIsTaken) {
  CharacterValidator validator(BoxCharacters::FormText, nullptr);
  int position = 0;
  // The accepted "ok" must not drop the alpha gathered before it, and the second alpha must not be
  // named again.
  for (QString input : {QStringLiteral("\u03B1"), QStringLiteral("ok"), QStringLiteral("\u03B2"),
                        QStringLiteral("\u03B1")}) {
    validator.validate(input, position);
  }
  EXPECT_EQ(validator.TakeRefusalMessage(),
            QStringLiteral("The characters \"\u03B1\" (U+03B1) and \"\u03B2\" (U+03B2) cannot be "
                           "used") +
                FormTextReason);
}

TEST(CharacterValidator, AFileNameOnUtf8FileSystemsTakesOnlyAscii) {
  // The expected results rest on the file system's encoding: here e-acute becomes the two bytes C3
  // A9, while Latin-1 has the single byte E9.
  ASSERT_EQ(QFile::encodeName(QStringLiteral("\u00E9")), QByteArray("\xC3\xA9"))
      << "a file system whose names are UTF-8, as on Linux";
  CharacterValidator validator(BoxCharacters::FileName, nullptr);
  int position = 0;
  QString ascii = QStringLiteral("reports/Masses 2.txt");
  EXPECT_EQ(validator.validate(ascii, position), QValidator::Acceptable);
  // E-acute is refused here although form texts take it, and its two occurrences give one entry in
  // the message.
  QString latin1 = QStringLiteral("r\u00E9sum\u00E9 \u03B1.txt");
  EXPECT_EQ(validator.validate(latin1, position), QValidator::Invalid);
  EXPECT_EQ(validator.TakeRefusalMessage(),
            QStringLiteral("The characters \"\u00E9\" (U+00E9) and \"\u03B1\" (U+03B1) cannot be "
                           "used in the output file name: Kestrin writes the name as ISO 8859-1 "
                           "(Latin-1) bytes, one per character, and file names on this computer "
                           "would read those bytes as a different name."));
}

}  // namespace
}  // namespace kestrin
