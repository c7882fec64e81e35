// The isotope envelope of an element formula, as a peak picker reports it.
#pragma once

#include <vector>

namespace kestrin {

struct ElementFormula;

// One isotope peak: an m/z (or a mass) and its share of all molecules.
struct IsotopePeak {
  double Mz;
  double Abundance;

  bool operator==(const IsotopePeak&) const = default;
};

// The mass of 13C less that of 12C, in u: the spacing of the isotope peaks
// of organic molecules.
inline constexpr double IsotopeSpacing = 1.0033548;

// Peaks[k] is the k-th isotope peak: the monoisotopic one first, then one
// for each further nominal mass, M+1, M+2, ...
struct Envelope {
  std::vector<IsotopePeak> Peaks;
};

// The isotopic fine structure of `formula` (no negative count, not empty)
// from IsoSpec, with the isotope masses and abundances IsoSpec holds,
// merged into one peak per nominal mass as a peak picker at ordinary
// resolution reports it: the abundance-weighted mass of the isotopologues
// of that nominal mass and their summed abundance. Isotopologues below
// 10^-7 of the most abundant one are left out (together well under 10^-4 of
// all molecules up to several kDa); the envelope ends with its last peak of
// at least 10^-3 of its tallest. A peak that no isotopologue reaches (the
// first ones of a large molecule) has an abundance of 0 and the mass of
// the lightest isotopologue plus k IsotopeSpacing. Masses are of neutral
// molecules, in u.
// Returns no peak for a formula of more than MaxEnvelopeAtoms atoms, whose
// fine structure would take IsoSpec minutes and gigabytes.
Envelope MassEnvelope(const ElementFormula& formula);

// About 300 kDa of organic matter.
inline constexpr long long MaxEnvelopeAtoms = 20000;

// Whether `formula` has at most MaxEnvelopeAtoms atoms, the envelopes
// MassEnvelope computes.
bool WithinEnvelopeAtoms(const ElementFormula& formula);

}  // namespace kestrin
