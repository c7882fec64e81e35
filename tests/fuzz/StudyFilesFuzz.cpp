// Any bytes as each of the files a study's steps hand each other (a run's
// features, the alignment, a run's fills): each reads or fails as a layout
// error naming the file, and what it reads, written again, reads back the
// same, with the same bytes.
#include <sstream>
#include <string>

#include "files/FileError.h"
#include "study/StudyFiles.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

template <typename Read, typename Write>
void Check(const uint8_t* data, size_t size, Read read, Write write) {
  const std::string path = "work/step";
  std::istringstream in = fuzz::InputStream(data, size);
  try {
    const auto values = read(in, path);
    std::stringstream again(std::ios::in | std::ios::out | std::ios::binary);
    write(again, values);
    const std::string bytes = again.str();
    const auto reread = read(again, path);
    fuzz::Check(reread == values, "written again, the values changed");
    std::stringstream third(std::ios::in | std::ios::out | std::ios::binary);
    write(third, reread);
    fuzz::Check(third.str() == bytes, "written a second time, the bytes changed");
  } catch (const FileError& error) {
    fuzz::Check(error.ErrorKind() == FileError::Kind::Layout, "a file failed other than as layout");
    fuzz::Check(error.Path() == path, "the error names another file");
  }
}

struct NamedRunWriter {
  void operator()(std::ostream& out, const NamedStudyRun& named) const {
    WriteStudyRun(out, named.Sample, named.Run);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(data, size, ReadStudyRun, NamedRunWriter{});
  Check(data, size, ReadStudyAlignment, WriteStudyAlignment);
  Check(data, size, ReadStudyFills, WriteStudyFills);
  return 0;
}
