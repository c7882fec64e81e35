#include "files/TextFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <string>

#include "files/FileError.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

class TextFiles : public ::testing::Test {
 protected:
  TempDir m_dir;
};

TEST_F(TextFiles, OutputFileHoldsExactlyTheLinesWithCrLf) {
  const std::string path = m_dir.File("out.txt");
  WriteBytes(path, "old contents that are longer than the new ones\n");
  OutputTextFile file(path);
  file.WriteLine({"Mass", Tab{10}, "A"});
  file.WriteLine({""});
  file.WriteLine({LineItem::Number(1), ",", LineItem::Number(-2.5)});
  file.Close();
  EXPECT_EQ(ReadBytes(path), "Mass     A\r\n\r\n 1 ,-2.5 \r\n");
}

TEST_F(TextFiles, InputFileReadsBytesUntranslated) {
  const std::string path = m_dir.File("in.txt");
  WriteBytes(path, "A, 1 \r\n\"b\r\nc\"\r\n");
  InputTextFile file(path);
  FieldReader reader(file.Stream(), file.Path());
  EXPECT_EQ(reader.ReadText(), "A");
  EXPECT_EQ(reader.ReadValue(), FieldValue::Number(1));
  EXPECT_EQ(reader.ReadText(), "b");
  EXPECT_EQ(reader.ReadText(), "c\"");
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(TextFiles, ReaderErrorsNameTheFile) {
  const std::string path = m_dir.File("in.txt");
  WriteBytes(path, "A\r\n");
  InputTextFile file(path);
  FieldReader reader(file.Stream(), file.Path());
  (void)reader.ReadText();
  try {
    (void)reader.ReadText();
    FAIL() << "read past the end";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::EndOfFile);
    EXPECT_EQ(error.Path(), path);
  }
}

struct OpenCase {
  const char* Name;
  std::string RelativePath;  // inside the test folder; "" for an empty path
  const char* ReasonPart;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const OpenCase& c, std::ostream* out) { *out << c.Name; }
};

class TextFilesOpenFailure : public ::testing::TestWithParam<OpenCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(m_dir.Path() / "folder");
    WriteBytes(m_dir.File("plain"), "x");
  }
  std::string PathOf(const OpenCase& c) const {
    return c.RelativePath.empty() ? std::string() : m_dir.File(c.RelativePath);
  }
  TempDir m_dir;
};

void ExpectOpenError(const FileError& error, const std::string& path, const char* reasonPart) {
  EXPECT_EQ(error.ErrorKind(), FileError::Kind::Open);
  EXPECT_EQ(error.Path(), path);
  EXPECT_NE(error.Reason().find(reasonPart), std::string::npos) << error.what();
  const std::string shownPath = path.empty() ? "(no file name)" : path;
  EXPECT_EQ(std::string(error.what()), shownPath + ": " + error.Reason());
}

TEST_P(TextFilesOpenFailure, OutputFileFailsToOpen) {
  const std::string path = PathOf(GetParam());
  try {
    OutputTextFile file(path);
    FAIL() << "opened " << path;
  } catch (const FileError& error) {
    ExpectOpenError(error, path, GetParam().ReasonPart);
  }
}

TEST_P(TextFilesOpenFailure, InputFileFailsToOpen) {
  const std::string path = PathOf(GetParam());
  try {
    InputTextFile file(path);
    FAIL() << "opened " << path;
  } catch (const FileError& error) {
    ExpectOpenError(error, path, GetParam().ReasonPart);
  }
}

const OpenCase OpenCases[] = {
    {"MissingFolder", "missing/file.txt", "No such file or directory"},
    {"ParentIsAFile", "plain/file.txt", "Not a directory"},
    {"Folder", "folder", "folder"},
    {"EmptyName", "", "file name"},
};

INSTANTIATE_TEST_SUITE_P(Cases, TextFilesOpenFailure, ::testing::ValuesIn(OpenCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(TextFiles, InputFileMissingFails) {
  const std::string path = m_dir.File("absent.txt");
  try {
    InputTextFile file(path);
    FAIL() << "opened " << path;
  } catch (const FileError& error) {
    ExpectOpenError(error, path, "No such file or directory");
  }
}

// A device that takes no data: the failure must come out at the latest
// when the file is closed, never pass for a complete file.
TEST(TextFilesFullDisk, WriteFailureIsReported) {
  const std::string full = "/dev/full";
  if (!std::filesystem::exists(full)) GTEST_SKIP() << "this system has no " << full;
  try {
    OutputTextFile file(full);
    for (int i = 0; i < 10000; ++i) file.WriteLine({"a line of the report"});
    file.Close();
    FAIL() << "writing to a full device succeeded";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Write);
    EXPECT_EQ(error.Path(), full);
    EXPECT_NE(error.Reason().find("No space left on device"), std::string::npos) << error.what();
  }
}

}  // namespace
}  // namespace kestrin
