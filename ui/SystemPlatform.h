// The real platform layer of the window.
#pragma once

#include <QElapsedTimer>

#include "ui/Platform.h"

namespace kestrin {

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

  qint64 ClockMilliseconds() override;

  void EndProgram() override;

 private:
  QElapsedTimer m_clock;
};

}  // namespace kestrin
