// Writes that fail part-way or cannot start, and reads of files that are no
// form: nothing that was there before is lost.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>

#include "core/FormState.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using ::testing::HasSubstr;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

const std::string OldForm = "old\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n";

FormState LargeForm() {
  FormState state;
  state.IonDescription = std::string(4000, 'x');
  for (int k = 0; k < MaxGroups; ++k) state.Rows[k] = {"G", "1", "1", "0"};
  return state;
}

bool OnlyFileIs(const TempDir& dir, const std::string& name) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    if (entry.path().filename() != name) return false;
    ++files;
  }
  return files == 1;
}

// In a child process: saving over the old form under a file-size limit that
// the new form passes. 0 when the old file is intact, nothing else is left
// and the error names the path and the cause.
int SaveUnderSizeLimit(const std::string& path, const TempDir& dir) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  try {
    SaveForm(path, LargeForm());
    return 1;
  } catch (const FileError& error) {
    if (std::string(error.what()) != path + ": cannot write it: File too large") return 2;
  }
  if (ReadBytes(path) != OldForm) return 3;
  if (!OnlyFileIs(dir, "form.dat")) return 4;
  return 0;
}

TEST(SaveFormFaults, ASizeLimitHitHalfwayLeavesTheOldFileAndNoTemporary) {
  TempDir dir;
  const std::string path = dir.File("form.dat");
  WriteBytes(path, OldForm);
  EXPECT_EXIT(std::exit(SaveUnderSizeLimit(path, dir)), ::testing::ExitedWithCode(0), "");
}

TEST(SaveFormFaults, AFolderWithoutWritePermissionIsNamed) {
  TempDir dir;
  const std::string path = dir.UnwritableFolder() + "/form.dat";
  try {
    SaveForm(path, FormState{});
    FAIL() << "saved into " << path;
  } catch (const FileError& error) {
    EXPECT_EQ(error.Path(), path);
    EXPECT_THAT(error.Reason(), HasSubstr("Permission denied"));
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(ReadFormFaults, ATooLargeFileLeavesTheFormAsItWas) {
  TempDir dir;
  const std::string path = dir.File("huge.dat");
  WriteBytes(path, OldForm + std::string(2 << 20, ' '));
  FormState state;
  state.IonDescription = "kept";
  const FormState before = state;
  try {
    (void)ReadForm(path, state, [](int) {});
    FAIL() << "read a huge file";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              path + ": it is too large for a form or table file (2097191 bytes, at most 1048576)");
  }
  EXPECT_EQ(state, before);
  EXPECT_THROW(LoadGroupMassTable(path), FileError);
}

}  // namespace
}  // namespace kestrin
