// Waiting for the spectrum window to open a file, as its tests do.
#pragma once

#include <QSignalSpy>
#include <QString>

#include "ui/SpectrumWindow.h"

namespace kestrin::testing {

// Opens `path` in the window and waits until it is shown, its first
// spectrum drawn; false when the window refused it (with a message) or
// nothing came in time.
inline bool OpenToShown(SpectrumWindow& window, const QString& path) {
  QSignalSpy finished(&window, &SpectrumWindow::OpenFinished);
  QSignalSpy shown(&window, &SpectrumWindow::SpectrumShown);
  window.Open(path);
  if (!finished.wait(60000) || !finished.front().front().toBool()) return false;
  return !shown.isEmpty() || shown.wait(60000);
}

}  // namespace kestrin::testing
