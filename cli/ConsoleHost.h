// The calculation's host for a console: progress and messages on standard
// error, the report's name on standard output.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <string>

#include "calculation/CalculationHost.h"

namespace kestrin {

// The program's name, which starts every line it prints that is not progress.
inline constexpr const char* CommandName = "kestrin-report";

// How progress shows on standard error.
enum class ProgressLines {
  // Standard error is a terminal: one line rewritten in place, at most once
  // per TerminalPace while a search runs.
  Rewritten,
  // Each repaint with a status prints a line, every one of the search's
  // repaints included: for logs and scripts.
  Logged,
  // No progress lines (--quiet); messages and the report's name still print.
  None,
};

class ConsoleHost : public CalculationHost {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // How often a terminal's progress line is rewritten while a search runs.
  static constexpr std::chrono::milliseconds TerminalPace{100};

  // `lines`: how progress shows, paced by `clock` when Rewritten.
  // `stopSignal`: while it holds 0 the work goes on; a signal's number
  // there (SIGINT, SIGTERM) asks it to stop.
  ConsoleHost(std::ostream& out, std::ostream& err, ProgressLines lines,
              Clock clock = std::chrono::steady_clock::now,
              const std::atomic<int>* stopSignal = nullptr);
  // However the work ends, an error thrown through it included, no progress
  // line is left standing where the error's message will start.
  ~ConsoleHost() override { ClearProgressLine(); }
  ConsoleHost(const ConsoleHost&) = delete;
  ConsoleHost& operator=(const ConsoleHost&) = delete;

  void SetBusy(bool) override {}
  void SelectOutputDrive() override {}
  void ShowStatus(const std::string& text) override { m_status = text; }
  void Repaint() override;
  // ProgressCountText of the count, repainted at once.
  void ShowCount(const ProgressCount& count) override;
  ProgressRepaints ProgressPace() const override;
  bool RepaintDue() override;
  bool StopRequested() override {
    return m_stopSignal != nullptr && m_stopSignal->load(std::memory_order_relaxed) != 0;
  }
  // A line of its own on standard error, after the program's name.
  void ShowMessage(const std::string& text) override;
  void Beep() override {}
  void OpenReport(const std::string& fileName) override;

  // Clears a progress line still standing on the terminal.
  void Finish() { ClearProgressLine(); }

 private:
  void ClearProgressLine();
  // Standard error is unbuffered: each insertion into it is a write of its
  // own, and a line written in pieces costs a system call a piece and can
  // be torn by another process's output between them. So each line, or
  // each rewrite of the progress line, is made first and inserted whole.
  static void WriteWhole(std::ostream& stream, const std::string& text);

  std::ostream& m_out;
  std::ostream& m_err;
  ProgressLines m_lines;
  Clock m_clock;
  const std::atomic<int>* m_stopSignal;
  std::chrono::steady_clock::time_point m_lastRepaint{};
  std::string m_status;
  size_t m_shownLength = 0;  // length of the progress line on the terminal
};

}  // namespace kestrin
