#include "files/ReplacingFile.h"

#include <cstdio>
#include <filesystem>
#include <random>
#include <system_error>

#include "files/FileError.h"

namespace kestrin {
namespace {

std::string TemporaryPathFor(const std::string& path) {
  std::random_device device;
  const unsigned suffix = std::uniform_int_distribution<unsigned>(0, 0xFFFFFF)(device);
  char hex[8];
  std::snprintf(hex, sizeof hex, "%06x", suffix);
  return path + ".saving-" + hex;
}

}  // namespace

ReplacingFile::ReplacingFile(std::string path)
    : m_path(std::move(path)), m_temporary(TemporaryPathFor(m_path)) {
  if (m_path.empty()) throw FileError(FileError::Kind::Open, m_path, "a file name is needed");
  std::error_code ignored;
  if (std::filesystem::is_directory(m_path, ignored)) {
    throw FileError(FileError::Kind::Open, m_path, "it is a folder, not a file");
  }
  AsTarget([&] { m_file = std::make_unique<OutputTextFile>(m_temporary); });
}

ReplacingFile::~ReplacingFile() {
  if (m_committed) return;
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

void ReplacingFile::Commit() {
  AsTarget([&] { m_file->Close(); });
  std::error_code renameError;
  std::filesystem::rename(m_temporary, m_path, renameError);
  if (renameError) {
    throw FileError(FileError::Kind::Write, m_path, "cannot replace it: " + renameError.message());
  }
  m_committed = true;
}

}  // namespace kestrin
