// The real platform layer of the window.
#pragma once

#include <QElapsedTimer>

#include "ui/Platform.h"

namespace kestrin {

// Kestrin's messages are English and the window shows them as Latin-1, but
// the reason the system gives for a failed file operation follows the
// user's LC_MESSAGES, which QApplication has taken from the environment: a
// German or French reason, in UTF-8, would show in the middle of an English
// message with wrong letters. This puts LC_MESSAGES back to "C", so those
// reasons are English too; numbers, dates and Qt's own texts are not
// touched. Call it once the QApplication exists.
void UseEnglishSystemReasons();

class SystemPlatform : public Platform {
 public:
  QStringList Drives() const override;
  QString CurrentDrive() const override;
  void SetCurrentDrive(const QString& pathOrDrive) override;
  QString DriveDirectory(const QString& drive) const override;
  void SetDirectoryOfItsDrive(const QString& directory) override;

  QString ProgramFolder() const override;
  bool StartDetached(const QString& program, const QStringList& arguments) override;

  void Beep() override;
  void ShowMessage(QWidget* parent, const QString& text) override;
  std::optional<QString> AskOpenFileName(QWidget* parent,
                                         const FileDialogRequest& request) override;
  std::optional<QString> AskSaveFileName(QWidget* parent,
                                         const FileDialogRequest& request) override;
  bool AskYesNo(QWidget* parent, const QString& text) override;
  std::unique_ptr<QSettings> RememberedSettings() override;

  qint64 ClockMilliseconds() override;

  void EndProgram() override;

 private:
  QElapsedTimer m_clock;
};

}  // namespace kestrin
