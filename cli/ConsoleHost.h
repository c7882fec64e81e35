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

class ConsoleHost : public CalculationHost {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // How often a terminal's progress line is rewritten while a search runs.
  static constexpr std::chrono::milliseconds TerminalPace{100};

  // `terminal`: standard error is a terminal, so progress is one line
  // rewritten in place, at most once per TerminalPace of `clock` while a
  // search runs; otherwise each repaint with a status prints a line, every
  // one of the search's repaints included, for logs and scripts.
  // `quiet`: no progress lines; messages and the report's name still print.
  // `stopSignal`: while it holds 0 the work goes on; a signal's number
  // there (SIGINT, SIGTERM) asks it to stop.
  ConsoleHost(std::ostream& out, std::ostream& err, bool terminal, bool quiet,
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
  ProgressRepaints ProgressPace() const override;
  bool RepaintDue() override;
  bool StopRequested() override {
    return m_stopSignal != nullptr && m_stopSignal->load(std::memory_order_relaxed) != 0;
  }
  // A line of its own on standard error, after the program's name.
  void ShowMessage(const std::string& text) override;
  void Beep() override {}
  void OpenReport(const std::string& fileName) override;

  unsigned SearchThreads() const override { return m_searchThreads; }
  void SetSearchThreads(unsigned threads) { m_searchThreads = threads; }

  // Clears a progress line still standing on the terminal.
  void Finish() { ClearProgressLine(); }

 private:
  void ClearProgressLine();

  std::ostream& m_out;
  std::ostream& m_err;
  bool m_terminal;
  bool m_quiet;
  Clock m_clock;
  const std::atomic<int>* m_stopSignal;
  std::chrono::steady_clock::time_point m_lastRepaint{};
  std::string m_status;
  size_t m_shownLength = 0;  // length of the progress line on the terminal
  unsigned m_searchThreads = 1;
};

}  // namespace kestrin
