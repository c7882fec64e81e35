// The search's repaints, placed by visit number.
#pragma once

#include "core/SearchProgress.h"
#include "core/VisitCount.h"

namespace kestrin {

// Shows the search's progress at the visits where its cadence repaints: the
// status text of that visit, then Repaint(). With T = TotalCombinations, a
// tick counter that counts visits returns to 0 when it reaches
// a = floor(T / 10 + 1), and a visit repaints when the counter, after that
// reset, equals b = floor(T / 10); so the cadence points are the visits v
// with v mod a == b. For T below 2^53 a and b are formed in double
// precision (ProgressCadence), exactly as a search that ticks at every visit
// forms them. Above 2^53, where a double cannot tell one visit from the
// next, they are formed exactly from T's value as a whole number:
// b = floor(T / 10) and a = b + 1.
//
// How many cadence points reach the screen is the host's choice
// (SearchProgress::ProgressPace): every one, in order; or, Paced, only
// those the host finds due, each with the text of the last point passed;
// or none. Under Paced and None the points a run passes are never counted
// one by one: the last point at or before a visit is v0 + floor((visit -
// v0) / a) * a, so a run costs what its blocks cost, however many points
// they hold (a block of uncounted varied rows can hold millions).
//
// Only the status texts that a repaint shows are set, and the last visit's
// text when the search ends: every other text would be overwritten before
// any screen showed it.
class RepaintSchedule {
 public:
  // `totalCombinations` is at least 1 and below 2^128.
  RepaintSchedule(double totalCombinations, SearchProgress& host);

  // The visits up to and including `visit` are done: makes the repaints
  // they call for that have not been made yet, in order. `visit` never
  // decreases from call to call.
  void ShowUpTo(VisitCount visit) {
    if (m_next <= visit || m_pending) ReachVisit(visit);
  }

  // Ends the search after `lastVisit`: under Every its remaining repaints;
  // then its status text, which the status line keeps.
  void Finish(VisitCount lastVisit);

 private:
  void ReachVisit(VisitCount visit);
  void Show(VisitCount visit);

  double m_total;
  SearchProgress& m_host;
  ProgressRepaints m_pace;
  VisitCount m_period = 1;
  VisitCount m_next = 0;  // the next cadence point; no visit reaches it when there is none
  // Paced: a cadence point passed but not yet shown, and which.
  bool m_pending = false;
  VisitCount m_pendingAt = 0;
};

}  // namespace kestrin
