// Writing comma-separated tables as RFC 4180 has them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The field as it stands, or between double quotes with inner quotes
// doubled when it holds a comma, a double quote, a CR or an LF.
std::string CsvField(std::string_view field);

// Appends CsvField(field) to `row`.
void AppendCsvField(std::string& row, std::string_view field);

// One row: the fields joined by commas, without a line end.
std::string CsvRow(const std::vector<std::string>& fields);

// Appends `number` with `decimals` decimals (0 to 17), locale-free, never in
// exponent form, and without a minus sign on a number that shows as zero.
void AppendFixed(std::string& row, double number, int decimals);

// Appends NumberText(number) without its blank before a number that is not
// negative: "1639.58492354801", "-2", "1E+15".
void AppendNumber(std::string& row, double number);

// Appends a retention time given in seconds as minutes with four decimals:
// steps of 6 ms, finer than the spacing of the fastest scans, and what
// Skyline's transition lists take, so that every table gives a spectrum's
// time alike.
void AppendRetentionMinutes(std::string& row, double seconds);

}  // namespace kestrin
