// A platform layer for the window's tests: records what the window asks
// and answers as the test says. It starts no program and shows no dialog.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ui/Platform.h"

namespace kestrin::testing {

class FakePlatform : public Platform {
 public:
  // A drive: its drive list entry, the folder standing for its root, and its
  // current directory. The process's current directory is always the
  // current drive's one, as on a platform with drives.
  struct Drive {
    QString Name;
    QString Root;
    QString Directory;
  };

  // One drive, "/", whose current directory is the process's.
  FakePlatform();

  // Replaces the drives; the first one becomes current.
  void SetDrives(std::vector<Drive> drives);

  QStringList Drives() const override;
  QString CurrentDrive() const override;
  void SetCurrentDrive(const QString& pathOrDrive) override;
  QString DriveDirectory(const QString& drive) const override;
  void SetDirectoryOfItsDrive(const QString& directory) override;
  QString ProgramFolder() const override { return ProgramDir; }
  bool StartDetached(const QString& program, const QStringList& arguments) override;
  void Beep() override { ++Beeps; }
  void ShowMessage(QWidget* parent, const QString& text) override;
  std::optional<QString> AskOpenFileName(QWidget* parent,
                                         const FileDialogRequest& request) override;
  std::optional<QString> AskSaveFileName(QWidget* parent,
                                         const FileDialogRequest& request) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  // Settings in a file of the test's own, never the user's.
  std::unique_ptr<QSettings> RememberedSettings() override;
  // Reads ClockNow, then moves it on by ClockStep.
  qint64 ClockMilliseconds() override;
  void EndProgram() override { Ended = true; }

  // Answers.
  QString ProgramDir = QStringLiteral("/opt/kestrin/bin");
  bool ProgramsStart = true;
  // The paths the next dialogs return, in order; nothing (or no answer
  // left) stands for a cancelled dialog.
  std::deque<std::optional<QString>> DialogAnswers;
  std::set<QString> FoldersThatCannotBeEntered;
  std::set<QString> DrivesNotReady;
  // Runs while a message box would be open, with its text.
  std::function<void(const QString&)> WhileMessageShown;
  // The answers to the next questions, in order; No when none is left.
  std::deque<bool> YesNoAnswers;
  QString SettingsPath;  // an INI file in a folder of the test's own
  qint64 ClockNow = 0;
  qint64 ClockStep = 0;

  // Records.
  struct StartedProgram {
    QString Program;
    QStringList Arguments;
    QString Directory;
  };
  struct DialogShown {
    bool Save;
    FileDialogRequest Request;
  };
  std::vector<StartedProgram> Started;
  QStringList Messages;
  std::vector<DialogShown> Dialogs;
  QStringList Questions;
  QStringList CurrentDriveRequests;  // every SetCurrentDrive argument
  int Beeps = 0;
  bool Ended = false;

 private:
  Drive* DriveOf(const QString& pathOrDrive);
  const Drive* DriveNamed(const QString& name) const;
  std::optional<QString> Answer(bool save, const FileDialogRequest& request);

  std::vector<Drive> m_drives;
  std::shared_ptr<QTemporaryDir> m_settingsDir;
  QString m_current;
};

}  // namespace kestrin::testing
