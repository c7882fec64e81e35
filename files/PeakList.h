// Peak lists: the m/z values kestrin-report searches one after another.
#pragma once

#include <istream>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

// One line of a peak list: more than a peak, its place and its label.
struct ListedPeak {
  int LineNumber;                                  // 1-based line of the peak list
  double Mz;                                       // the peak's m/z
  std::string Label;                               // empty when the line has none
  std::optional<double> Intensity = std::nullopt;  // when the line gives one
};

// Reads a peak list: one peak a line, its m/z first, then optionally an
// intensity and a label, separated by blanks, tabs or commas. Blank lines
// and lines starting with '#' are skipped, and so is the first other line
// when its first field is not a number (a spreadsheet's header). The
// intensity is recognised as a number in second place; the label is the rest of the line, without
// the double quotes around it. Throws FileError naming the file, and the line and reason for a line
// that cannot be read, or when the list holds no peak.
std::vector<ListedPeak> ReadPeakList(const std::string& path);
std::vector<ListedPeak> ParsePeakList(std::istream& in, const std::string& sourceName);

}  // namespace kestrin
