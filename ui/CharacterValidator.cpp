/*
 * Checks a box's text one Unicode character at a time and words a single message for those turned
 * down. validate() runs the whole text through Takes() and adds what that refuses to m_refused;
 * TakeRefusalMessage() makes a sentence of the list and empties it. Until then the list grows over
 * further edits, so one message may cover several of them.
 */
#include "ui/CharacterValidator.h"

#include "ui/TextBytes.h"

namespace kestrin {
namespace {

constexpr char32_t LastLatin1 = 0xFF;

// The character, quoted, with its code point: a character that shows as
// nothing (a zero-width space) is still named.
QString Named(char32_t character) {
  // Hexadecimal, padded to at least four digits: 0x100 gives U+0100, 0x1F600 stays U+1F600.
  const QString code =
      QString::number(static_cast<uint>(character), 16).toUpper().rightJustified(4, u'0');
  return u'"' + QString::fromUcs4(&character, 1) + QStringLiteral("\" (U+") + code + u')';
}

QString NamedList(const QList<char32_t>& characters) {
  QString list;
  for (qsizetype i = 0; i < characters.size(); ++i) {
    // Three characters read as "a, b and c", two as "a and b".
    if (i > 0) list += i + 1 == characters.size() ? QStringLiteral(" and ") : QStringLiteral(", ");
    list += Named(characters[i]);
  }
  return list;
}

}  // namespace

CharacterValidator::CharacterValidator(BoxCharacters characters, QObject* parent)
    : QValidator(parent), m_characters(characters) {}

bool CharacterValidator::Takes(char32_t character) const {
  // Must come before the cast below, which keeps only the low byte: U+0141 would be tried as 0x41,
  // an A.
  if (character > LastLatin1) return false;
  if (m_characters == BoxCharacters::FormText) return true;
  // The file system must read the byte as the character the box shows, and
  // write that character back as the same byte.
  const std::string byte(1, static_cast<char>(character));
  const QString asFileName = FileNameText(byte);
  return asFileName == Latin1Text(byte) && FileNameBytes(asFileName) == byte;
}

QValidator::State CharacterValidator::validate(QString& input, int&) const {
  State state = Acceptable;
  for (qsizetype i = 0; i < input.size(); ++i) {
    char32_t character = input[i].unicode();
    // A character beyond U+FFFF takes two UTF-16 units; joined, it is named once and whole. A lone
    // surrogate goes on as its own value, above 0xFF, and is refused.
    if (input[i].isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
      character = QChar::surrogateToUcs4(input[i], input[i + 1]);
      ++i;
    }
    if (Takes(character)) continue;
    // No early return: the rest of the text may hold other characters to report.
    state = Invalid;
    if (!m_refused.contains(character)) m_refused.append(character);
  }
  return state;
}

QString CharacterValidator::TakeRefusalMessage() {
  if (m_refused.isEmpty()) return {};
  const QString characters = NamedList(m_refused);
  const bool several = m_refused.size() > 1;
  m_refused.clear();
  const QString subject =
      (several ? QStringLiteral("The characters ") : QStringLiteral("The character ")) +
      characters + QStringLiteral(" cannot be used");
  if (m_characters == BoxCharacters::FileName) {
    return subject + QStringLiteral(
                         " in the output file name: Kestrin writes the name as ISO 8859-1 "
                         "(Latin-1) bytes, one per character, and file names on this computer "
                         "would read those bytes as a different name.");
  }
  return subject + QStringLiteral(
                       ": Kestrin's form files and reports hold only the characters of ISO "
                       "8859-1 (Latin-1).");
}

}  // namespace kestrin
