/*
 * Plays the platform for tests: questions, dialogs, messages and program starts are recorded, and
 * the answers come from queues and flags that the test sets beforehand. Drives are simulated on
 * ordinary folders. m_current names the current drive, and a change of drive, or of that drive's
 * directory, also moves the process's current directory to keep the two in step.
 */
#include "FakePlatform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QSettings>

#include "files/FileError.h"
#include "ui/TextBytes.h"

namespace kestrin::testing {

FakePlatform::FakePlatform() : m_settingsDir(std::make_shared<QTemporaryDir>()) {
  // Takes the process's current directory as it is at construction, so a fixture has to change it
  // earlier, as Form1Fixture does by declaring m_cwd before m_platform.
  SetDrives({{"/", "/", QDir::currentPath()}});
  SettingsPath = m_settingsDir->filePath(QStringLiteral("settings.ini"));
}

bool FakePlatform::AskYesNo(QWidget*, const QString& text) {
  Questions << text;
  if (YesNoAnswers.empty()) return false;
  const bool yes = YesNoAnswers.front();
  YesNoAnswers.pop_front();
  return yes;
}

std::unique_ptr<QSettings> FakePlatform::RememberedSettings() {
  return std::make_unique<QSettings>(SettingsPath, QSettings::IniFormat);
}

void FakePlatform::SetDrives(std::vector<Drive> drives) {
  m_drives = std::move(drives);
  // The parameter has been moved from, so the first entry is read from m_drives; the list must not
  // be empty.
  m_current = m_drives.front().Name;
  EXPECT_TRUE(QDir::setCurrent(m_drives.front().Directory));
}

QStringList FakePlatform::Drives() const {
  QStringList names;
  for (const Drive& drive : m_drives) names << drive.Name;
  return names;
}

QString FakePlatform::CurrentDrive() const { return m_current; }

// An exact drive name wins at once. With roots "/" and "/tmp/d", the path "/tmp/d/x" fits both and
// goes to the longer one, while "/tmp/data" fits only "/", because the added slashes keep matches
// to whole folder names. The pointer holds until SetDrives replaces the list.
FakePlatform::Drive* FakePlatform::DriveOf(const QString& pathOrDrive) {
  Drive* found = nullptr;
  for (Drive& drive : m_drives) {
    if (drive.Name == pathOrDrive) return &drive;
    // The longest root that holds the path: "/" holds every path.
    const QString root = drive.Root.endsWith(u'/') ? drive.Root : drive.Root + u'/';
    if ((pathOrDrive + u'/').startsWith(root) &&
        (found == nullptr || found->Root.size() < drive.Root.size())) {
      found = &drive;
    }
  }
  return found;
}

const FakePlatform::Drive* FakePlatform::DriveNamed(const QString& name) const {
  for (const Drive& drive : m_drives) {
    if (drive.Name == name) return &drive;
  }
  return nullptr;
}

void FakePlatform::SetCurrentDrive(const QString& pathOrDrive) {
  // Recorded before the lookup, so a request that matches no drive is kept too.
  CurrentDriveRequests << pathOrDrive;
  const Drive* drive = DriveOf(pathOrDrive);
  if (drive == nullptr) return;
  m_current = drive->Name;
  EXPECT_TRUE(QDir::setCurrent(drive->Directory));
}

QString FakePlatform::DriveDirectory(const QString& drive) const {
  if (DrivesNotReady.count(drive) != 0) {
    throw FileError(FileError::Kind::Open, FileNameBytes(drive), "the drive is not ready");
  }
  const Drive* found = DriveNamed(drive);
  EXPECT_NE(found, nullptr) << "no drive " << drive.toStdString();
  return found != nullptr ? found->Directory : QString();
}

void FakePlatform::SetDirectoryOfItsDrive(const QString& directory) {
  Drive* drive = DriveOf(directory);
  // The checks come before any change, so a refused folder leaves the drive as it was.
  if (FoldersThatCannotBeEntered.count(directory) != 0 || drive == nullptr ||
      !QDir(directory).exists()) {
    throw FileError(FileError::Kind::Open, FileNameBytes(directory), "Permission denied");
  }
  drive->Directory = directory;
  // A drive that is not current only remembers its directory; the process enters it once
  // SetCurrentDrive selects that drive.
  if (drive->Name == m_current) {
    EXPECT_TRUE(QDir::setCurrent(directory));
  }
}

bool FakePlatform::StartDetached(const QString& program, const QStringList& arguments) {
  Started.push_back({program, arguments, QDir::currentPath()});
  return ProgramsStart;
}

void FakePlatform::ShowMessage(QWidget*, const QString& text) {
  Messages << text;
  // The text is already in Messages when the callback runs.
  if (WhileMessageShown) WhileMessageShown(text);
}

std::optional<QString> FakePlatform::Answer(bool save, const FileDialogRequest& request) {
  Dialogs.push_back({save, request});
  if (DialogAnswers.empty()) return std::nullopt;
  std::optional<QString> answer = DialogAnswers.front();
  DialogAnswers.pop_front();
  return answer;
}

std::optional<QString> FakePlatform::AskOpenFileName(QWidget*, const FileDialogRequest& request) {
  return Answer(false, request);
}

std::optional<QString> FakePlatform::AskSaveFileName(QWidget*, const FileDialogRequest& request) {
  return Answer(true, request);
}

// From 0 with a step of 250, successive calls return 0, 250 and 500; with a step of 0 time stands
// still.
qint64 FakePlatform::ClockMilliseconds() {
  const qint64 now = ClockNow;
  ClockNow += ClockStep;
  return now;
}

}  // namespace kestrin::testing
