// What the calculation may do to the world outside it.
#pragma once

#include <string>

namespace kestrin {

// How many of the search's progress repaints a host wants.
enum class ProgressRepaints {
  // Every repaint of the search's cadence, in order, each with its visit's
  // status text: what a log of the progress, or a test, records.
  Every,
  // Only as many as a screen can show: at a cadence point the search asks
  // RepaintDue() and repaints, with the text of the last cadence point it
  // has passed, only when the host says yes.
  Paced,
  // None at all: nothing shows the progress.
  None,
};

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
  // Which of the search's progress repaints the host wants; asked once per
  // search. Only the search's progress repaints depend on it: every other
  // Repaint() of a calculation is made whatever the answer.
  virtual ProgressRepaints ProgressPace() const { return ProgressRepaints::Every; }
  // For a Paced host: whether a progress repaint is due now. Asked often
  // while the search has passed a cadence point it has not shown, so it
  // must be cheap (a clock reading).
  virtual bool RepaintDue() { return false; }
  // Shows the text with one OK button; returns when the user dismissed it.
  virtual void ShowMessage(const std::string& text) = 0;
  // The platform's short beep.
  virtual void Beep() = 0;
  // Opens the finished report in a text editor without waiting for it.
  virtual void OpenReport(const std::string& fileName) = 0;
};

// A host that shows nothing and wants no progress repaints. Hosts that need
// only a few of the calls derive from it and override those.
class SilentCalculationHost : public CalculationHost {
 public:
  void SetBusy(bool) override {}
  void SelectOutputDrive() override {}
  void ShowStatus(const std::string&) override {}
  void Repaint() override {}
  void ShowMessage(const std::string&) override {}
  void Beep() override {}
  void OpenReport(const std::string&) override {}
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::None; }
};

}  // namespace kestrin
