#include "files/SampleSheet.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "files/FileError.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::TempDir;
using testing::WriteBytes;

SampleSheet Parse(const std::string& text, const std::string& path = "study/samples.tsv") {
  std::istringstream in(text, std::ios::binary);
  return ParseSampleSheet(in, path);
}

TEST(SampleSheet, ReadsSamplesInOrderWithFilesFromTheSheetsFolder) {
  const SampleSheet sheet = Parse(
      "sample\tfile\tgroup\r\n"
      "serum 1\truns/s1.mzML\tcontrol\r\n"
      "\r\n"
      "serum 2\t/data/s2.mzML\tcase\r\n"
      "serum 3\ts3.mzML\n"
      "serum 4\ts4.mzML\t\r");
  EXPECT_TRUE(sheet.HasGroups);
  ASSERT_EQ(sheet.Samples.size(), 4u);
  const std::string expected[4][5] = {
      {"2", "serum 1", "runs/s1.mzML", "study/runs/s1.mzML", "control"},
      {"4", "serum 2", "/data/s2.mzML", "/data/s2.mzML", "case"},
      {"5", "serum 3", "s3.mzML", "study/s3.mzML", ""},
      {"6", "serum 4", "s4.mzML", "study/s4.mzML", ""},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    const SheetSample& sample = sheet.Samples[i];
    EXPECT_EQ(std::to_string(sample.LineNumber), expected[i][0]);
    EXPECT_EQ(sample.Name, expected[i][1]);
    EXPECT_EQ(sample.GivenFile, expected[i][2]);
    EXPECT_EQ(sample.File, expected[i][3]);
    EXPECT_EQ(sample.Group, expected[i][4]);
  }
}

TEST(SampleSheet, WithoutAGroupColumnEverySampleHasNoGroup) {
  const SampleSheet sheet = Parse("sample\tfile\nA\ta.mzML\nB\tb.mzML\n", "samples.tsv");
  EXPECT_FALSE(sheet.HasGroups);
  ASSERT_EQ(sheet.Samples.size(), 2u);
  EXPECT_EQ(sheet.Samples[1].File, "b.mzML");
  EXPECT_EQ(sheet.Samples[1].Group, "");
}

struct BadSheet {
  const char* Text;
  const char* Message;
};

class SampleSheetErrors : public ::testing::TestWithParam<BadSheet> {};

TEST_P(SampleSheetErrors, NameTheSheetTheLineAndTheCause) {
  try {
    Parse(GetParam().Text);
    FAIL() << "read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Layout);
    EXPECT_EQ(std::string(error.what()), GetParam().Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Layout, SampleSheetErrors,
    ::testing::Values(
        BadSheet{"",
                 "study/samples.tsv: the sheet is empty; its first line must be "
                 "\"sample<TAB>file\" or \"sample<TAB>file<TAB>group\""},
        BadSheet{"sample,file\nA,a.mzML\n",
                 "study/samples.tsv: line 1: the header must be \"sample<TAB>file\" or "
                 "\"sample<TAB>file<TAB>group\""},
        BadSheet{"sample\tfile\n", "study/samples.tsv: the sheet names no sample"},
        BadSheet{"sample\tfile\nA\ta.mzML\tcontrol\n",
                 "study/samples.tsv: line 2: 3 fields where the header has 2 (fields are "
                 "separated by tabs)"},
        BadSheet{"sample\tfile\tgroup\nA a.mzML\n",
                 "study/samples.tsv: line 2: 1 field where the header has 3 (fields are "
                 "separated by tabs)"},
        BadSheet{"sample\tfile\n\ta.mzML\n", "study/samples.tsv: line 2: the sample name is empty"},
        BadSheet{"sample\tfile\nA\t\n", "study/samples.tsv: line 2: the file name is empty"},
        BadSheet{"sample\tfile\nA\ta\x01.mzML\n",
                 "study/samples.tsv: line 2: the file name holds a control character"},
        BadSheet{"sample\tfile\tgroup\nA\ta.mzML\tx\n\nB\tb.mzML\ty\nA\tc.mzML\tz\n",
                 "study/samples.tsv: line 5: the sample \"A\" is named again (first on line 2)"}));

TEST(SampleSheet, ReadingChecksThatEveryRunsFileExists) {
  const TempDir dir;
  WriteBytes(dir.File("a.mzML"), "");
  std::filesystem::create_directory(dir.Path() / "runs");
  WriteBytes(dir.File("samples.tsv"), "sample\tfile\nA\ta.mzML\nB\tb.mzML\n");
  try {
    ReadSampleSheet(dir.File("samples.tsv"));
    FAIL() << "read";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              dir.File("samples.tsv") +
                  ": line 3: the file \"b.mzML\" of the sample \"B\" does "
                  "not exist (looked for as " +
                  dir.File("b.mzML") + ")");
  }
  WriteBytes(dir.File("samples.tsv"), "sample\tfile\nA\ta.mzML\nB\truns\n");
  try {
    ReadSampleSheet(dir.File("samples.tsv"));
    FAIL() << "read";
  } catch (const FileError& error) {
    EXPECT_EQ(
        std::string(error.what()),
        dir.File("samples.tsv") + ": line 3: the file \"runs\" of the sample \"B\" is a folder");
  }
  WriteBytes(dir.File("samples.tsv"), "sample\tfile\nA\ta.mzML\n");
  EXPECT_EQ(ReadSampleSheet(dir.File("samples.tsv")).Samples.front().File, dir.File("a.mzML"));
  EXPECT_THROW(ReadSampleSheet(dir.File("none.tsv")), FileError);
}

}  // namespace
}  // namespace kestrin
