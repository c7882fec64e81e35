// The search's progress: what it shows while it runs, how often, and
// whether it is asked to stop.
#pragma once

#include <cmath>
#include <cstddef>
#include <string>

namespace kestrin {

// How many of the search's progress repaints a host wants.
enum class ProgressRepaints {
  // Every repaint of the search's cadence, in order, each with its visit's
  // status text: what a log of the progress, or a test, records.
  Every,
  // Only as many as a screen can show: at a cadence point the search asks
  // RepaintDue() and repaints, with the text of the last cadence point it
  // has passed, only when the host says yes.
  Paced,
  // None at all: nothing shows the progress.
  None,
};

// What a run of many searches counts as its progress.
enum class ProgressUnit {
  Spectra,  // the spectra of a file, by their position in it
  Targets,  // the targets of a peak list, by their place in it
  Runs,     // the runs of a study: as their features are found, then as they are filled
};

// Where a run of many searches stands: the Current-th of Total things
// counted (1 to Total) is under way. A front end makes its text
// (ProgressCountText).
struct ProgressCount {
  ProgressUnit Unit = ProgressUnit::Targets;
  std::size_t Current = 0;
  std::size_t Total = 0;

  bool operator==(const ProgressCount&) const = default;
};

// What a search tells the world while it runs, and asks of it. The search
// calls it only from the thread that started the search.
class SearchProgress {
 public:
  virtual ~SearchProgress() = default;

  // The status line's text; the empty text clears it. Need not reach the
  // screen before the next Repaint, and must be cheap.
  virtual void ShowStatus(const std::string& text) = 0;
  // Shows the status as it now stands, at once; handles no user input.
  virtual void Repaint() = 0;
  // Shows, at once, where a run of many searches stands. By default
  // nothing: a host that shows only one search's progress ignores it.
  virtual void ShowCount(const ProgressCount&) {}
  // Which of the search's progress repaints the host wants; asked once per
  // search. Only the search's progress repaints depend on it: every other
  // Repaint() of a command is made whatever the answer.
  virtual ProgressRepaints ProgressPace() const { return ProgressRepaints::Every; }
  // For a Paced host: whether a progress repaint is due now. Asked often
  // while the search has passed a cadence point it has not shown, so it
  // must be cheap (a clock reading).
  virtual bool RepaintDue() { return false; }
  // Whether the search should end now, with nothing kept: asked before the
  // first block of combinations the search looks at and then every few
  // hundred blocks (microseconds apart), so it must be cheap (a flag's
  // reading). Once true, it stays true for that search.
  virtual bool StopRequested() { return false; }
};

// Progress that nobody sees and no search stops for.
class SilentProgress : public SearchProgress {
 public:
  void ShowStatus(const std::string&) override {}
  void Repaint() override {}
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::None; }
};

// "Combinations", NumberText(p), "% Completed", where p is
// floor((visits / totalCombinations) * 100): the quotient first, then the
// product, then the floor, in double precision (visit 29 of 100 shows 28).
std::string ProgressText(double visits, double totalCombinations);

// "spectrum K of N", "target K of N" or "run K of N": how the console and the window
// word a count.
std::string ProgressCountText(const ProgressCount& count);

// The repaint cadence for T = totalCombinations: a tick counter that counts
// visits returns to 0 when it reaches ResetAt, and a visit repaints when the
// counter, after that reset, equals RepaintAt. For T of 10 or more that is
// every ResetAt visits, starting at visit RepaintAt; below 10 every visit.
struct ProgressCadence {
  explicit ProgressCadence(double totalCombinations)
      : ResetAt(std::floor(totalCombinations / 10 + 1)),
        RepaintAt(std::floor(totalCombinations / 10)) {}

  double ResetAt;
  double RepaintAt;
};

}  // namespace kestrin
