#include "core/ElementMasses.h"

#include <array>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

namespace kestrin {
namespace {

struct Element {
  std::string_view Symbol;
  double Mass;
};

// The atomic mass of each element's most abundant isotope, in u, with every
// digit that the Atomic Mass Evaluation 2020 gives (W.J. Huang, M. Wang et
// al., Chinese Physics C 45, 030002 and 030003, 2021; its table of atomic
// masses). Atomic masses include the electrons, which is why an ion's
// adduct mass corrects for the electrons it has lost or gained.
constexpr std::array<Element, 19> Elements = {{
    {"H", 1.007825031898},   // 1H
    {"Li", 7.01600343426},   // 7Li
    {"C", 12.0},             // 12C, exactly, by definition of u
    {"N", 14.00307400425},   // 14N
    {"O", 15.99491461926},   // 16O
    {"F", 18.99840316207},   // 19F
    {"Na", 22.98976928195},  // 23Na
    {"Mg", 23.985041689},    // 24Mg
    {"Si", 27.97692653442},  // 28Si
    {"P", 30.97376199768},   // 31P
    {"S", 31.97207117354},   // 32S
    {"Cl", 34.968852694},    // 35Cl
    {"K", 38.96370648482},   // 39K
    {"Ca", 39.96259085},     // 40Ca
    {"Fe", 55.934935537},    // 56Fe
    {"Zn", 63.929141776},    // 64Zn
    {"Br", 78.918337574},    // 79Br
    {"Ag", 106.905091509},   // 107Ag
    {"I", 126.904472592},    // 127I
}};

bool IsCapital(char c) { return c >= 'A' && c <= 'Z'; }
bool IsSmall(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string Quoted(std::string_view text) {
  std::string quoted = "\"";
  quoted += text;
  quoted += '"';
  return quoted;
}

}  // namespace

std::optional<double> ElementMass(std::string_view symbol) {
  for (const Element& element : Elements) {
    if (element.Symbol == symbol) return element.Mass;
  }
  return std::nullopt;
}

NotationError::NotationError(const std::string& subject, std::string_view text, std::size_t offset,
                             std::string reason)
    : std::invalid_argument(subject + " " + Quoted(text) + " cannot be read at character " +
                            std::to_string(offset + 1) + ": " + reason),
      m_offset(offset),
      m_reason(std::move(reason)) {}

double FormulaMass(std::string_view formula) {
  const auto fail = [&](std::size_t at, std::string reason) {
    return NotationError("the formula", formula, at, std::move(reason));
  };
  if (formula.empty()) throw fail(0, "expected an element symbol");
  double mass = 0;
  std::size_t at = 0;
  while (at < formula.size()) {
    const std::size_t symbolStart = at;
    if (!IsCapital(formula[at])) throw fail(at, "expected an element symbol");
    ++at;
    if (at < formula.size() && IsSmall(formula[at])) ++at;
    const std::string_view symbol = formula.substr(symbolStart, at - symbolStart);
    const std::optional<double> elementMass = ElementMass(symbol);
    if (!elementMass) throw fail(symbolStart, "unknown element " + Quoted(symbol));

    int count = 1;
    const std::size_t countStart = at;
    while (at < formula.size() && IsDigit(formula[at])) ++at;
    if (at > countStart) {
      const std::errc error =
          std::from_chars(formula.data() + countStart, formula.data() + at, count).ec;
      if (error == std::errc::result_out_of_range) throw fail(countStart, "a count too large");
      if (count == 0) throw fail(countStart, "a count of 0");
    }
    mass += count * *elementMass;
  }
  return mass;
}

}  // namespace kestrin
