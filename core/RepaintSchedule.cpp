#include "core/RepaintSchedule.h"

#include "core/SearchProgress.h"

namespace kestrin {
namespace {

constexpr double TwoTo53 = 9007199254740992.0;
constexpr VisitCount NoVisit = ~VisitCount{0};

}  // namespace

RepaintSchedule::RepaintSchedule(double totalCombinations, SearchProgress& host)
    : m_total(totalCombinations), m_host(host), m_pace(host.ProgressPace()) {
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
  if (m_pace == ProgressRepaints::None || repaintAt >= resetAt) {
    // Nothing is shown, or the counter is reset before it could equal
    // RepaintAt.
    m_next = NoVisit;
  } else {
    // The first visit v >= 1 with v mod a == b.
    m_next = repaintAt == 0 ? resetAt : repaintAt;
  }
}

void RepaintSchedule::ReachVisit(VisitCount visit) {
  if (m_next <= visit) {
    if (m_pace == ProgressRepaints::Every) {
      while (m_next <= visit) {
        Show(m_next);
        m_next += m_period;
      }
      return;
    }
    // Paced: the last cadence point at or before `visit`; those before it
    // would be shown only to be painted over at once.
    m_pendingAt = m_next + (visit - m_next) / m_period * m_period;
    m_next = m_pendingAt + m_period;
    m_pending = true;
  }
  if (m_pending && m_host.RepaintDue()) {
    m_pending = false;
    Show(m_pendingAt);
  }
}

void RepaintSchedule::Show(VisitCount visit) {
  m_host.ShowStatus(ProgressText(static_cast<double>(visit), m_total));
  m_host.Repaint();
}

void RepaintSchedule::Finish(VisitCount lastVisit) {
  if (m_pace == ProgressRepaints::Every) ShowUpTo(lastVisit);
  m_host.ShowStatus(ProgressText(static_cast<double>(lastVisit), m_total));
}

}  // namespace kestrin
