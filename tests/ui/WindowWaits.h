// Waiting for the spectrum window, as its tests do.
#pragma once

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QString>
#include <QTest>
#include <functional>

#include "ui/SpectrumWindow.h"

namespace kestrin::testing {

// For as long as a slow machine may need.
inline constexpr int WaitTimeout = 120000;

// Waits, events running, until `done` holds or `timeout` (ms) passes;
// false when it passed.
inline bool WaitUntil(const std::function<bool()>& done, int timeout = WaitTimeout) {
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (waited.elapsed() > timeout) return false;
    QTest::qWait(5);
  }
  return true;
}

// Opens `path` in the window and waits until it is shown, its first
// spectrum drawn; false when the window refused it (with a message) or
// nothing came in time.
inline bool OpenToShown(SpectrumWindow& window, const QString& path) {
  QSignalSpy finished(&window, &SpectrumWindow::OpenFinished);
  QSignalSpy shown(&window, &SpectrumWindow::SpectrumShown);
  window.Open(path);
  if (!finished.wait(WaitTimeout) || !finished.front().front().toBool()) return false;
  return !shown.isEmpty() || shown.wait(WaitTimeout);
}

}  // namespace kestrin::testing
