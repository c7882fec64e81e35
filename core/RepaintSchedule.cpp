#include "core/RepaintSchedule.h"

#include "core/CalculationHost.h"
#include "core/SearchProgress.h"

namespace kestrin {
namespace {

constexpr double TwoTo53 = 9007199254740992.0;
constexpr VisitCount NoVisit = ~VisitCount{0};

}  // namespace

RepaintSchedule::RepaintSchedule(double totalCombinations, CalculationHost& host)
    : m_total(totalCombinations), m_host(host) {
  VisitCount resetAt = 0;
  VisitCount repaintAt = 0;
  if (totalCombinations < TwoTo53) {
    const ProgressCadence cadence(totalCombinations);
    resetAt = static_cast<VisitCount>(cadence.ResetAt);
    repaintAt = static_cast<VisitCount>(cadence.RepaintAt);
  } else {
    // T is a whole number here, exactly representable in 128 bits.
    repaintAt = static_cast<VisitCount>(totalCombinations) / 10;
    resetAt = repaintAt + 1;
  }
  m_period = resetAt;
  if (repaintAt >= resetAt) {
    // The counter is reset before it could equal RepaintAt.
    m_next = NoVisit;
  } else {
    // The first visit v >= 1 with v mod a == b.
    m_next = repaintAt == 0 ? resetAt : repaintAt;
  }
}

void RepaintSchedule::ShowRepaintsUpTo(VisitCount visit) {
  while (m_next <= visit) {
    m_host.ShowStatus(ProgressText(static_cast<double>(m_next), m_total));
    m_host.Repaint();
    m_next += m_period;
  }
}

void RepaintSchedule::Finish(VisitCount lastVisit) {
  ShowUpTo(lastVisit);
  m_host.ShowStatus(ProgressText(static_cast<double>(lastVisit), m_total));
}

}  // namespace kestrin
