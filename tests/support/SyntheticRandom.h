// The random numbers of generated runs.
#pragma once

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>

namespace kestrin::testing {

// Random numbers drawn from the engine's bits by this code rather than by
// the standard library's distributions, whose algorithms each library
// chooses: the same seed then gives the same numbers with any compiler.
class SyntheticRandom {
 public:
  explicit SyntheticRandom(std::uint64_t seed) : m_engine(seed) {}

  // In [0, 1), from the top 53 bits.
  double Unit() { return static_cast<double>(m_engine() >> 11) * 0x1.0p-53; }
  double Uniform(double low, double high) { return low + (high - low) * Unit(); }
  // A whole number from `low` to `high`, both included.
  int Between(int low, int high) {
    return low + static_cast<int>(Unit() * static_cast<double>(high - low + 1));
  }
  // A standard normal value (Box-Muller, one of its pair).
  double Normal() {
    const double away = 1.0 - Unit();  // in (0, 1], where the logarithm is finite
    return std::sqrt(-2.0 * std::log(away)) * std::cos(2.0 * std::numbers::pi * Unit());
  }

 private:
  std::mt19937_64 m_engine;
};

}  // namespace kestrin::testing
