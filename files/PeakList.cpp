#include "files/PeakList.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <optional>
#include <string_view>

#include "files/FileError.h"
#include "files/TextFiles.h"

namespace kestrin {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The value of a field that is a decimal number and nothing else.
std::optional<double> StrictNumber(std::string_view field) {
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  double value = 0;
  const auto [end, error] =
      std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::general);
  if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
      !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Splits off the next field: it ends at a blank, a tab or a comma; blanks
// and one comma after it are consumed. `rest` keeps what follows.
std::string_view NextField(std::string_view& rest) {
  size_t end = 0;
  while (end < rest.size() && !IsBlank(rest[end]) && rest[end] != ',') ++end;
  const std::string_view field = rest.substr(0, end);
  size_t next = end;
  while (next < rest.size() && IsBlank(rest[next])) ++next;
  if (next < rest.size() && rest[next] == ',') {
    ++next;
    while (next < rest.size() && IsBlank(rest[next])) ++next;
  }
  rest.remove_prefix(next);
  return field;
}

std::string LabelText(std::string_view rest) {
  while (!rest.empty() && IsBlank(rest.back())) rest.remove_suffix(1);
  if (rest.size() >= 2 && rest.front() == '"' && rest.back() == '"') {
    std::string label;
    const std::string_view inner = rest.substr(1, rest.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
      label += inner[i];
      if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return label;
  }
  return std::string(rest);
}

}  // namespace

std::vector<ListedPeak> ParsePeakList(std::istream& in, const std::string& sourceName) {
  std::vector<ListedPeak> peaks;
  bool headerAllowed = true;
  const std::vector<std::string> lines = SplitLines(in);
  for (size_t i = 0; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    std::string_view rest = lines[i];
    while (!rest.empty() && IsBlank(rest.front())) rest.remove_prefix(1);
    if (rest.empty() || rest.front() == '#') continue;

    const std::string_view mzField = NextField(rest);
    const std::optional<double> mz = StrictNumber(mzField);
    if (!mz) {
      if (headerAllowed) {
        headerAllowed = false;
        continue;
      }
      throw FileError(FileError::Kind::Layout, sourceName,
                      "line " + std::to_string(lineNumber) + ": the m/z \"" + std::string(mzField) +
                          "\" is not a number");
    }
    headerAllowed = false;
    std::string_view afterIntensity = rest;
    const std::optional<double> intensity = StrictNumber(NextField(afterIntensity));
    if (intensity) rest = afterIntensity;
    peaks.push_back({lineNumber, *mz, LabelText(rest), intensity});
  }
  if (peaks.empty()) {
    throw FileError(FileError::Kind::Layout, sourceName, "the peak list holds no peak");
  }
  return peaks;
}

std::vector<ListedPeak> ReadPeakList(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    throw FileError(FileError::Kind::Open, path,
                    "cannot open it: " + SystemReason("the system refused"));
  }
  return ParsePeakList(in, path);
}

}  // namespace kestrin
