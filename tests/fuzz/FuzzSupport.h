// Shared by Kestrin's fuzz targets.
#pragma once

#include <unistd.h>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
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

// The input written to a file of this process's own, for the readers that
// take a path.
inline std::string InputFile(const uint8_t* data, size_t size, const char* name) {
  const std::string path = "/tmp/kestrin-fuzz-" + std::to_string(getpid()) + "-" + name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  return path;
}

}  // namespace kestrin::fuzz
