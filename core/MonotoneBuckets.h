// Numbers put into evenly split buckets in their order, to find the few
// entries of a sorted table near a number without a search of the whole.
#pragma once

#include <cmath>
#include <cstdint>

namespace kestrin {

// A map of numbers onto buckets 0 .. Count()-1 that keeps their order: a
// number never falls in a lower bucket than a smaller number does. The
// buckets split [least, least + span] evenly; numbers beyond it fall in
// the first or the last, and every number falls in the first when the
// span gives no finite scale (0, infinite, or too small).
class MonotoneBuckets {
 public:
  MonotoneBuckets() = default;
  MonotoneBuckets(double least, double span, std::uint32_t count)
      : m_least(least), m_last(count - 1) {
    const double scale = static_cast<double>(m_last) / span;
    m_scale = std::isfinite(scale) && scale > 0 ? scale : 0;
  }

  std::uint32_t Count() const { return m_last + 1; }

  std::uint32_t Of(double value) const {
    // Rounded subtraction and product are monotone in the value, and so is
    // the clamp (a NaN position, from an infinite value times 0, goes
    // first).
    const double position = (value - m_least) * m_scale;
    if (!(position > 0)) return 0;
    if (position >= static_cast<double>(m_last)) return m_last;
    return static_cast<std::uint32_t>(position);
  }

 private:
  double m_least = 0;
  double m_scale = 0;
  std::uint32_t m_last = 0;
};

}  // namespace kestrin
