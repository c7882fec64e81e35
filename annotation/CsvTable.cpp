/*
 * Builds CSV text by appending to a string the caller owns; CsvField and CsvRow go through
 * AppendCsvField too, so one place decides the quoting.
 */
#include "annotation/CsvTable.h"

#include <algorithm>

#include "core/NumberConversions.h"

namespace kestrin {

std::string CsvField(std::string_view field) {
  std::string quoted;
  AppendCsvField(quoted, field);
  return quoted;
}

void AppendCsvField(std::string& row, std::string_view field) {
  // One pass over the field's few characters (find_first_of searches the
  // field once for each of the four).
  const bool plain = std::none_of(field.begin(), field.end(), [](char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
  });
  // An empty field counts as plain and adds nothing, not a pair of quotes.
  if (plain) {
    row += field;
    return;
  }
  row += '"';
  for (char c : field) {
    // The extra quote goes in just before the field's own: a"b becomes "a""b".
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    // No fields and one empty field both give an empty row.
    if (i > 0) row += ',';
    AppendCsvField(row, fields[i]);
  }
  return row;
}

void AppendFixed(std::string& row, double number, int decimals) {
  char text[FixedTextCapacity];
  row.append(text, WriteFixedText(text, number, decimals));
}

void AppendNumber(std::string& row, double number) {
  char text[NumberTextCapacity];
  const char* const end = WriteNumberText(text, number);
  // Skips one leading blank at most; a minus sign stays.
  const char* const start = text[0] == ' ' ? text + 1 : text;
  row.append(start, static_cast<std::size_t>(end - start));
}

// 90 seconds give 1.5000.
void AppendRetentionMinutes(std::string& row, double seconds) { AppendFixed(row, seconds / 60, 4); }

}  // namespace kestrin
