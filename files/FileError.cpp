#include "files/FileError.h"

#include <cerrno>
#include <cstring>

namespace kestrin {

FileError::FileError(Kind kind, std::string path, std::string reason)
    : std::runtime_error((path.empty() ? std::string("(no file name)") : path) + ": " + reason),
      m_kind(kind),
      m_path(std::move(path)),
      m_reason(std::move(reason)) {}

std::string SystemReason(const std::string& fallback) {
  const int error = errno;
  if (error == 0) return fallback;
  return std::strerror(error);
}

}  // namespace kestrin
