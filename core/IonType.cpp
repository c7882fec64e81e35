#include "core/IonType.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace kestrin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

// Reads the digits at `at` into `number` and moves `at` past them; leaves
// `number` as it is when there are none.
std::errc ReadDigits(std::string_view text, std::size_t& at, int& number) {
  const std::size_t start = at;
  while (at < text.size() && IsDigit(text[at])) ++at;
  if (at == start) return std::errc{};
  return std::from_chars(text.data() + start, text.data() + at, number).ec;
}

// The charge an adduct term's formula brings, once: the ions the field
// writes as adducts, and the neutral molecules it writes as gains and
// losses. A formula of neither is of no known charge.
struct Carrier {
  std::string_view Formula;
  int Charge;
};
constexpr Carrier Carriers[] = {
    {"H", 1},      {"Li", 1},    {"Na", 1},      {"K", 1},       {"Ag", 1},   {"NH4", 1},
    {"Mg", 2},     {"Ca", 2},    {"Zn", 2},      {"F", -1},      {"Cl", -1},  {"Br", -1},
    {"I", -1},     {"CHO2", -1}, {"C2H3O2", -1}, {"C2F3O2", -1}, {"NO3", -1}, {"HSO4", -1},
    {"H2PO4", -1}, {"H2O", 0},   {"NH3", 0},     {"CO", 0},      {"CO2", 0},  {"CH4O", 0},
    {"C2H3N", 0},  {"CH2O2", 0}, {"C2H4O2", 0},
};

std::optional<int> CarrierCharge(const ElementFormula& formula) {
  static const std::vector<std::pair<ElementFormula, int>> carriers = [] {
    std::vector<std::pair<ElementFormula, int>> parsed;
    for (const Carrier& carrier : Carriers) {
      parsed.emplace_back(ParseFormula(carrier.Formula), carrier.Charge);
    }
    return parsed;
  }();
  for (const auto& [carrier, charge] : carriers) {
    if (carrier == formula) return charge;
  }
  return std::nullopt;
}

// "2+", "1-".
std::string ChargeText(long long charge) {
  return std::to_string(charge < 0 ? -charge : charge) + (charge < 0 ? '-' : '+');
}

}  // namespace

double IonType::Mz(double neutralMass) const {
  return (neutralMass + AdductMass) / std::abs(Charge);
}

IonType ParseIonType(std::string_view text) {
  const auto fail = [&](std::size_t at, std::string reason) {
    return NotationError("the ion type", text, at, std::move(reason));
  };
  if (text.empty() || text[0] != '[') throw fail(0, "expected \"[M\"");
  std::size_t at = 1;
  while (at < text.size() && IsDigit(text[at])) ++at;
  if (at > 1 && at < text.size() && text[at] == 'M') {
    const std::string multiple(text.substr(1, at));  // the digits and the M: "2M"
    throw fail(1, "multimers such as \"" + multiple + "\" are not supported");
  }
  if (at > 1 || at == text.size() || text[at] != 'M') throw fail(1, "expected \"M\"");
  ++at;

  double terms = 0;
  ElementFormula adduct;
  // The charge the terms carry, while every term's is known.
  std::optional<long long> carried = 0;
  bool charged = false;
  while (at < text.size() && IsSign(text[at])) {
    const int sign = text[at] == '+' ? 1 : -1;
    ++at;
    const std::size_t countStart = at;
    int count = 1;
    if (ReadDigits(text, at, count) != std::errc{}) throw fail(countStart, "a count too large");
    if (count == 0) throw fail(countStart, "a count of 0");
    const std::size_t formulaStart = at;
    while (at < text.size() && !IsSign(text[at]) && text[at] != ']') ++at;
    const std::string_view formula = text.substr(formulaStart, at - formulaStart);
    try {
      terms += sign * count * FormulaMass(formula);
      const ElementFormula counts = ParseFormula(formula);
      adduct.Add(counts, sign * count);
      const std::optional<int> charge = CarrierCharge(counts);
      if (!charge) carried.reset();
      if (carried && charge) *carried += static_cast<long long>(sign) * count * *charge;
      charged = charged || (charge && *charge != 0);
    } catch (const NotationError& error) {
      throw fail(formulaStart + error.Offset(), error.Reason());
    } catch (const std::overflow_error& error) {
      throw fail(formulaStart, error.what());
    }
  }
  if (at == text.size() || text[at] != ']') throw fail(at, "expected \"+\", \"-\" or \"]\"");
  ++at;

  const std::size_t chargeStart = at;
  int magnitude = 1;
  if (ReadDigits(text, at, magnitude) != std::errc{}) throw fail(chargeStart, "a charge too large");
  if (at == text.size() || !IsSign(text[at])) {
    throw fail(at, "expected the charge, such as \"+\", \"2+\" or \"-\"");
  }
  if (magnitude == 0) throw fail(chargeStart, "a charge of 0");
  const int charge = text[at] == '+' ? magnitude : -magnitude;
  ++at;
  if (at != text.size()) throw fail(at, "expected nothing after the charge");
  // Terms of known charges that sum to another charge are a slip, a sign
  // or a count; neutral terms alone, as no term, leave the charge to the
  // electrons, "[M-H2O]+" as "[M]+".
  if (carried && charged && *carried != charge) {
    throw fail(chargeStart,
               "its adducts carry " +
                   (*carried == 0 ? "no charge" : "a charge of " + ChargeText(*carried)) +
                   ", not " + ChargeText(charge));
  }

  return IonType{std::string(text), charge, terms - charge * ElectronMass, adduct};
}

std::vector<IonType> ParseIonTypes(std::string_view list) {
  std::vector<IonType> ions;
  std::size_t itemStart = 0;
  while (true) {
    const std::size_t comma = std::min(list.find(',', itemStart), list.size());
    std::size_t first = itemStart;
    std::size_t last = comma;
    while (first < last && (list[first] == ' ' || list[first] == '\t')) ++first;
    while (last > first && (list[last - 1] == ' ' || list[last - 1] == '\t')) --last;
    if (first == last) throw NotationError("the ion list", list, first, "expected an ion type");
    ions.push_back(ParseIonType(list.substr(first, last - first)));
    if (comma == list.size()) return ions;
    itemStart = comma + 1;
  }
}

}  // namespace kestrin
