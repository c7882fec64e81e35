// Ion types in the usual notation of mass spectrometry: "[M+H]+", "[M+2H]2+",
// "[M+H+Na]2+", "[M-H]-", "[M+HCOO]-".
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/ElementMasses.h"  // NotationError, the error of every reading below

namespace kestrin {

// One ion type: a neutral molecule M with adducts added or removed, and a
// charge. A combination of summed mass s is an ion of this type at the
// ratio (s + AdductMass) / |Charge|.
struct IonType {
  std::string Text;  // as given, "[M+2H]2+"
  int Charge = 1;    // z, signed and never 0: +2 for "2+", -1 for "-"
  // a, in u: the sum of the adduct terms' monoisotopic masses, each with its
  // sign and count, minus z electron masses (a positive ion has lost z
  // electrons, a negative one gained |z|).
  double AdductMass = 0;
  // The adduct terms as element counts, each with its sign and count: -H
  // for "[M-H]-", H2 for "[M+2H]2+". No electron is counted in it.
  ElementFormula AdductFormula;

  // (neutralMass + AdductMass) / |Charge|: the adduct is added to the whole
  // mass first and the sum divided once, so that every caller rounds alike.
  double Mz(double neutralMass) const;
};

// Reads one ion type, written without blanks:
//   "[M" { ("+" | "-") [count] formula } "]" [count] ("+" | "-")
// where a formula is an element formula as FormulaMass reads it and runs to
// the next "+", "-" or "]", and a count is a whole number from 1 (none
// means 1). A charge of "+" or "-" alone is 1. "[M]+" with no term is
// accepted: M itself less an electron, a radical cation. A multiplier on M
// ("[2M+H]+", a multimer) is refused, since the ratio of an ion type is
// defined on one M. When every term is an ion or a neutral molecule of the
// usual adducts (H, Na, NH4, Cl, HCOO, H2O, ...; a formula of atoms in
// any order) and one is an ion, their charges must sum to the charge: a
// term of another formula is of no known charge, and neutral terms alone
// leave the charge to the electrons, as "[M]+".
// Throws NotationError, subject "the ion type", naming the whole text, the
// character where reading stopped and why: a text that does not follow the
// notation, an unknown element, a count or a charge of 0, a count or charge
// beyond the range of int, an adduct with more atoms than int32 counts, a
// multimer, adducts that carry another charge than the one written (the
// reason says which: "[M+2H]2-", "its adducts carry a charge of 2+, not
// 2-").
IonType ParseIonType(std::string_view text);

// Reads a comma-separated list of ion types, "[M+H]+, [M+2H]2+", keeping
// their order; blanks and tabs around each item are dropped. Throws
// NotationError: subject "the ion list", naming the whole list, for an
// empty item; ParseIonType's error, naming the item, for an item that does
// not read.
std::vector<IonType> ParseIonTypes(std::string_view list);

}  // namespace kestrin
