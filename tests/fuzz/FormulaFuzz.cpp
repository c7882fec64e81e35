// Any text as an element formula: it reads or fails with a NotationError
// whose offset lies within the text. A formula that reads has atoms and no
// negative count; its Hill text reads back to the same counts; the mass of
// its text is the mass of its counts; and as an ion type's one adduct,
// "[M+<text>]+", it gives the same atoms.
#include <cmath>
#include <string>
#include <string_view>

#include "core/ElementMasses.h"
#include "core/IonType.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ElementFormula formula;
  try {
    formula = ParseFormula(text);
  } catch (const NotationError& error) {
    fuzz::Check(error.Offset() <= size, "an error points beyond the text");
    return 0;
  }
  fuzz::Check(!formula.IsEmpty(), "a formula read with no atoms");
  fuzz::Check(!formula.HasNegativeCount(), "a formula read with a negative count");

  fuzz::Check(ParseFormula(HillFormulaText(formula)) == formula,
              "the Hill text reads as other counts");

  // The text's mass is summed in the order written, the counts' in the
  // table's order of elements, so the two may differ in the last bits
  // ("OCH" does). Every term is positive, so a sum of n products lies within
  // a relative (2n - 1) * 2^-53 of the exact mass, and the two sums within
  // 1e-12 of each other for texts of up to some 4400 terms: more than the
  // 4096 bytes libFuzzer gives an input.
  const double textMass = FormulaMass(text);
  const double countsMass = FormulaMass(formula);
  fuzz::Check(std::abs(textMass - countsMass) <= 1e-12 * countsMass,
              "the text and its counts weigh differently");

  const std::string ionText = "[M+" + std::string(text) + "]+";
  try {
    const IonType ion = ParseIonType(ionText);
    fuzz::Check(ion.AdductFormula == formula, "the ion type's adduct has other atoms");
    fuzz::Check(ion.Charge == 1, "the ion type's charge is not 1");
  } catch (const NotationError& error) {
    // A known carrier of another charge ("[M+Cl]+") is refused for that
    // alone.
    fuzz::Check(std::string_view(error.what()).find("its adducts carry") != std::string_view::npos,
                "a formula that reads fails as an ion type's adduct");
  }
  return 0;
}
