#include "spectra/FileWindowBuffer.h"

namespace kestrin {

FileWindowBuffer::FileWindowBuffer(std::size_t windowBytes) : m_window(windowBytes) {
  setg(m_window.data(), m_window.data(), m_window.data());
}

bool FileWindowBuffer::Open(const std::string& path) {
  // Unbuffered: the window is the one buffer, filled by reads of its size.
  m_file.pubsetbuf(nullptr, 0);
  return m_file.open(path, std::ios::in | std::ios::binary) != nullptr;
}

FileWindowBuffer::int_type FileWindowBuffer::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  const off_type next = Position();
  if (m_file.pubseekpos(next, std::ios::in) == pos_type(off_type(-1))) return traits_type::eof();
  const std::streamsize read =
      m_file.sgetn(m_window.data(), static_cast<std::streamsize>(m_window.size()));
  m_windowStart = next;
  setg(m_window.data(), m_window.data(), m_window.data() + (read > 0 ? read : 0));
  return read > 0 ? traits_type::to_int_type(*gptr()) : traits_type::eof();
}

FileWindowBuffer::pos_type FileWindowBuffer::seekoff(off_type offset,
                                                     std::ios_base::seekdir direction,
                                                     std::ios_base::openmode which) {
  const pos_type failed(off_type(-1));
  if (!(which & std::ios::in) || !m_file.is_open()) return failed;
  off_type target = offset;
  if (direction == std::ios::cur) {
    target += Position();
  } else if (direction == std::ios::end) {
    const pos_type end = m_file.pubseekoff(0, std::ios::end, std::ios::in);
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

FileWindowStream::FileWindowStream(const std::string& path, std::size_t windowBytes)
    : std::istream(nullptr), m_buffer(windowBytes) {
  rdbuf(&m_buffer);
  if (!m_buffer.Open(path)) setstate(std::ios::failbit);
}

}  // namespace kestrin
