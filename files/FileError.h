// The one error type of Kestrin's file operations.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrin {

// Thrown by every file operation that fails: it names the file and the
// cause. what() is one sentence for the user: "<path>: <reason>".
class FileError : public std::runtime_error {
 public:
  enum class Kind {
    Open,       // the file cannot be created or opened
    Write,      // writing or closing failed (a full disk, a size limit)
    EndOfFile,  // a field was read after the last one
    NotText,    // the file holds bytes that no text file holds
    Layout,     // the file or a text does not fit the format
  };

  FileError(Kind kind, std::string path, std::string reason);

  Kind ErrorKind() const { return m_kind; }
  const std::string& Path() const { return m_path; }
  const std::string& Reason() const { return m_reason; }

 private:
  Kind m_kind;
  std::string m_path;
  std::string m_reason;
};

// The system's reason for the last failed operation (errno), or `fallback`
// when the system gave none.
std::string SystemReason(const std::string& fallback);

}  // namespace kestrin
