// The real platform layer, in the parts that open no window and start no
// program.
#include "ui/SystemPlatform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <string>

#include "files/FileError.h"
#include "support/TempDir.h"
#include "support/TestMachine.h"

namespace kestrin::testing {
namespace {

TEST(SystemPlatform, OneRootIsTheOnlyDriveAndItsDirectoryIsTheProcesss) {
  TempDir dir;
  CurrentDirectory cwd(dir.Path());
  SystemPlatform platform;
  EXPECT_EQ(platform.Drives(), QStringList{"/"});
  EXPECT_EQ(platform.CurrentDrive(), "/");
  // Compared with Qt's own view of the process's directory, so the drive's directory has to be the
  // process's one and not a copy that could drift from it.
  EXPECT_EQ(platform.DriveDirectory("/"), QDir::currentPath());

  std::filesystem::create_directory(dir.Path() / "inner");
  const QString inner = QString::fromStdString(dir.File("inner"));
  platform.SetDirectoryOfItsDrive(inner);
  EXPECT_EQ(QDir::currentPath(), inner);
  // The root path is "/", yet the process has to stay in "inner": choosing a drive must not enter
  // its root, or the last check would find "/".
  platform.SetCurrentDrive(QDir::rootPath());
  EXPECT_EQ(QDir::currentPath(), inner) << "selecting the drive keeps its directory";
}

TEST(SystemPlatform, AFolderThatCannotBeEnteredIsNamedAndNothingChanges) {
  TempDir dir;
  CurrentDirectory cwd(dir.Path());
  SystemPlatform platform;
  const QString missing = QString::fromStdString(dir.File("missing"));
  try {
    platform.SetDirectoryOfItsDrive(missing);
    // Reached only when nothing was thrown. Without it a call that silently succeeded would skip
    // both checks in the handler.
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Path(), missing.toStdString());
    // rfind with position 0 looks at the start only, so this asks for the path and a colon as a
    // prefix. The reason after them is left open here.
    EXPECT_EQ(std::string(error.what()).rfind(missing.toStdString() + ": ", 0), 0u);
  }
  EXPECT_EQ(QDir::currentPath(), QString::fromStdString(dir.Path().string()));
}

// The window in a German environment: the system's reason for a folder that
// is not there is English, as the rest of the message is.
TEST(SystemPlatform, ReasonsAreEnglishInAGermanEnvironment) {
  // A null locale only asks for the present one. The answer is copied because a later setlocale
  // call may overwrite the returned text.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    KESTRIN_SKIP_UNLESS_CI("no de_DE.UTF-8 locale; scripts/install-deps.sh generates it");
  }
  // Taken before the switch to English reasons, so it holds what the German locale gives for the
  // same error.
  const std::string german = std::strerror(ENOENT);
  UseEnglishSystemReasons();
  TempDir dir;
  SystemPlatform platform;
  // Stays empty if nothing is thrown, and then the last check fails.
  std::string reason;
  try {
    platform.SetDirectoryOfItsDrive(QString::fromStdString(dir.File("missing")));
  } catch (const FileError& error) {
    reason = error.Reason();
  }
  // The locale belongs to the whole process, so it is put back before the cases that follow run.
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_NE(german, "No such file or directory") << "the German reason shows the test can fail";
  EXPECT_EQ(reason, "No such file or directory");
}

TEST(SystemPlatform, AProgramThatIsNotThereDoesNotStart) {
  SystemPlatform platform;
  // A failed start is told by the return value.
  EXPECT_FALSE(platform.StartDetached("kestrin-no-such-program", {"a b.txt"}));
}

TEST(SystemPlatform, EditorAndViewerOfThisPlatform) {
  EXPECT_EQ(PlatformName(), "Linux");
  EXPECT_EQ(TextEditorProgram(), "xdg-open");
  EXPECT_EQ(HelpViewer().Program, "xdg-open");
  EXPECT_EQ(HelpViewer().MakerAddress, "https://www.freedesktop.org/wiki/Software/xdg-utils/");
}

}  // namespace
}  // namespace kestrin::testing
