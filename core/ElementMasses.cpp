#include "core/ElementMasses.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <limits>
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
constexpr std::array<Element, ElementTableSize> Elements = {{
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

std::optional<std::size_t> ElementIndex(std::string_view symbol) {
  for (std::size_t i = 0; i < Elements.size(); ++i) {
    if (Elements[i].Symbol == symbol) return i;
  }
  return std::nullopt;
}

// Reads a formula term by term, in the order written, handing each
// element's index, its count and where its symbol starts to `onTerm`; the
// errors are FormulaMass's.
template <typename OnTerm>
void ReadFormulaTerms(std::string_view formula, OnTerm onTerm) {
  const auto fail = [&](std::size_t at, std::string reason) {
    return NotationError("the formula", formula, at, std::move(reason));
  };
  if (formula.empty()) throw fail(0, "expected an element symbol");
  std::size_t at = 0;
  while (at < formula.size()) {
    const std::size_t symbolStart = at;
    if (!IsCapital(formula[at])) throw fail(at, "expected an element symbol");
    ++at;
    if (at < formula.size() && IsSmall(formula[at])) ++at;
    const std::string_view symbol = formula.substr(symbolStart, at - symbolStart);
    const std::optional<std::size_t> index = ElementIndex(symbol);
    if (!index) throw fail(symbolStart, "unknown element " + Quoted(symbol));

    int count = 1;
    const std::size_t countStart = at;
    while (at < formula.size() && IsDigit(formula[at])) ++at;
    if (at > countStart) {
      const std::errc error =
          std::from_chars(formula.data() + countStart, formula.data() + at, count).ec;
      if (error == std::errc::result_out_of_range) throw fail(countStart, "a count too large");
      if (count == 0) throw fail(countStart, "a count of 0");
    }
    onTerm(*index, count, symbolStart);
  }
}

}  // namespace

std::optional<double> ElementMass(std::string_view symbol) {
  const std::optional<std::size_t> index = ElementIndex(symbol);
  if (!index) return std::nullopt;
  return Elements[*index].Mass;
}

std::string_view ElementSymbolAt(std::size_t index) { return Elements.at(index).Symbol; }

NotationError::NotationError(const std::string& subject, std::string_view text, std::size_t offset,
                             std::string reason)
    : std::invalid_argument(subject + " " + Quoted(text) + " cannot be read at character " +
                            std::to_string(offset + 1) + ": " + reason),
      m_offset(offset),
      m_reason(std::move(reason)) {}

double FormulaMass(std::string_view formula) {
  double mass = 0;
  ReadFormulaTerms(formula, [&](std::size_t index, int count, std::size_t) {
    mass += count * Elements[index].Mass;
  });
  return mass;
}

void ElementFormula::Add(const ElementFormula& other, std::int32_t times) {
  std::array<std::int32_t, ElementTableSize> sum{};
  for (std::size_t i = 0; i < Counts.size(); ++i) {
    const std::int64_t count = std::int64_t{Counts[i]} + std::int64_t{times} * other.Counts[i];
    if (count > std::numeric_limits<std::int32_t>::max() ||
        count < std::numeric_limits<std::int32_t>::min()) {
      throw std::overflow_error("more atoms of " + std::string(Elements[i].Symbol) +
                                " than Kestrin can count");
    }
    sum[i] = static_cast<std::int32_t>(count);
  }
  Counts = sum;
}

bool ElementFormula::IsEmpty() const {
  return std::all_of(Counts.begin(), Counts.end(), [](std::int32_t n) { return n == 0; });
}

bool ElementFormula::HasNegativeCount() const {
  return std::any_of(Counts.begin(), Counts.end(), [](std::int32_t n) { return n < 0; });
}

double FormulaMass(const ElementFormula& formula) {
  double mass = 0;
  for (std::size_t i = 0; i < Elements.size(); ++i) mass += formula.Counts[i] * Elements[i].Mass;
  return mass;
}

ElementFormula ParseFormula(std::string_view formula) {
  ElementFormula counts;
  ReadFormulaTerms(formula, [&](std::size_t index, int count, std::size_t termStart) {
    ElementFormula term;
    term.Counts[index] = count;
    try {
      counts.Add(term);
    } catch (const std::overflow_error& error) {
      throw NotationError("the formula", formula, termStart, error.what());
    }
  });
  return counts;
}

namespace {

// The table's elements in Hill order, with carbon (C, H, then the others
// alphabetically) and without (all alphabetically), worked out once.
using ElementOrder = std::array<std::size_t, ElementTableSize>;

ElementOrder HillOrder(bool withCarbon) {
  ElementOrder order{};
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  const auto rank = [&](std::size_t i) {
    if (withCarbon && Elements[i].Symbol == "C") return 0;
    if (withCarbon && Elements[i].Symbol == "H") return 1;
    return 2;
  };
  std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (rank(a) != rank(b)) return rank(a) < rank(b);
    return Elements[a].Symbol < Elements[b].Symbol;
  });
  return order;
}

}  // namespace

std::string HillFormulaText(const ElementFormula& formula) {
  std::string text;
  AppendHillFormula(text, formula);
  return text;
}

void AppendHillFormula(std::string& text, const ElementFormula& formula) {
  static const ElementOrder withCarbon = HillOrder(true);
  static const ElementOrder withoutCarbon = HillOrder(false);
  static const std::size_t carbon = *ElementIndex("C");
  for (const std::size_t i : formula.Counts[carbon] > 0 ? withCarbon : withoutCarbon) {
    const std::int32_t count = formula.Counts[i];
    if (count <= 0) continue;
    text += Elements[i].Symbol;
    if (count > 1) {
      char digits[12];
      text.append(digits, std::to_chars(digits, digits + sizeof digits, count).ptr);
    }
  }
}

}  // namespace kestrin
