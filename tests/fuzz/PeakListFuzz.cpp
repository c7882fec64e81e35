// Any bytes as a peak list: it reads or fails as a layout error naming the
// list. What it reads is not empty, every m/z is finite, line numbers
// strictly increase within the lines there are, and each peak written again
// as "m/z "label"" reads back as the same m/z and label.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "files/FileError.h"
#include "files/PeakList.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

// One more than the line breaks: a CR LF pair counts once.
int LineCount(const uint8_t* data, size_t size) {
  int lines = 1;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n' || (data[i] == '\r' && (i + 1 == size || data[i + 1] != '\n'))) ++lines;
  }
  return lines;
}

std::string Written(const std::vector<ListedPeak>& peaks) {
  std::string text;
  for (const ListedPeak& peak : peaks) {
    char mz[32];
    text.append(mz, std::to_chars(mz, mz + sizeof mz, peak.Mz).ptr);
    text += " \"";
    for (const char c : peak.Label) {
      text += c;
      if (c == '"') text += '"';
    }
    text += "\"\r\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name = "peaks.txt";
  std::vector<ListedPeak> peaks;
  try {
    std::istringstream in = fuzz::InputStream(data, size);
    peaks = ParsePeakList(in, name);
  } catch (const FileError& error) {
    fuzz::Check(error.ErrorKind() == FileError::Kind::Layout, "a list failed other than as layout");
    fuzz::Check(error.Path() == name, "the error names another file");
    return 0;
  }
  fuzz::Check(!peaks.empty(), "a list read as no peak");
  const int lines = LineCount(data, size);
  int previous = 0;
  for (const ListedPeak& peak : peaks) {
    fuzz::Check(std::isfinite(peak.Mz), "an m/z is not finite");
    fuzz::Check(peak.LineNumber > previous, "line numbers do not increase");
    fuzz::Check(peak.LineNumber <= lines, "a line number beyond the last line");
    fuzz::Check(peak.Label.find_first_of("\r\n") == std::string::npos, "a label holds a line end");
    previous = peak.LineNumber;
  }

  std::istringstream again(Written(peaks), std::ios::binary);
  const std::vector<ListedPeak> reread = ParsePeakList(again, name);
  fuzz::Check(reread.size() == peaks.size(), "written again, the list has another length");
  for (size_t i = 0; i < peaks.size(); ++i) {
    fuzz::Check(reread[i].Mz == peaks[i].Mz, "written again, an m/z changed");
    fuzz::Check(reread[i].Label == peaks[i].Label, "written again, a label changed");
    fuzz::Check(reread[i].LineNumber == static_cast<int>(i) + 1, "written again, a line moved");
  }
  return 0;
}
