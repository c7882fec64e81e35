// Opening, writing and closing the files behind a LineWriter or FieldReader.
#pragma once

#include <fstream>
#include <initializer_list>
#include <istream>
#include <string>
#include <vector>

#include "files/FieldReader.h"
#include "files/LineWriter.h"

namespace kestrin {

// A file written line by line, in binary mode so that nothing but the
// writer decides its bytes. Every operation throws FileError naming the
// path; a failed write is seen at the line it happened in, or at Close.
class OutputTextFile {
 public:
  // Creates the file, or empties an existing one (Kind::Open on failure).
  explicit OutputTextFile(std::string path);
  // Closes the file if Close() was not called, ignoring any failure: the
  // caller that wants to know calls Close().
  ~OutputTextFile() = default;

  OutputTextFile(const OutputTextFile&) = delete;
  OutputTextFile& operator=(const OutputTextFile&) = delete;

  void WriteLine(std::initializer_list<LineItem> items);
  void WriteLine(const std::vector<LineItem>& items);
  // The file's stream, for writers of their own; a failed write through it
  // is seen at the next WriteLine or at Close.
  std::ostream& Stream() { return m_stream; }
  // Writes out what is still held and closes (Kind::Write on failure).
  void Close();

  const std::string& Path() const { return m_path; }

 private:
  void CheckWritten();

  std::string m_path;
  std::ofstream m_stream;
  LineWriter m_writer;
};

// Form files and group-mass tables are a few hundred bytes; a file beyond
// this size is none of them, and reading it whole could exhaust memory.
inline constexpr long long MaxInputTextBytes = 1 << 20;

// A form or table file opened for reading, in binary mode. Opening throws
// FileError (Kind::Open) when the file does not exist, is a folder or cannot
// be read, and Kind::Layout when it is larger than MaxInputTextBytes.
class InputTextFile {
 public:
  explicit InputTextFile(std::string path);

  InputTextFile(const InputTextFile&) = delete;
  InputTextFile& operator=(const InputTextFile&) = delete;

  std::istream& Stream() { return m_stream; }
  const std::string& Path() const { return m_path; }

 private:
  std::string m_path;
  std::ifstream m_stream;
};

// The lines of a text, each without its end: CR LF, LF or CR alone. A last
// line without an end counts when it is not empty.
std::vector<std::string> SplitLines(std::istream& in);

}  // namespace kestrin
