/*
 * Turns each host call into an event appended to one list, so that a test can compare a whole
 * calculation with an expected list. The shorthand functions build the events both for the
 * recorder and for the expectations, which keeps the two in the same form. Most events copy the
 * status line as it stands at the call, so a status text replaced before the next such call leaves
 * no trace.
 */
#include "support/RecordingHost.h"

namespace kestrin::testing {

std::ostream& operator<<(std::ostream& out, const HostEvent& event) {
  // Indexed by the numeric value of Kind, so the names must stay in the order of that enum.
  static const char* const names[] = {"Busy", "SelectOutputDrive", "Repaint", "Message",
                                      "Beep", "OpenReport",        "Count"};
  return out << names[static_cast<int>(event.What)] << "(\"" << event.Text << "\", status \""
             << event.Status << "\")";
}

HostEvent BusyOn() { return {HostEvent::Kind::Busy, "on", {}}; }
HostEvent BusyOff() { return {HostEvent::Kind::Busy, "off", {}}; }
HostEvent DriveSelected(std::string status) {
  return {HostEvent::Kind::SelectOutputDrive, {}, std::move(status)};
}
HostEvent RepaintShowing(std::string status) {
  return {HostEvent::Kind::Repaint, {}, std::move(status)};
}
HostEvent MessageShown(std::string text, std::string status) {
  return {HostEvent::Kind::Message, std::move(text), std::move(status)};
}
HostEvent Beeped(std::string status) { return {HostEvent::Kind::Beep, {}, std::move(status)}; }
HostEvent ReportOpened(std::string fileName, std::string status) {
  return {HostEvent::Kind::OpenReport, std::move(fileName), std::move(status)};
}

void RecordingHost::SetBusy(bool on) {
  Busy = on;
  // The pointer is part of the window, the status line is not: Busy events
  // carry no status so that expectations stay about the pointer alone.
  Events.push_back(on ? BusyOn() : BusyOff());
}

void RecordingHost::SelectOutputDrive() { Events.push_back(DriveSelected(Status)); }
void RecordingHost::Repaint() {
  Events.push_back(RepaintShowing(Status));
  // RepaintDue measures from the last clock value kept here.
  RepaintClocks.push_back(Clock);
}

void RecordingHost::ShowCount(const ProgressCount& count) {
  Counts.push_back(count);
  // Count 3 of 10 gives "3/10 spectra"; a unit other than Spectra reads as targets.
  Events.push_back({HostEvent::Kind::Count,
                    std::to_string(count.Current) + "/" + std::to_string(count.Total) +
                        (count.Unit == ProgressUnit::Spectra ? " spectra" : " targets"),
                    Status});
}

bool RecordingHost::RepaintDue() {
  // The clock moves on even when the answer is no. With PaceTicks 3 and a repaint at clock 1, the
  // questions at 2 and 3 are refused and the one at 4 is granted. Before the first repaint the
  // answer is yes.
  ++Clock;
  return RepaintClocks.empty() || Clock - RepaintClocks.back() >= PaceTicks;
}
void RecordingHost::ShowMessage(const std::string& text) {
  Events.push_back(MessageShown(text, Status));
}
void RecordingHost::Beep() { Events.push_back(Beeped(Status)); }
void RecordingHost::OpenReport(const std::string& fileName) {
  Events.push_back(ReportOpened(fileName, Status));
}

std::vector<std::string> RecordingHost::RepaintedStatuses() const {
  std::vector<std::string> statuses;
  for (const HostEvent& event : Events) {
    if (event.What == HostEvent::Kind::Repaint) statuses.push_back(event.Status);
  }
  return statuses;
}

std::vector<HostEvent> RecordingHost::EventsBesideProgress() const {
  std::vector<HostEvent> events;
  for (const HostEvent& event : Events) {
    // Both conditions must hold: a message or beep recorded while a "Combinations" status stands
    // is kept.
    if (event.What == HostEvent::Kind::Repaint && event.Status.starts_with("Combinations"))
      continue;
    events.push_back(event);
  }
  return events;
}

}  // namespace kestrin::testing
