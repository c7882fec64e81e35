#include "files/ReplacingFile.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "files/FileError.h"

namespace kestrin {
namespace {

// A short name of its own in the folder of `path`: a name made by adding to
// the file's own name could exceed the longest name the folder allows.
std::string TemporaryPathFor(const std::string& path) {
  std::random_device device;
  const unsigned suffix = std::uniform_int_distribution<unsigned>(0, 0xFFFFFF)(device);
  char name[32];
  std::snprintf(name, sizeof name, "kestrin-saving-%06x.tmp", suffix);
  return (std::filesystem::path(path).parent_path() / name).string();
}

// The rename that replaces the file would pass over the file's own write
// protection, so an existing file must be writable in place, as it would be
// if it were rewritten directly. Opening it for appending changes nothing.
void RequireWritableTarget(const std::string& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return;
  errno = 0;
  const std::ofstream probe(path, std::ios::out | std::ios::app | std::ios::binary);
  if (!probe.is_open()) {
    throw FileError(FileError::Kind::Open, path,
                    "cannot write it: " + SystemReason("the system refused"));
  }
}

// A device or a pipe (/dev/null, /dev/stdout) is written as it stands:
// renaming a file over it would put the file in its place, and for root
// even replace a device of the whole system.
bool IsDeviceOrPipe(const std::string& path) {
  std::error_code ignored;
  const auto status = std::filesystem::status(path, ignored);
  return std::filesystem::exists(status) && !std::filesystem::is_regular_file(status) &&
         !std::filesystem::is_directory(status);
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path) : m_path(std::move(path)) {
  if (m_path.empty()) throw FileError(FileError::Kind::Open, m_path, "a file name is needed");
  std::error_code ignored;
  if (std::filesystem::is_directory(m_path, ignored)) {
    throw FileError(FileError::Kind::Open, m_path, "it is a folder, not a file");
  }
  if (IsDeviceOrPipe(m_path)) {
    m_file = std::make_unique<OutputTextFile>(m_path);
    return;
  }
  RequireWritableTarget(m_path);
  m_temporary = TemporaryPathFor(m_path);
  AsTarget([&] { m_file = std::make_unique<OutputTextFile>(m_temporary); });
}

ReplacingFile::~ReplacingFile() {
  if (m_committed || m_temporary.empty()) return;
  m_file.reset();
  std::error_code ignored;
  std::filesystem::remove(m_temporary, ignored);
}

template <typename Operation>
void ReplacingFile::AsTarget(Operation operation) {
  try {
    operation();
  } catch (const FileError& error) {
    // The user chose `path`; the temporary name would only confuse.
    throw FileError(error.ErrorKind(), m_path, error.Reason());
  }
}

void ReplacingFile::WriteLine(std::initializer_list<LineItem> items) {
  AsTarget([&] { m_file->WriteLine(items); });
}

void ReplacingFile::Write(std::string_view bytes) {
  m_file->Stream().write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void ReplacingFile::Commit() {
  AsTarget([&] { m_file->Close(); });
  if (m_temporary.empty()) {
    m_committed = true;
    return;
  }
  std::error_code renameError;
  std::filesystem::rename(m_temporary, m_path, renameError);
  if (renameError) {
    throw FileError(FileError::Kind::Write, m_path, "cannot replace it: " + renameError.message());
  }
  m_committed = true;
}

}  // namespace kestrin
