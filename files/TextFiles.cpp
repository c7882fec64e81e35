#include "files/TextFiles.h"

#include <cerrno>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "files/FileError.h"

namespace kestrin {
namespace {

void RejectFolder(const std::string& path) {
  std::error_code ignored;
  if (std::filesystem::is_directory(path, ignored)) {
    throw FileError(FileError::Kind::Open, path, "it is a folder, not a file");
  }
}

}  // namespace

OutputTextFile::OutputTextFile(std::string path) : m_path(std::move(path)), m_writer(m_stream) {
  if (m_path.empty()) throw FileError(FileError::Kind::Open, m_path, "a file name is needed");
  RejectFolder(m_path);
  errno = 0;
  m_stream.open(m_path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!m_stream.is_open()) {
    throw FileError(FileError::Kind::Open, m_path,
                    "cannot create it: " + SystemReason("the system refused"));
  }
}

void OutputTextFile::WriteLine(std::initializer_list<LineItem> items) {
  errno = 0;
  m_writer.WriteLine(items);
  CheckWritten();
}

void OutputTextFile::WriteLine(const std::vector<LineItem>& items) {
  errno = 0;
  m_writer.WriteLine(items);
  CheckWritten();
}

void OutputTextFile::CheckWritten() {
  if (!m_stream) {
    throw FileError(FileError::Kind::Write, m_path,
                    "cannot write it: " + SystemReason("the system refused"));
  }
}

void OutputTextFile::Close() {
  // A write through Stream() that failed already, with the reason it failed.
  CheckWritten();
  errno = 0;
  m_stream.close();
  CheckWritten();
}

InputTextFile::InputTextFile(std::string path) : m_path(std::move(path)) {
  if (m_path.empty()) throw FileError(FileError::Kind::Open, m_path, "a file name is needed");
  RejectFolder(m_path);
  errno = 0;
  m_stream.open(m_path, std::ios::in | std::ios::binary);
  if (!m_stream.is_open()) {
    throw FileError(FileError::Kind::Open, m_path,
                    "cannot open it: " + SystemReason("the system refused"));
  }
  std::error_code ignored;
  const auto size = std::filesystem::file_size(m_path, ignored);
  if (!ignored && size > static_cast<std::uintmax_t>(MaxInputTextBytes)) {
    throw FileError(FileError::Kind::Layout, m_path,
                    "it is too large for a form or table file (" + std::to_string(size) +
                        " bytes, at most " + std::to_string(MaxInputTextBytes) + ")");
  }
}

std::vector<std::string> SplitLines(std::istream& in) {
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace kestrin
