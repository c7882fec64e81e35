#include "spectra/FileWindowBuffer.h"

#include <fstream>
#include <utility>

namespace kestrin {

FileWindowBuffer::FileWindowBuffer(std::size_t windowBytes, WindowEditor* editor)
    : m_editor(editor), m_window(windowBytes) {
  setg(m_window.data(), m_window.data(), m_window.data());
}

bool FileWindowBuffer::Open(const std::string& path) {
  auto file = std::make_unique<std::ifstream>();
  // Unbuffered: the window is the one buffer, filled by reads of its size.
  file->rdbuf()->pubsetbuf(nullptr, 0);
  file->open(path, std::ios::in | std::ios::binary);
  if (!file->is_open()) return false;
  m_source = std::move(file);
  return true;
}

void FileWindowBuffer::Open(std::unique_ptr<std::istream> source) { m_source = std::move(source); }

FileWindowBuffer::int_type FileWindowBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (!m_source) return traits_type::eof();
  std::streambuf& source = *m_source->rdbuf();
  const off_type next = Position();
  if (source.pubseekpos(next, std::ios::in) == pos_type(off_type(-1))) return traits_type::eof();
  const std::streamsize read =
      source.sgetn(m_window.data(), static_cast<std::streamsize>(m_window.size()));
  auto held = static_cast<std::size_t>(read > 0 ? read : 0);
  // A read shorter than the window has met the stream's end.
  if (m_editor != nullptr && held > 0) {
    held = m_editor->Edit(m_window.data(), held, next, held < m_window.size());
  }
  m_windowStart = next;
  setg(m_window.data(), m_window.data(), m_window.data() + held);
  return held > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

FileWindowBuffer::pos_type FileWindowBuffer::seekoff(off_type offset,
                                                     std::ios_base::seekdir direction,
                                                     std::ios_base::openmode which) {
  const pos_type failed(off_type(-1));
  if (!(which & std::ios::in) || !m_source) return failed;
  off_type target = offset;
  if (direction == std::ios::cur) {
    target += Position();
  } else if (direction == std::ios::end) {
    const pos_type end = m_source->rdbuf()->pubseekoff(0, std::ios::end, std::ios::in);
    if (end == failed) return failed;
    target += off_type(end);
  }
  if (target < 0) return failed;
  const off_type held = egptr() - eback();
  if (target >= m_windowStart && target <= m_windowStart + held) {
    setg(eback(), eback() + (target - m_windowStart), egptr());
  } else {
    // Read from there when next read.
    m_windowStart = target;
    setg(m_window.data(), m_window.data(), m_window.data());
  }
  return pos_type(target);
}

FileWindowBuffer::pos_type FileWindowBuffer::seekpos(pos_type position,
                                                     std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios::beg, which);
}

FileWindowStream::FileWindowStream(const std::string& path, std::size_t windowBytes,
                                   WindowEditor* editor)
    : std::istream(nullptr), m_buffer(windowBytes, editor) {
  rdbuf(&m_buffer);
  if (!m_buffer.Open(path)) setstate(std::ios::failbit);
}

FileWindowStream::FileWindowStream(std::unique_ptr<std::istream> source, std::size_t windowBytes,
                                   WindowEditor* editor)
    : std::istream(nullptr), m_buffer(windowBytes, editor) {
  rdbuf(&m_buffer);
  m_buffer.Open(std::move(source));
}

}  // namespace kestrin
