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
    if (!m_status.empty()) WriteWhole(m_err, m_status + '\n');
    return;
  }
  // Blanks cover whatever is left of a longer earlier text.
  const size_t padding = m_shownLength > m_status.size() ? m_shownLength - m_status.size() : 0;
  WriteWhole(m_err, '\r' + m_status + std::string(padding, ' ') + '\r' + m_status);
  m_shownLength = m_status.size();
  m_lastRepaint = m_clock();
}

void ConsoleHost::ClearProgressLine() {
  if (m_shownLength == 0) return;
  WriteWhole(m_err, '\r' + std::string(m_shownLength, ' ') + '\r');
  m_shownLength = 0;
}

void ConsoleHost::ShowMessage(const std::string& text) {
  ClearProgressLine();
  WriteWhole(m_err, std::string(CommandName) + ": " + text + '\n');
}

void ConsoleHost::OpenReport(const std::string& fileName) {
  ClearProgressLine();
  WriteWhole(m_out, fileName + '\n');
}

void ConsoleHost::WriteWhole(std::ostream& stream, const std::string& text) {
  stream << text << std::flush;
}

}  // namespace kestrin
