// A file that replaces its target only once it is completely written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "files/TextFiles.h"

namespace kestrin {

// Writes to a temporary file beside `path` and renames it over `path` on
// Commit, so that a failure part-way leaves an existing file as it was and
// no partial file behind. A `path` that is a device or a pipe (/dev/null,
// /dev/stdout) is written directly instead, and stays what it is. Errors
// are FileError naming `path`.
class ReplacingFile {
 public:
  // Creates the temporary file (Kind::Open when the folder cannot take it).
  explicit ReplacingFile(std::string path);
  // Removes the temporary file unless Commit succeeded.
  ~ReplacingFile();

  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;

  // Writes a line; a failure names `path`, not the temporary name.
  void WriteLine(std::initializer_list<LineItem> items);
  // Writes the bytes as they are, for a writer that makes its own line
  // ends; a failure shows at the next WriteLine or at Commit.
  void Write(std::string_view bytes);
  // Closes the temporary file and renames it over `path`.
  void Commit();

 private:
  template <typename Operation>
  void AsTarget(Operation operation);

  std::string m_path;
  std::string m_temporary;  // empty when `path` is written directly
  std::unique_ptr<OutputTextFile> m_file;
  bool m_committed = false;
};

}  // namespace kestrin
