#include "files/FieldReader.h"

#include <algorithm>

#include "core/NumberConversions.h"
#include "files/FileError.h"

namespace kestrin {
namespace {

constexpr int EndOfStream = std::char_traits<char>::eof();

bool IsBlank(int c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(int c) { return c == '\r' || c == '\n'; }
bool IsDelimiter(int c) { return c == ',' || IsLineEnd(c) || c == EndOfStream; }

}  // namespace

FieldReader::FieldReader(std::istream& in, std::string sourceName)
    : m_in(*in.rdbuf()), m_sourceName(std::move(sourceName)) {}

// Peek and Next run for every character and are inline, which the
// compiler did not choose by itself: their calls were a third of reading
// groupmass.txt.
inline int FieldReader::Peek() {
  const int c = m_in.sgetc();
  // Text files hold no control characters besides tab and the line and page
  // ends: anything else (a NUL above all) means binary data.
  if (c != EndOfStream && c < 32 && !(c >= '\t' && c <= '\r')) [[unlikely]] {
    RejectBinary(c);
  }
  return c;
}

void FieldReader::RejectBinary(int c) const {
  throw FileError(FileError::Kind::NotText, m_sourceName,
                  "it is not a text file (byte " + std::to_string(c) + " at offset " +
                      std::to_string(m_offset) + ")");
}

inline int FieldReader::Next() {
  const int c = Peek();
  if (c != EndOfStream) {
    m_in.sbumpc();
    ++m_offset;
  }
  return c;
}

bool FieldReader::AtEnd() { return Peek() == EndOfStream; }

void FieldReader::SkipBlanks() {
  while (IsBlank(Peek())) Next();
}

void FieldReader::ConsumeLineEnd(int first) {
  if (first == '\r' && Peek() == '\n') Next();
}

FieldReader::Field FieldReader::ReadField() {
  if (AtEnd()) {
    throw FileError(FileError::Kind::EndOfFile, m_sourceName, "the file ends too early");
  }
  Field field;
  const int line = m_line;
  SkipBlanks();
  if (Peek() == '"') {
    field.Quoted = true;
    Next();
    while (Peek() != '"' && !IsLineEnd(Peek()) && Peek() != EndOfStream) {
      field.Text += static_cast<char>(Next());
    }
    if (Peek() == '"') Next();
    while (!IsDelimiter(Peek())) Next();
  } else {
    while (!IsDelimiter(Peek())) field.Text += static_cast<char>(Next());
    const auto lastKept =
        std::find_if_not(field.Text.rbegin(), field.Text.rend(), [](char c) { return IsBlank(c); });
    field.Text.erase(lastKept.base(), field.Text.end());
  }
  const int delimiter = Next();
  ConsumeLineEnd(delimiter);
  // Only a field's delimiter ends a line: a field itself stops before one.
  if (IsLineEnd(delimiter)) ++m_line;
  m_lastFieldLine = line;
  return field;
}

std::string FieldReader::ReadText() { return ReadField().Text; }

FieldValue FieldReader::ReadValue() {
  Field field = ReadField();
  if (field.Quoted) return FieldValue::Text(std::move(field.Text));
  if (field.Text.empty()) return FieldValue();
  const bool holdsDigit = std::any_of(field.Text.begin(), field.Text.end(),
                                      [](char c) { return c >= '0' && c <= '9'; });
  if (!holdsDigit) return FieldValue::Text(std::move(field.Text));
  return FieldValue::Number(NumericValue(field.Text));
}

}  // namespace kestrin
