// A peak: an m/z with an intensity.
#pragma once

namespace kestrin {

// One peak of a spectrum, observed or stored (a 32-bit value widened
// exactly): its m/z and its intensity, in the source's own units.
struct Peak {
  double Mz;
  double Intensity;

  bool operator==(const Peak&) const = default;
};

}  // namespace kestrin
