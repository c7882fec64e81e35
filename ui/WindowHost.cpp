#include "ui/WindowHost.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include "ui/Platform.h"
#include "ui/TextBytes.h"

namespace kestrin {

WindowHost::WindowHost(QWidget& window, QLabel& statusLine, const QComboBox& driveList,
                       Platform& platform)
    : m_window(window), m_statusLine(statusLine), m_driveList(driveList), m_platform(platform) {}

WindowHost::~WindowHost() { SetBusy(false); }

void WindowHost::SetBusy(bool on) {
  if (on == m_busy) return;
  m_busy = on;
  // The application-wide pointer, so that it also shows over the boxes,
  // which have a pointer of their own.
  if (on) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void WindowHost::SelectOutputDrive() { m_platform.SetCurrentDrive(m_driveList.currentText()); }

void WindowHost::ShowStatus(const std::string& text) { m_statusLine.setText(Latin1Text(text)); }

void WindowHost::Repaint() {
  m_window.repaint();
  m_lastRepaint = m_platform.ClockMilliseconds();
}

bool WindowHost::RepaintDue() {
  return !m_lastRepaint ||
         m_platform.ClockMilliseconds() - *m_lastRepaint >= ScreenPaceMilliseconds;
}

void WindowHost::ShowMessage(const std::string& text) {
  m_platform.ShowMessage(&m_window, Latin1Text(text));
}

void WindowHost::Beep() { m_platform.Beep(); }

void WindowHost::OpenReport(const std::string& fileName) {
  const QString editor = TextEditorProgram();
  // The report was written at the name's bytes; the editor must get them
  // back from the file system's decoding of them (which Text8 makes the
  // name the window shows).
  const QString name = FileNameText(fileName);
  if (!m_platform.StartDetached(editor, {name})) {
    m_platform.ShowMessage(&m_window, QStringLiteral("The report %1 was written, but the text "
                                                     "editor %2 could not be started to show it.")
                                          .arg(name, editor));
  }
}

}  // namespace kestrin
