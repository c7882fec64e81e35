// Rules between the counts of a composition, such as "NeuAc <= HexNAc - 2",
// that every hit must keep.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/FormState.h"

namespace kestrin {

enum class RuleRelation { AtMost, AtLeast, Below, Above, Equal };  // <=, >=, <, >, =

// One rule, held as (left side - right side) compared with 0.
struct CountRule {
  // The coefficient of each row's count; 0 for rows the rule does not name.
  std::array<std::int64_t, MaxGroups> Coefficients{};
  std::int64_t Constant = 0;
  RuleRelation Relation = RuleRelation::Equal;
  // The rule as reports state it: its terms in the order written, joined by
  // " + " and " - ", a coefficient as "2 NeuAc", each name as the form
  // spells it (between double quotes when it is not a plain name), the
  // comparison between blanks: "NeuAc + NeuGc <= HexNAc - 2".
  std::string Text;
  // The names it gives that are no counted group's, as first written, each
  // once: those groups are not in the form, so their counts are 0 in every
  // composition (the shipped rules name groups a form may leave out).
  std::vector<std::string> UncountedNames;

  // Whether a combination of these counts keeps the rule. The sum cannot
  // overflow: ParseCountRule bounds every coefficient and the constant by
  // MaxRuleSum, and counts are at most 32767.
  template <typename Count>
  bool KeptBy(const std::array<Count, MaxGroups>& counts) const {
    std::int64_t value = Constant;
    for (int k = 0; k < MaxGroups; ++k) value += Coefficients[k] * counts[k];
    switch (Relation) {
      case RuleRelation::AtMost:
        return value <= 0;
      case RuleRelation::AtLeast:
        return value >= 0;
      case RuleRelation::Below:
        return value < 0;
      case RuleRelation::Above:
        return value > 0;
      case RuleRelation::Equal:
        break;
    }
    return value == 0;
  }
};

using CountRules = std::vector<CountRule>;

template <typename Count>
bool KeepsRules(const CountRules& rules, const std::array<Count, MaxGroups>& counts) {
  for (const CountRule& rule : rules) {
    if (!rule.KeptBy(counts)) return false;
  }
  return true;
}

// The largest whole number a rule may write, and the largest its numbers
// may add up to for one group or for the constant.
inline constexpr std::int64_t MaxRuleNumber = 1'000'000;
inline constexpr std::int64_t MaxRuleSum = 1'000'000'000;

// Reads one rule about the counted groups (rows 0 .. groupCount-1) of
// `form`:
//   rule := sum ("<=" | ">=" | "<" | ">" | "=") sum
//   sum  := ["+" | "-"] term {("+" | "-") term}
//   term := number | name | number ["*"] name
// with blanks and tabs anywhere between them. A number is a whole number
// of at most MaxRuleNumber; a name is a group's name, matched to the
// counted groups as SameGroupName matches names, written plain (an ASCII
// letter or "_", then letters, digits and "_") or between double quotes
// ("pmEnd+Na"). A name that no counted group has counts 0 and is listed in
// UncountedNames. Throws NotationError, subject "the rule", for a rule that
// cannot be read, that gives the name of more than one counted group, or
// that names no counted group at all.
CountRule ParseCountRule(std::string_view text, const FormState& form, int groupCount);

}  // namespace kestrin
