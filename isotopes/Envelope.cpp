#include "isotopes/Envelope.h"

#include <IsoSpec++/isoSpec++.h>
// After isoSpec++.h, which defines the macros it uses.
#include <IsoSpec++/element_tables.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/ElementMasses.h"

namespace kestrin {
namespace {

constexpr double IsotopologueThreshold = 1e-7;  // of the most abundant isotopologue
constexpr double PeakThreshold = 1e-3;          // of the tallest merged peak

// The isotopes of each element Kestrin knows, from IsoSpec's own table,
// gathered once: handing IsoSpec the numbers spares it writing and reading
// a formula's text for each of a run's tens of thousands of envelopes.
struct ElementIsotopes {
  std::vector<double> Masses;
  std::vector<double> Abundances;
};

const std::array<ElementIsotopes, ElementTableSize>& IsotopeTable() {
  static const std::array<ElementIsotopes, ElementTableSize> table = [] {
    std::array<ElementIsotopes, ElementTableSize> isotopes;
    for (std::size_t e = 0; e < ElementTableSize; ++e) {
      for (std::size_t i = 0; i < IsoSpec::isospec_number_of_isotopic_entries; ++i) {
        if (ElementSymbolAt(e) != IsoSpec::elem_table_symbol[i]) continue;
        isotopes[e].Masses.push_back(IsoSpec::elem_table_mass[i]);
        isotopes[e].Abundances.push_back(IsoSpec::elem_table_probability[i]);
      }
    }
    return isotopes;
  }();
  return table;
}

// The molecule of `formula` as IsoSpec holds it.
IsoSpec::Iso Molecule(const ElementFormula& formula) {
  const std::array<ElementIsotopes, ElementTableSize>& table = IsotopeTable();
  // On the stack: a run computes hundreds of thousands of envelopes.
  std::array<int, ElementTableSize> isotopeCounts{};
  std::array<int, ElementTableSize> atomCounts{};
  std::array<const double*, ElementTableSize> masses{};
  std::array<const double*, ElementTableSize> abundances{};
  int elements = 0;
  for (std::size_t e = 0; e < ElementTableSize; ++e) {
    if (formula.Counts[e] == 0) continue;
    const auto at = static_cast<std::size_t>(elements++);
    isotopeCounts[at] = static_cast<int>(table[e].Masses.size());
    atomCounts[at] = formula.Counts[e];
    masses[at] = table[e].Masses.data();
    abundances[at] = table[e].Abundances.data();
  }
  return IsoSpec::Iso(elements, isotopeCounts.data(), atomCounts.data(), masses.data(),
                      abundances.data());
}

}  // namespace

bool WithinEnvelopeAtoms(const ElementFormula& formula) {
  long long atoms = 0;
  for (const std::int32_t count : formula.Counts) atoms += count;
  return atoms <= MaxEnvelopeAtoms;
}

Envelope MassEnvelope(const ElementFormula& formula) {
  if (!WithinEnvelopeAtoms(formula)) return {};
  IsoSpec::Iso molecule = Molecule(formula);
  const double lightest = molecule.getLightestPeakMass();
  // Tables of 100 rather than IsoSpec's 1000: a run computes tens of
  // thousands of small envelopes, whose allocations then dominate.
  IsoSpec::IsoThresholdGenerator isotopologues(std::move(molecule), IsotopologueThreshold, false,
                                               100, 100);

  // Room for the peaks of a few thousand daltons, so that the sums are
  // not moved as peaks are met (they were a tenth of the allocations of a
  // run with isotopes).
  constexpr std::size_t UsualPeaks = 32;
  std::vector<double> weightedMass;
  std::vector<double> abundance;
  weightedMass.reserve(UsualPeaks);
  abundance.reserve(UsualPeaks);
  while (isotopologues.advanceToNextConfiguration()) {
    // The excess mass over the lightest, counted in 13C spacings, rounds to
    // the isotopologue's peak: its 13C atoms add exactly that, and the
    // rarer heavy isotopes (2H, 15N, 18O, 34S) differ from it by under
    // 0.007 u a neutron, which even tens of them within 20000 atoms keep
    // far below half a spacing. Rounding the excess in whole u would not:
    // 150 13C atoms are 150.503 u.
    const double mass = isotopologues.mass();
    const double probability = isotopologues.prob();
    // (Adding a half and truncating rounds the excess, which is never below
    // 0 by more than a rounding error; std::lround's library call cost a
    // twentieth of a run.)
    const auto k = static_cast<std::size_t>((mass - lightest) / IsotopeSpacing + 0.5);
    if (k >= abundance.size()) {
      weightedMass.resize(k + 1, 0.0);
      abundance.resize(k + 1, 0.0);
    }
    weightedMass[k] += mass * probability;
    abundance[k] += probability;
  }

  Envelope envelope;
  const double tallest = *std::max_element(abundance.begin(), abundance.end());
  std::size_t end = abundance.size();
  while (end > 1 && abundance[end - 1] < PeakThreshold * tallest) --end;
  envelope.Peaks.reserve(end);
  for (std::size_t k = 0; k < end; ++k) {
    const double mass = abundance[k] > 0 ? weightedMass[k] / abundance[k]
                                         : lightest + static_cast<double>(k) * IsotopeSpacing;
    envelope.Peaks.push_back({mass, abundance[k]});
  }
  return envelope;
}

}  // namespace kestrin
