// What the Calculate command may do to the world outside it.
#pragma once

#include <string>

#include "core/SearchProgress.h"

namespace kestrin {

// The window-side operations of a calculation, beside its search's
// progress. The window implements them for the screen, kestrin-report for a
// console, tests for a recording. The calculation calls them only from the
// thread that called RunCalculation.
class CalculationHost : public SearchProgress {
 public:
  // Busy pointer on (true) or the default pointer again (false).
  virtual void SetBusy(bool on) = 0;
  // Makes the drive chosen for the report the current drive; a report name
  // without a folder then names a file in that drive's current directory.
  virtual void SelectOutputDrive() = 0;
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
