/*
 * Checks reads and seeks on a FileWindowStream against the same bytes held in memory. The fixture
 * writes its text to a temporary file, and its tests each open a stream of their own on it, so no
 * read position carries over between tests. The last test needs no fixture, since its file must
 * not exist.
 */
#include "spectra/FileWindowBuffer.h"

#include <gtest/gtest.h>

#include <ios>
#include <iterator>
#include <string>
#include <vector>

#include "support/TempDir.h"

namespace kestrin {
namespace {

// 1000 bytes of letters in a pattern that repeats every 26, written to a
// file read through a window of 16 bytes, so that nearly every step below
// leaves the window or crosses its end.
class FileWindowStreamTest : public ::testing::Test {
 protected:
  static constexpr std::size_t Window = 16;

  FileWindowStreamTest() {
    // 7 and 26 share no factor, so 26 bytes in a row are all different letters, and a read from a
    // slightly wrong place cannot match by chance.
    for (int i = 0; i < 1000; ++i) m_content.push_back(static_cast<char>('a' + i * 7 % 26));
    testing::WriteBytes(Path(), m_content);
  }
  std::string Path() const { return m_folder.File("letters.txt"); }
  std::string Bytes(std::size_t from, std::size_t count) const {
    return m_content.substr(from, count);
  }

  testing::TempDir m_folder;
  std::string m_content;
};

TEST_F(FileWindowStreamTest, ReadsTheWholeFileInOrder) {
  FileWindowStream stream(Path(), Window);
  ASSERT_TRUE(stream);
  const std::string read{std::istreambuf_iterator<char>(stream), {}};
  EXPECT_EQ(read, m_content);
}

struct Step {
  const char* What;
  std::ios::seekdir From;
  std::streamoff Offset;
  std::size_t Count;     // characters asked for
  std::size_t Expected;  // the place of the bytes expected, Count of them or up to the end
};

TEST_F(FileWindowStreamTest, SeeksAnywhereAndReadsFromThere) {
  // The order matters, as offsets from the current place count from the end of the read before.
  // The first step ends at 10, so 3 forward is 13, and 5 characters from there run to 17, past a
  // window of bytes 0 to 15. Later, 500 + 20 - 30 gives 490.
  const std::vector<Step> steps = {
      {"from the start", std::ios::beg, 0, 10, 0},
      {"forward within the window, reading past its end", std::ios::cur, 3, 5, 13},
      {"far forward", std::ios::beg, 500, 20, 500},
      {"back before the window", std::ios::cur, -30, 4, 490},
      {"to the window's own start", std::ios::beg, 490, 2, 490},
      {"back by what was just read", std::ios::cur, -2, 3, 490},
      {"from the end", std::ios::end, -7, 7, 993},
  };
  FileWindowStream stream(Path(), Window);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.What);
    stream.seekg(step.Offset, step.From);
    ASSERT_EQ(static_cast<std::size_t>(stream.tellg()), step.Expected);
    std::string read(step.Count, '\0');
    stream.read(read.data(), static_cast<std::streamsize>(step.Count));
    ASSERT_TRUE(stream);
    EXPECT_EQ(read, Bytes(step.Expected, step.Count));
    EXPECT_EQ(static_cast<std::size_t>(stream.tellg()), step.Expected + step.Count);
  }
}

TEST_F(FileWindowStreamTest, ReadingPastTheEndGivesWhatIsLeftThenTheEnd) {
  FileWindowStream stream(Path(), Window);
  stream.seekg(995);
  std::string read(10, '\0');
  stream.read(read.data(), 10);
  EXPECT_TRUE(stream.eof());
  ASSERT_EQ(stream.gcount(), 5);
  EXPECT_EQ(read.substr(0, 5), Bytes(995, 5));

  // The short read set the fail bit as well as the end bit; while it stands, seekg does nothing
  // and tellg gives -1.
  stream.clear();
  stream.seekg(0, std::ios::end);
  EXPECT_EQ(stream.tellg(), std::streampos(1000));
  EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
}

TEST_F(FileWindowStreamTest, ASeekBeforeTheStartFailsAndTheStreamSaysSo) {
  FileWindowStream stream(Path(), Window);
  stream.seekg(-1, std::ios::beg);
  EXPECT_TRUE(stream.fail());
}

TEST(FileWindowStream, FailsForAFileThatCannotBeOpened) {
  const testing::TempDir folder;
  const FileWindowStream stream(folder.File("absent.mzML"), 16);
  EXPECT_TRUE(stream.fail());
}

}  // namespace
}  // namespace kestrin
