#include "files/SampleSheet.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <string_view>
#include <system_error>

#include "files/FileError.h"
#include "files/TextFiles.h"

namespace kestrin {
namespace {

std::vector<std::string_view> TabFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

bool IsBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

[[noreturn]] void LineError(const std::string& path, int line, const std::string& cause) {
  throw FileError(FileError::Kind::Layout, path, "line " + std::to_string(line) + ": " + cause);
}

// A field is taken as typed: blanks in a name or a path may be meant, and
// a control character in one is refused rather than carried into a table.
void RequireText(std::string_view field, const char* what, const std::string& path, int line) {
  if (field.empty()) LineError(path, line, std::string("the ") + what + " is empty");
  for (const char c : field) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      LineError(path, line, std::string("the ") + what + " holds a control character");
    }
  }
}

std::string FromSheetFolder(const std::string& sheetPath, std::string_view file) {
  const std::filesystem::path given{std::string(file)};
  if (given.is_absolute()) return given.string();
  return (std::filesystem::path(sheetPath).parent_path() / given).string();
}

}  // namespace

SampleSheet ParseSampleSheet(std::istream& in, const std::string& path) {
  SampleSheet sheet;
  sheet.Path = path;
  const std::vector<std::string> lines = SplitLines(in);
  std::size_t first = 0;
  while (first < lines.size() && IsBlankLine(lines[first])) ++first;
  if (first == lines.size()) {
    throw FileError(FileError::Kind::Layout, path,
                    "the sheet is empty; its first line must be \"sample<TAB>file\" or "
                    "\"sample<TAB>file<TAB>group\"");
  }
  const std::vector<std::string_view> header = TabFields(lines[first]);
  const bool plain = header.size() == 2 && header[0] == "sample" && header[1] == "file";
  const bool grouped =
      header.size() == 3 && header[0] == "sample" && header[1] == "file" && header[2] == "group";
  if (!plain && !grouped) {
    LineError(path, static_cast<int>(first) + 1,
              "the header must be \"sample<TAB>file\" or \"sample<TAB>file<TAB>group\"");
  }
  sheet.HasGroups = grouped;
  const std::size_t columns = header.size();

  std::map<std::string, int, std::less<>> firstLines;
  for (std::size_t i = first + 1; i < lines.size(); ++i) {
    const int lineNumber = static_cast<int>(i) + 1;
    if (IsBlankLine(lines[i])) continue;
    std::vector<std::string_view> fields = TabFields(lines[i]);
    if (grouped && fields.size() == 2) fields.emplace_back();
    if (fields.size() != columns) {
      LineError(path, lineNumber,
                std::to_string(fields.size()) + (fields.size() == 1 ? " field" : " fields") +
                    " where the header has " + std::to_string(columns) +
                    " (fields are separated by tabs)");
    }
    RequireText(fields[0], "sample name", path, lineNumber);
    RequireText(fields[1], "file name", path, lineNumber);
    if (grouped && !fields[2].empty()) RequireText(fields[2], "group", path, lineNumber);
    const auto [known, added] = firstLines.emplace(std::string(fields[0]), lineNumber);
    if (!added) {
      LineError(path, lineNumber,
                "the sample \"" + std::string(fields[0]) + "\" is named again (first on line " +
                    std::to_string(known->second) + ")");
    }
    SheetSample sample;
    sample.LineNumber = lineNumber;
    sample.Name = std::string(fields[0]);
    sample.GivenFile = std::string(fields[1]);
    sample.File = FromSheetFolder(path, fields[1]);
    if (grouped) sample.Group = std::string(fields[2]);
    sheet.Samples.push_back(std::move(sample));
  }
  if (sheet.Samples.empty()) {
    throw FileError(FileError::Kind::Layout, path, "the sheet names no sample");
  }
  return sheet;
}

SampleSheet ReadSampleSheet(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw FileError(FileError::Kind::Open, path, "it is a folder, not a sample sheet");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    throw FileError(FileError::Kind::Open, path,
                    "cannot open it: " + SystemReason("the system refused"));
  }
  SampleSheet sheet = ParseSampleSheet(in, path);
  for (const SheetSample& sample : sheet.Samples) {
    std::error_code error;
    const auto status = std::filesystem::status(sample.File, error);
    if (!std::filesystem::exists(status)) {
      LineError(
          path, sample.LineNumber,
          "the file \"" + sample.GivenFile + "\" of the sample \"" + sample.Name +
              "\" does not exist" +
              (sample.GivenFile == sample.File ? "" : " (looked for as " + sample.File + ")"));
    }
    if (std::filesystem::is_directory(status)) {
      LineError(path, sample.LineNumber,
                "the file \"" + sample.GivenFile + "\" of the sample \"" + sample.Name +
                    "\" is a folder");
    }
  }
  return sheet;
}

}  // namespace kestrin
