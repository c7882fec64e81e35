// A file read through a window of fixed size, for ProteoWizard's parsers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <streambuf>
#include <string>
#include <vector>

namespace kestrin {

// Edits each window of a FileWindowBuffer as it is filled, before any of it
// is read.
class WindowEditor {
 public:
  virtual ~WindowEditor() = default;

  // `window` holds `size` bytes of the stream from the place `start`, the
  // stream's last bytes when `last`. Edits them in place, moving none, and
  // returns how many of them may be read, from 1 to `size` when `size` is
  // not 0: the bytes after those are given again at the start of the next
  // window, for an editor that needs to see them whole.
  virtual std::size_t Edit(char* window, std::size_t size, std::int64_t start, bool last) = 0;
};

// Reads a stream through one window of `windowBytes`, so that reading a
// file of any size holds that much and no more. ProteoWizard's own file
// stream widens its read-ahead as it sees a sequential read, to three
// buffers of 32 MB: a run's peak memory followed the size of its file.
//
// A seek to a place within the window moves within it; a seek elsewhere
// reads the window from there when it is next read. A spectra file is read
// by seeking to each spectrum in turn, most of them just after the last.
class FileWindowBuffer : public std::streambuf {
 public:
  // `editor`, when given, edits every window; it must outlive the buffer.
  explicit FileWindowBuffer(std::size_t windowBytes, WindowEditor* editor = nullptr);

  // Opens `path` for reading, binary; false when it cannot be opened.
  bool Open(const std::string& path);
  // Reads `source`, a stream that can seek (an unpacking one, say), from
  // its start.
  void Open(std::unique_ptr<std::istream> source);

 protected:
  int_type underflow() override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction,
                   std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  // The place in the stream of the next character read.
  off_type Position() const { return m_windowStart + (gptr() - eback()); }

  std::unique_ptr<std::istream> m_source;
  WindowEditor* m_editor;
  std::vector<char> m_window;
  off_type m_windowStart = 0;  // the place in the stream of the window's first character
};

// An input stream through a FileWindowBuffer: of a file, failed when the
// file cannot be opened, or of another stream.
class FileWindowStream : public std::istream {
 public:
  FileWindowStream(const std::string& path, std::size_t windowBytes,
                   WindowEditor* editor = nullptr);
  FileWindowStream(std::unique_ptr<std::istream> source, std::size_t windowBytes,
                   WindowEditor* editor = nullptr);

 private:
  FileWindowBuffer m_buffer;
};

}  // namespace kestrin
