#include "cli/ConsoleHost.h"

#include <utility>

namespace kestrin {

ConsoleHost::ConsoleHost(std::ostream& out, std::ostream& err, ProgressLines lines, Clock clock,
                         const std::atomic<int>* stopSignal)
    : m_out(out), m_err(err), m_lines(lines), m_clock(std::move(clock)), m_stopSignal(stopSignal) {}

ProgressRepaints ConsoleHost::ProgressPace() const {
  switch (m_lines) {
    case ProgressLines::Rewritten:
      return ProgressRepaints::Paced;
    case ProgressLines::Logged:
      return ProgressRepaints::Every;
    case ProgressLines::None:
      break;
  }
  return ProgressRepaints::None;
}

bool ConsoleHost::RepaintDue() { return m_clock() - m_lastRepaint >= TerminalPace; }

void ConsoleHost::ShowCount(const ProgressCount& count) {
  ShowStatus(ProgressCountText(count));
  Repaint();
}

void ConsoleHost::Repaint() {
  if (m_lines == ProgressLines::None) return;
  if (m_lines == ProgressLines::Logged) {
    if (!m_status.empty()) m_err << m_status << '\n' << std::flush;
    return;
  }
  // Blanks cover whatever is left of a longer earlier text.
  const size_t padding = m_shownLength > m_status.size() ? m_shownLength - m_status.size() : 0;
  m_err << '\r' << m_status << std::string(padding, ' ') << '\r' << m_status << std::flush;
  m_shownLength = m_status.size();
  m_lastRepaint = m_clock();
}

void ConsoleHost::ClearProgressLine() {
  if (m_shownLength == 0) return;
  m_err << '\r' << std::string(m_shownLength, ' ') << '\r' << std::flush;
  m_shownLength = 0;
}

void ConsoleHost::ShowMessage(const std::string& text) {
  ClearProgressLine();
  m_err << CommandName << ": " << text << '\n' << std::flush;
}

void ConsoleHost::OpenReport(const std::string& fileName) {
  ClearProgressLine();
  m_out << fileName << '\n' << std::flush;
}

}  // namespace kestrin
