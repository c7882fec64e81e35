// A CalculationHost that records what a user could see: every call except
// the status texts that no repaint shows, with the status line as it stood.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "calculation/CalculationHost.h"

namespace kestrin::testing {

struct HostEvent {
  enum class Kind { Busy, SelectOutputDrive, Repaint, Message, Beep, OpenReport, Count };
  Kind What;
  // Message: its text; OpenReport: the file name; Busy: "on"/"off"; Count:
  // "K/N spectra" or "K/N targets".
  std::string Text;
  std::string Status;  // the status line at that moment

  bool operator==(const HostEvent&) const = default;
};

std::ostream& operator<<(std::ostream& out, const HostEvent& event);

// Shorthands for expected event lists.
HostEvent BusyOn();
HostEvent BusyOff();
HostEvent DriveSelected(std::string status = "");
HostEvent RepaintShowing(std::string status);
HostEvent MessageShown(std::string text, std::string status);
HostEvent Beeped(std::string status);
HostEvent ReportOpened(std::string fileName, std::string status);

class RecordingHost : public CalculationHost {
 public:
  void SetBusy(bool on) override;
  void SelectOutputDrive() override;
  void ShowStatus(const std::string& text) override { Status = text; }
  void Repaint() override;
  void ShowCount(const ProgressCount& count) override;
  void ShowMessage(const std::string& text) override;
  void Beep() override;
  void OpenReport(const std::string& fileName) override;

  ProgressRepaints ProgressPace() const override { return Pace; }
  // A fake clock for Paced: each call moves Clock on by one tick, and a
  // repaint is due once PaceTicks have passed since the last one.
  bool RepaintDue() override;
  // Counts the questions; asks to stop from the question after the first
  // StopAfter ones on, when StopAfter is given.
  bool StopRequested() override { return StopAfter >= 0 && ++StopQuestions > StopAfter; }

  // The status texts shown at each repaint, in order.
  std::vector<std::string> RepaintedStatuses() const;
  // The events without the search's progress repaints (those showing a
  // "Combinations ..." text): what every pace must leave the same.
  std::vector<HostEvent> EventsBesideProgress() const;

  ProgressRepaints Pace = ProgressRepaints::Every;
  long PaceTicks = 1;
  long Clock = 0;
  std::vector<long> RepaintClocks;  // Clock at each repaint
  long StopAfter = -1;
  long StopQuestions = 0;

  std::vector<HostEvent> Events;
  std::vector<ProgressCount> Counts;  // every count shown, in order
  std::string Status;                 // the status line now
  bool Busy = false;
};

}  // namespace kestrin::testing
