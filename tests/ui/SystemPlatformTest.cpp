// The real platform layer, in the parts that open no window and start no
// program.
#include "ui/SystemPlatform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <filesystem>

#include "files/FileError.h"
#include "support/TempDir.h"

namespace kestrin::testing {
namespace {

TEST(SystemPlatform, OneRootIsTheOnlyDriveAndItsDirectoryIsTheProcesss) {
  TempDir dir;
  CurrentDirectory cwd(dir.Path());
  SystemPlatform platform;
  EXPECT_EQ(platform.Drives(), QStringList{"/"});
  EXPECT_EQ(platform.CurrentDrive(), "/");
  EXPECT_EQ(platform.DriveDirectory("/"), QDir::currentPath());

  std::filesystem::create_directory(dir.Path() / "inner");
  const QString inner = QString::fromStdString(dir.File("inner"));
  platform.SetDirectoryOfItsDrive(inner);
  EXPECT_EQ(QDir::currentPath(), inner);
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
    ADD_FAILURE() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Path(), missing.toStdString());
    EXPECT_EQ(std::string(error.what()).rfind(missing.toStdString() + ": ", 0), 0u);
  }
  EXPECT_EQ(QDir::currentPath(), QString::fromStdString(dir.Path().string()));
}

TEST(SystemPlatform, AProgramThatIsNotThereDoesNotStart) {
  SystemPlatform platform;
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
