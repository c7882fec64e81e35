// Any bytes as a sample sheet: it reads or fails as a layout error naming
// the sheet. What it reads holds a sample, its names are distinct and
// free of tabs and line ends, its line numbers increase, each file is the
// given one from the sheet's folder, and the sheet written again reads
// back as the same samples.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "files/FileError.h"
#include "files/SampleSheet.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

bool Clean(const std::string& text) { return text.find_first_of("\t\r\n") == std::string::npos; }

std::string Written(const SampleSheet& sheet) {
  std::string text = sheet.HasGroups ? "sample\tfile\tgroup\r\n" : "sample\tfile\r\n";
  for (const SheetSample& sample : sheet.Samples) {
    text += sample.Name + '\t' + sample.GivenFile;
    if (sheet.HasGroups) text += '\t' + sample.Group;
    text += "\r\n";
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = "study/samples.tsv";
  SampleSheet sheet;
  try {
    std::istringstream in = fuzz::InputStream(data, size);
    sheet = ParseSampleSheet(in, path);
  } catch (const FileError& error) {
    fuzz::Check(error.ErrorKind() == FileError::Kind::Layout,
                "a sheet failed other than as layout");
    fuzz::Check(error.Path() == path, "the error names another file");
    return 0;
  }
  fuzz::Check(!sheet.Samples.empty(), "a sheet read as no sample");
  std::set<std::string> names;
  int previous = 0;
  for (const SheetSample& sample : sheet.Samples) {
    fuzz::Check(!sample.Name.empty() && !sample.GivenFile.empty(), "an empty name or file");
    fuzz::Check(Clean(sample.Name) && Clean(sample.GivenFile) && Clean(sample.Group),
                "a field holds a tab or a line end");
    fuzz::Check(names.insert(sample.Name).second, "a sample name read twice");
    fuzz::Check(sample.LineNumber > previous, "line numbers do not increase");
    fuzz::Check(sheet.HasGroups || sample.Group.empty(), "a group without a group column");
    const std::filesystem::path given(sample.GivenFile);
    const std::string expected =
        given.is_absolute() ? given.string() : (std::filesystem::path("study") / given).string();
    fuzz::Check(sample.File == expected, "a file not taken from the sheet's folder");
    previous = sample.LineNumber;
  }

  std::istringstream again(Written(sheet), std::ios::binary);
  const SampleSheet reread = ParseSampleSheet(again, path);
  fuzz::Check(reread.HasGroups == sheet.HasGroups, "written again, the group column changed");
  fuzz::Check(reread.Samples.size() == sheet.Samples.size(), "written again, another length");
  for (size_t i = 0; i < sheet.Samples.size(); ++i) {
    fuzz::Check(reread.Samples[i].Name == sheet.Samples[i].Name, "written again, a name changed");
    fuzz::Check(reread.Samples[i].File == sheet.Samples[i].File, "written again, a file changed");
    fuzz::Check(reread.Samples[i].Group == sheet.Samples[i].Group,
                "written again, a group changed");
  }
  return 0;
}
