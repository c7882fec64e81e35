// The main window's side of a calculation.
#pragma once

#include <QtGlobal>
#include <optional>

#include "calculation/CalculationHost.h"

class QComboBox;
class QLabel;
class QWidget;

namespace kestrin {

class Platform;

// Shows a calculation in the main window: the busy pointer, the status
// line, repaints, message boxes, the beep, the drive of the drive list and
// the report in the platform's text editor.
class WindowHost : public CalculationHost {
 public:
  WindowHost(QWidget& window, QLabel& statusLine, const QComboBox& driveList, Platform& platform);
  ~WindowHost() override;
  WindowHost(const WindowHost&) = delete;
  WindowHost& operator=(const WindowHost&) = delete;

  void SetBusy(bool on) override;
  void SelectOutputDrive() override;
  // Status texts and messages are Latin-1 texts: they quote form texts.
  void ShowStatus(const std::string& text) override;
  void Repaint() override;
  // As often as a screen shows pictures, whatever the search's cadence.
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::Paced; }
  bool RepaintDue() override;

  // The least time between two of a search's progress repaints: about 60
  // pictures a second.
  static constexpr qint64 ScreenPaceMilliseconds = 16;
  void ShowMessage(const std::string& text) override;
  void Beep() override;
  // Starts the text editor with the file name as its one argument; when it
  // cannot be started, a message names the editor and the file.
  void OpenReport(const std::string& fileName) override;

 private:
  QWidget& m_window;
  QLabel& m_statusLine;
  const QComboBox& m_driveList;
  Platform& m_platform;
  bool m_busy = false;
  std::optional<qint64> m_lastRepaint;  // on the platform's clock
};

}  // namespace kestrin
