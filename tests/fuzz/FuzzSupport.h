// Shared by Kestrin's fuzz targets.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

namespace kestrin::fuzz {

// A property of the code under test failed: print it and crash, so that
// libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "fuzz property failed: %s\n", what);
  std::abort();
}

inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

// The input as a stream of bytes, for the readers.
inline std::istringstream InputStream(const uint8_t* data, size_t size) {
  return std::istringstream(std::string(reinterpret_cast<const char*>(data), size),
                            std::ios::binary);
}

// A path of this process's own in the temporary folder, for what must be a
// file; the target removes the file after each input.
inline std::string ScratchPath(const char* name) {
  return (std::filesystem::temp_directory_path() /
          ("kestrin-fuzz-" + std::to_string(getpid()) + "-" + name))
      .string();
}

}  // namespace kestrin::fuzz
