// The characters a box of the main window takes, and the message for the
// others.
#pragma once

#include <QList>
#include <QString>
#include <QValidator>

namespace kestrin {

enum class BoxCharacters {
  // ISO 8859-1 (Latin-1), the characters of Kestrin's form files and reports.
  FormText,
  // The Latin-1 characters whose byte names the same character in the file
  // system: the report's path is the field's bytes, both for the file and
  // for the text editor it is handed to. On Linux (UTF-8) that is ASCII.
  FileName,
};

// Refuses every edit that would bring into its box a character the box does
// not take: the box keeps the text it had, and emits inputRejected. The
// refused characters are kept until TakeRefusalMessage, so that the message
// can be shown after the key or paste event, never from inside validate().
class CharacterValidator : public QValidator {
  Q_OBJECT

 public:
  CharacterValidator(BoxCharacters characters, QObject* parent);

  State validate(QString& input, int& position) const override;

  // One sentence naming every character refused since the last call, each
  // once and in the order met, and why it cannot be used; empty when none
  // was. A paste holding several such characters gives one message.
  QString TakeRefusalMessage();

 private:
  bool Takes(char32_t character) const;

  BoxCharacters m_characters;
  // validate() is const in QValidator's interface; what it refuses is still
  // the validator's to report.
  mutable QList<char32_t> m_refused;
};

}  // namespace kestrin
