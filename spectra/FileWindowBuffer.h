// A file read through a window of fixed size, for ProteoWizard's parsers.
#pragma once

#include <cstddef>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <vector>

namespace kestrin {

// Reads a file through one window of `windowBytes`, so that reading a file
// of any size holds that much and no more. ProteoWizard's own file stream
// widens its read-ahead as it sees a sequential read, to three buffers of
// 32 MB: a run's peak memory followed the size of its file.
//
// A seek to a place within the window moves within it; a seek elsewhere
// reads the window from there when it is next read. A spectra file is read
// by seeking to each spectrum in turn, most of them just after the last.
class FileWindowBuffer : public std::streambuf {
 public:
  explicit FileWindowBuffer(std::size_t windowBytes);

  // Opens `path` for reading, binary; false when it cannot be opened.
  bool Open(const std::string& path);

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  // The place in the file of the next character read.
  off_type Position() const { return m_windowStart + (gptr() - eback()); }

  std::filebuf m_file;
  std::vector<char> m_window;
  off_type m_windowStart = 0;  // the place in the file of the window's first character
};

// An input stream of a file through a FileWindowBuffer; failed when the
// file cannot be opened.
class FileWindowStream : public std::istream {
 public:
  FileWindowStream(const std::string& path, std::size_t windowBytes);

 private:
  FileWindowBuffer m_buffer;
};

}  // namespace kestrin
