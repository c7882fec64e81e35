#include "annotation/CsvTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>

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
  if (plain) {
    row += field;
    return;
  }
  row += '"';
  for (char c : field) {
    if (c == '"') row += '"';
    row += c;
  }
  row += '"';
}

std::string CsvRow(const std::vector<std::string>& fields) {
  std::string row;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) row += ',';
    AppendCsvField(row, fields[i]);
  }
  return row;
}

void AppendFixed(std::string& row, double number, int decimals) {
  // Where the digits fit 64 bits they are worked out in integers, as the
  // library would print them (rounded from the exact value, halves to
  // even), without its cost.
  if (const std::optional<std::uint64_t> scaled =
          RoundedTimesPowerOfTen(std::fabs(number), decimals)) {
    char digits[24];
    const std::size_t length = static_cast<std::size_t>(
        std::to_chars(digits, digits + sizeof digits, *scaled).ptr - digits);
    const auto fractionDigits = static_cast<std::size_t>(decimals);
    // A negative number that rounds to 0 is written without its sign.
    if (number < 0 && *scaled != 0) row += '-';
    if (length <= fractionDigits) {
      row += '0';
      if (fractionDigits > 0) row += '.';
      row.append(fractionDigits - length, '0');
      row.append(digits, length);
    } else {
      row.append(digits, length - fractionDigits);
      if (fractionDigits > 0) row += '.';
      row.append(digits + (length - fractionDigits), fractionDigits);
    }
    return;
  }
  char buffer[400];  // room for the largest double with 17 decimals
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
    text.remove_prefix(1);
  }
  row += text;
}

void AppendRetentionMinutes(std::string& row, double seconds) { AppendFixed(row, seconds / 60, 4); }

}  // namespace kestrin
