// Monoisotopic masses of elements, and element formulas ("C6H10O5", "NH4")
// as texts, masses and counts.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kestrin {

// The electron's mass in u (CODATA 2018).
inline constexpr double ElectronMass = 0.000548579909065;

// The atomic mass in u of the most abundant isotope of the element written
// `symbol` ("H", "Na"), from the one table of element masses in
// ElementMasses.cpp; nullopt for a symbol the table does not hold.
std::optional<double> ElementMass(std::string_view symbol);

// How many elements the table holds; an element is known by its index in it.
inline constexpr std::size_t ElementTableSize = 19;

// The symbol of the element at `index` (below ElementTableSize).
std::string_view ElementSymbolAt(std::size_t index);

// The one error type of Kestrin's chemical notation: an element formula, an
// ion type or a list of ion types that cannot be read. what() is one
// sentence for the user that names the whole text, where its reading
// stopped and why:
//   the ion type "[M+Xx]+" cannot be read at character 4: unknown element "Xx"
class NotationError : public std::invalid_argument {
 public:
  // `subject` says what the text is ("the formula"); `offset` counts from 0
  // and is shown counted from 1.
  NotationError(const std::string& subject, std::string_view text, std::size_t offset,
                std::string reason);

  std::size_t Offset() const { return m_offset; }
  const std::string& Reason() const { return m_reason; }

 private:
  std::size_t m_offset;
  std::string m_reason;
};

// The monoisotopic mass in u of an element formula: element symbols (a
// capital letter and at most one small letter), each followed by an
// optional count (a whole number from 1; none means 1), as "C6H10O5",
// "NH4", "HCOO" or "C2H3O2". A symbol may stand more than once. The mass is
// the sum, in the order written, of count * ElementMass(symbol). Throws
// NotationError, subject "the formula", for an empty text, a character
// where a symbol belongs that cannot start one, a symbol the table does not
// hold, and a count of 0 or one beyond the range of int.
double FormulaMass(std::string_view formula);

// An element formula as counts: each element's number of atoms, by its
// index in the table. Counts may be negative while formulas are summed (a
// loss, "-H2O", or an ion type that removes atoms); a molecule has none.
struct ElementFormula {
  std::array<std::int32_t, ElementTableSize> Counts{};

  // Adds `times` times `other`, element by element. Throws
  // std::overflow_error, naming the element, when a count would leave the
  // range of int32, and then changes nothing.
  void Add(const ElementFormula& other, std::int32_t times = 1);
  bool IsEmpty() const;
  bool HasNegativeCount() const;

  bool operator==(const ElementFormula&) const = default;
};

// The monoisotopic mass in u of the counts: count * ElementMass, summed in
// the table's order of elements.
double FormulaMass(const ElementFormula& formula);

// Reads an element formula as FormulaMass reads it, under the same errors,
// into its counts; also throws NotationError when an element's atoms add up
// beyond the range of int32.
ElementFormula ParseFormula(std::string_view formula);

// The formula in Hill order: C first, then H, then the other elements
// alphabetically; without C, every element alphabetically. A count of 1 is
// not written: "C62H104N4O46", "H2O", "NaCl". "" for an empty formula. The
// formula must have no negative count.
std::string HillFormulaText(const ElementFormula& formula);
// HillFormulaText appended to `text`.
void AppendHillFormula(std::string& text, const ElementFormula& formula);

}  // namespace kestrin
