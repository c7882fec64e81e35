// Any bytes through the field reader, read with a mix of ReadText and
// ReadValue until AtEnd: every read moves forward, the loop ends, and a read
// at the end fails as an end-of-file failure and nothing else.
#include <sstream>

#include "files/FieldReader.h"
#include "files/FileError.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t pattern = data[0];
  std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
  FieldReader reader(in, "input");
  size_t reads = 0;
  try {
    while (!reader.AtEnd()) {
      fuzz::Check(++reads <= size, "a read did not move forward");
      if ((pattern >> (reads % 8)) & 1) {
        reader.ReadValue();
      } else {
        reader.ReadText();
      }
    }
  } catch (const FileError& error) {
    fuzz::Check(error.ErrorKind() == FileError::Kind::NotText,
                "a read before the end failed other than as not-text");
    return 0;
  }
  try {
    reader.ReadText();
    fuzz::Fail("a read at the end returned a field");
  } catch (const FileError& error) {
    fuzz::Check(error.ErrorKind() == FileError::Kind::EndOfFile,
                "a read at the end failed other than as end-of-file");
  }
  fuzz::Check(reader.AtEnd(), "the reader left the end");
  return 0;
}
