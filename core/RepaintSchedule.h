// The search's repaints, placed by visit number.
#pragma once

#include "core/VisitCount.h"

namespace kestrin {

class CalculationHost;

// Shows the search's progress at the visits where its cadence repaints: the
// status text of that visit, then Repaint(). With T = TotalCombinations, a
// tick counter that counts visits returns to 0 when it reaches
// a = floor(T / 10 + 1), and a visit repaints when the counter, after that
// reset, equals b = floor(T / 10); so the repaints fall on the visits v with
// v mod a == b. For T below 2^53 a and b are formed in double precision
// (ProgressCadence), exactly as a search that ticks at every visit forms
// them. Above 2^53, where a double cannot tell one visit from the next, they
// are formed exactly from T's value as a whole number: b = floor(T / 10) and
// a = b + 1.
//
// Only the status texts that a repaint shows are set, and the last visit's
// text when the search ends: every other text would be overwritten before
// any screen showed it.
class RepaintSchedule {
 public:
  // `totalCombinations` is at least 1 and below 2^128.
  RepaintSchedule(double totalCombinations, CalculationHost& host);

  // Makes every repaint of the visits up to and including `visit` that has
  // not been made yet, in order. `visit` never decreases from call to call.
  void ShowUpTo(VisitCount visit) {
    if (m_next <= visit) ShowRepaintsUpTo(visit);
  }

  // Ends the search after `lastVisit`: its repaints, then its status text,
  // which the status line keeps.
  void Finish(VisitCount lastVisit);

 private:
  void ShowRepaintsUpTo(VisitCount visit);

  double m_total;
  CalculationHost& m_host;
  VisitCount m_period = 1;
  VisitCount m_next = 0;  // the next visit that repaints; no visit reaches it when none does
};

}  // namespace kestrin
