// How alike an observed isotope envelope is to its prediction.
#pragma once

#include <span>

namespace kestrin {

// The square of the normalised spectral-contrast angle of the two
// envelopes (intensities by isotope position, of one length), 1 - 2θ/π
// with cos θ their normalised dot product: 1 when they are proportional,
// 0 when no position holds both. A missing isotope is an observed 0.
// Squared so that 0.5 means likely on real envelopes: the angle's 0.7
// (about 0.5 squared) parted the real compositions of a pooled glycan run
// from the others, and an envelope missing its tallest isotope, or
// holding another ion's peak there, stays below it. 0 when either is all
// zeros.
double EnvelopeAngleScore(std::span<const double> observed, std::span<const double> predicted);

}  // namespace kestrin
