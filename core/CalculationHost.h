// What the calculation may do to the world outside it.
#pragma once

#include <string>

namespace kestrin {

// The window-side operations of a calculation. The window implements them
// for the screen, kestrin-report for a console, tests for a recording. The
// calculation calls them only from the thread that called RunCalculation.
class CalculationHost {
 public:
  virtual ~CalculationHost() = default;

  // Busy pointer on (true) or the default pointer again (false).
  virtual void SetBusy(bool on) = 0;
  // Makes the drive chosen for the report the current drive; a report name
  // without a folder then names a file in that drive's current directory.
  virtual void SelectOutputDrive() = 0;
  // The status line's text; the empty text clears it. Need not reach the
  // screen before the next Repaint, and must be cheap.
  virtual void ShowStatus(const std::string& text) = 0;
  // Shows the window as it now stands, at once; handles no user input.
  virtual void Repaint() = 0;
  // Shows the text with one OK button; returns when the user dismissed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // The platform's short beep.
  virtual void Beep() = 0;
  // Opens the finished report in a text editor without waiting for it.
  virtual void OpenReport(const std::string& fileName) = 0;
};

}  // namespace kestrin
