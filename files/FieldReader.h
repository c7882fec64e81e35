// Reading comma-separated fields.
#pragma once

#include <istream>
#include <string>
#include <variant>

namespace kestrin {

// The result of an untyped read: Empty, a Number or a Text.
class FieldValue {
 public:
  struct Empty {
    bool operator==(const Empty&) const = default;
  };

  FieldValue() = default;
  static FieldValue Number(double number) { return FieldValue(number); }
  static FieldValue Text(std::string text) { return FieldValue(std::move(text)); }

  bool IsEmpty() const { return std::holds_alternative<Empty>(m_value); }
  bool IsNumber() const { return std::holds_alternative<double>(m_value); }
  bool IsText() const { return std::holds_alternative<std::string>(m_value); }
  double AsNumber() const { return std::get<double>(m_value); }
  const std::string& AsText() const { return std::get<std::string>(m_value); }

  bool operator==(const FieldValue&) const = default;

 private:
  explicit FieldValue(double number) : m_value(number) {}
  explicit FieldValue(std::string text) : m_value(std::move(text)) {}
  std::variant<Empty, double, std::string> m_value;
};

// Reads a stream field by field, forward only. Fields end at a comma or a
// line end (CR LF, or a lone CR or LF); lines do not group them.
//  - Blanks and tabs before a field are skipped; at the end of an unquoted
//    field they are dropped ("Hex ,162" names "Hex").
//  - A field that starts with a double quote runs to the next double quote,
//    commas and blanks included; anything between the closing quote and the
//    delimiter is dropped. A quote not closed on its line ends there.
//  - The delimiter is consumed with the field, so after the last field of a
//    line the reader stands at the start of the next one; an empty line is
//    one empty field.
// Errors are FileError naming `sourceName`: EndOfFile for a read at the end,
// NotText for a control character other than tab, LF, VT, FF or CR. The
// reader takes the characters from the stream's buffer: the stream's state
// is neither consulted nor changed.
class FieldReader {
 public:
  FieldReader(std::istream& in, std::string sourceName);

  // True when no character is left.
  bool AtEnd();
  // The next field's text; "" for an empty field.
  std::string ReadText();
  // The next field: Empty for an empty field; Text for a quoted field and
  // for an unquoted one without a digit; otherwise a Number, the field's
  // NumericValue ("12abc" is the Number 12).
  FieldValue ReadValue();
  // The line, counted from 1, on which the most recently read field
  // started; 0 before the first read. A CR LF, a lone CR and a lone LF each
  // end a line. A read that fails leaves it as it was.
  int LineOfLastField() const { return m_lastFieldLine; }

 private:
  struct Field {
    std::string Text;
    bool Quoted = false;
  };
  Field ReadField();
  int Next();
  int Peek();
  // Kept out of Peek, which runs for every character.
  [[noreturn, gnu::cold, gnu::noinline]] void RejectBinary(int c) const;
  void SkipBlanks();
  void ConsumeLineEnd(int first);

  // The stream's buffer, read directly: istream's peek and get build a
  // sentry for every character, which made reading groupmass.txt a twelfth
  // of the work of a form-only kestrin-report.
  std::streambuf& m_in;
  std::string m_sourceName;
  long long m_offset = 0;
  int m_line = 1;  // the line of the next character
  int m_lastFieldLine = 0;
};

}  // namespace kestrin
