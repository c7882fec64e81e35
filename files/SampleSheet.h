// Sample sheets: the runs of a study, one a line.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <vector>

namespace kestrin {

struct SheetSample {
  int LineNumber = 0;  // 1-based, in the sheet
  std::string Name;
  // The run's file as the sheet gives it, and as it is opened: relative
  // paths taken from the sheet's own folder.
  std::string GivenFile;
  std::string File;
  std::string Group;  // empty without a group column, or when the line leaves it empty
};

struct SampleSheet {
  std::string Path;
  bool HasGroups = false;            // the header names a group column
  std::vector<SheetSample> Samples;  // in the sheet's order
};

// Reads a sheet: tab-separated, its first line the header
// "sample<TAB>file" or "sample<TAB>file<TAB>group", then one sample a
// line with as many fields (a missing last group field is an empty one).
// Line ends CR LF, LF or CR; blank lines are skipped. Names and files must
// not be empty, and no sample name may come twice. `path` names the sheet
// in errors and gives the folder relative file names are taken from.
// Throws FileError (Kind::Layout) naming the sheet, and the line and the
// cause for a line that cannot be read, or when it holds no sample. The
// files are not looked at.
SampleSheet ParseSampleSheet(std::istream& in, const std::string& path);

// Reads the sheet at `path` (FileError, Kind::Open, when it cannot be
// opened) and checks that every run's file exists (Kind::Layout, naming
// the sheet, the line and the file).
SampleSheet ReadSampleSheet(const std::string& path);

}  // namespace kestrin
