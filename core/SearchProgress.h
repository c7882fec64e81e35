// The search's progress texts and the pace of its repaints.
#pragma once

#include <cmath>
#include <string>

namespace kestrin {

// "Combinations", NumberText(p), "% Completed", where p is
// floor((visits / totalCombinations) * 100): the quotient first, then the
// product, then the floor, in double precision (visit 29 of 100 shows 28).
std::string ProgressText(double visits, double totalCombinations);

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
