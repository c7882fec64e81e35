// Monoisotopic masses of elements and of element formulas ("C6H10O5", "NH4").
#pragma once

#include <cstddef>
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

}  // namespace kestrin
