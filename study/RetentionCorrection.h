// A run's retention-time drift, corrected by a monotone map from its own
// time to the study's aligned time.
#pragma once

#include <vector>

namespace kestrin {

// One feature a run shares with the study: its apex in the run's own time
// and the study's time for it (the median of the runs' apexes), minutes.
struct SharedApex {
  double Own = 0;
  double Study = 0;
};

// A non-decreasing piecewise-linear map through knots fitted to the shared
// apexes: the study times, taken in the order of the run's times, are made
// non-decreasing by pooling adjacent violators (an isotonic fit, so that a
// feature matched wrongly pulls its neighbours a little instead of folding
// time back), apexes of one own time pooled first. Between knots it is
// linear; before the first and after the last it keeps the end knot's
// shift, as a drift seen nowhere beyond the ends cannot be extrapolated.
// Without knots it is the identity.
class RetentionCorrection {
 public:
  struct Knot {
    double Own = 0;
    double Study = 0;
    bool operator==(const Knot&) const = default;
  };

  RetentionCorrection() = default;
  // Knots as Fit or Knots() gave them: own times strictly increasing,
  // study times non-decreasing.
  explicit RetentionCorrection(std::vector<Knot> knots) : m_knots(std::move(knots)) {}

  static RetentionCorrection Fit(std::vector<SharedApex> apexes);

  // The run's time `own` in the study's time.
  double ToStudy(double own) const;
  // The run's own time of the study's time `study`: the least own time
  // that maps to it where the map is flat.
  double ToOwn(double study) const;

  const std::vector<Knot>& Knots() const { return m_knots; }
  bool operator==(const RetentionCorrection&) const = default;

 private:
  std::vector<Knot> m_knots;
};

}  // namespace kestrin
