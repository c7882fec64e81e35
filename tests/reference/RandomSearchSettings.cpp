#include "reference/RandomSearchSettings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/NumberConversions.h"

namespace kestrin::testing {
namespace {

class Dice {
 public:
  explicit Dice(std::uint64_t seed) : m_engine(seed) {}

  int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }
  double Real(double low, double high) {
    return std::uniform_real_distribution<double>(low, high)(m_engine);
  }
  bool Chance(double probability) { return Real(0, 1) < probability; }

 private:
  std::mt19937_64 m_engine;
};

// A mass text of the form's kind; "fixed" is the one mass of a form whose
// masses are all equal.
std::string MassText(Dice& dice, int kind, const std::string& fixed) {
  switch (kind) {
    case 0:
      return std::to_string(dice.Between(1, 300));
    case 1:
      return NumberText(std::round(dice.Real(10, 400) * 10000) / 10000);
    case 2: {
      const double mass = std::round(dice.Real(1, 100) * 1000) / 1000;
      return NumberText(dice.Chance(0.35) ? -mass : mass);
    }
    case 3:
      return fixed;
    case 4:
      return NumberText(std::pow(10.0, dice.Between(-3, 6)) * dice.Between(1, 9));
    default: {
      static const char* const tenths[] = {"0.1", "0.2", "0.3", "0.7", "-0.1", "-0.3", "1.1"};
      return tenths[dice.Between(0, 6)];
    }
  }
}

// The ratio of one combination, rounded as a visit rounds it.
double RatioOf(const SearchSettings& settings, const std::array<int, MaxGroups>& counts) {
  double sum = 0;
  for (int k = 0; k < settings.GroupCount; ++k) {
    sum = sum + settings.MassValues[k] * static_cast<double>(counts[k]);
  }
  return (sum + settings.AdductMass) / std::fabs(settings.ChargeValue);
}

// An adduct mass of a random kind, some of them on the scale of the masses.
double AdductMass(Dice& dice, const SearchSettings& settings) {
  switch (dice.Between(0, 6)) {
    case 0:
      return 1.00727646688;
    case 1:
      return 22.989218;
    case 2:
      return -1.00727646688;
    case 3:
      return std::ldexp(1.0, -40) * (dice.Chance(0.5) ? 1 : -1);
    case 4:
      return dice.Chance(0.5) ? 1e12 : -3e9;
    case 5:
      return -settings.MassValues[0] * dice.Real(0, 3);
    default:
      return settings.MassValues[0] * 0.5 + 0.1;
  }
}

void PlaceRange(Dice& dice, SearchSettings& settings) {
  std::array<int, MaxGroups> counts{};
  for (int k = 0; k < settings.VariedCount; ++k) counts[k] = dice.Between(0, settings.MaxCounts[k]);
  const double ratio = RatioOf(settings, counts);
  static const double widths[] = {0, 1e-9, 0.01, 0.5, 5, 100, 1e4};
  const double width = widths[dice.Between(0, 6)];
  const double infinity = HUGE_VAL;
  switch (dice.Between(0, 8)) {
    case 0:
      settings.LowValue = settings.HighValue = ratio;
      break;
    case 1:
      settings.LowValue = ratio;
      settings.HighValue = ratio + width;
      break;
    case 2:
      settings.LowValue = ratio - width;
      settings.HighValue = ratio;
      break;
    case 3:
      settings.LowValue = std::nextafter(ratio, infinity);
      settings.HighValue = ratio + width;
      break;
    case 4:
      settings.LowValue = ratio - width;
      settings.HighValue = std::nextafter(ratio, -infinity);
      break;
    case 5:
      settings.LowValue = -1e12;
      settings.HighValue = 1e12;
      break;
    case 6:
      settings.LowValue = ratio + width + 1;
      settings.HighValue = ratio - width;
      break;
    case 7:
      settings.LowValue = -width;
      settings.HighValue = width;
      break;
    default:
      settings.LowValue = ratio - width;
      settings.HighValue = ratio + width;
      break;
  }
}

SearchSettings RandomForm(std::uint64_t seed, std::uint64_t maxVisits, bool withAdduct) {
  Dice dice(seed);
  FormState state;
  const int rows = dice.Between(1, MaxGroups);
  const int kind = dice.Between(0, 5);
  const std::string fixed = dice.Chance(0.5) ? "100" : NumberText(dice.Real(0.01, 50));
  static const char* const charges[] = {"1", "2", "3", "-1", "-2", "-3", "0.5", "7", "-0.25"};
  state.Charge = charges[dice.Between(0, 8)];

  // Maxima in row order within what is left of the budget of visits; a row
  // that gets no budget ends the varied rows with a maximum of 0.
  std::uint64_t budget = std::max<std::uint64_t>(maxVisits, 1);
  bool variedEnded = false;
  for (int k = 0; k < MaxGroups; ++k) {
    GroupRow& row = state.Rows[k];
    // A mass of "0" or an empty one ends the counted rows.
    const bool zeroMass = k >= rows || (k > 0 && dice.Chance(0.08));
    row.Mass = !zeroMass ? MassText(dice, kind, fixed) : dice.Chance(0.5) ? "0" : "";
    const bool beyondRows = k >= rows && !dice.Chance(0.25);
    int maximum = 0;
    if (!beyondRows && !(k > 0 && dice.Chance(0.07))) {
      const std::uint64_t room = variedEnded ? 40 : budget - 1;
      const int cap = static_cast<int>(std::min<std::uint64_t>(room, dice.Chance(0.1) ? 2000 : 30));
      maximum = cap >= 1 ? dice.Between(k == 0 ? 0 : 1, cap) : 0;
    }
    if (!variedEnded) {
      if (k > 0 && maximum == 0) {
        variedEnded = true;
      } else {
        budget /= static_cast<std::uint64_t>(maximum + 1);
      }
    }
    row.MaxCount = std::to_string(maximum);
  }
  SearchSettings settings = DeriveSearchSettings(state);
  if (withAdduct) settings.AdductMass = AdductMass(dice, settings);
  PlaceRange(dice, settings);
  return settings;
}

}  // namespace

void AddRandomRules(std::uint64_t seed, SearchSettings& settings) {
  Dice dice(seed);
  auto rules = std::make_shared<CountRules>();
  const int count = dice.Between(1, 3);
  for (int r = 0; r < count; ++r) {
    CountRule rule;
    std::int64_t valueAtCounts = 0;
    for (int k = 0; k < settings.GroupCount; ++k) {
      if (dice.Chance(0.3)) continue;
      rule.Coefficients[k] = dice.Between(-3, 3);
      const int atCount = dice.Between(0, std::max<int>(settings.MaxCounts[k], 0));
      valueAtCounts += rule.Coefficients[k] * atCount;
    }
    rule.Constant = -valueAtCounts + dice.Between(-2, 2);
    static const RuleRelation relations[] = {RuleRelation::AtMost, RuleRelation::AtLeast,
                                             RuleRelation::Below, RuleRelation::Above,
                                             RuleRelation::Equal};
    rule.Relation = relations[dice.Between(0, 4)];
    rules->push_back(rule);
  }
  settings.Rules = std::move(rules);
}

std::uint64_t VisitsOf(const SearchSettings& settings) {
  std::uint64_t visits = 1;
  for (int k = 0; k < settings.VariedCount; ++k) {
    visits *= static_cast<std::uint64_t>(settings.MaxCounts[k] + 1);
  }
  return visits;
}

SearchSettings RandomSearchSettings(std::uint64_t seed, std::uint64_t maxVisits) {
  return RandomForm(seed, maxVisits, false);
}

SearchSettings RandomIonSearchSettings(std::uint64_t seed, std::uint64_t maxVisits) {
  return RandomForm(seed, maxVisits, true);
}

}  // namespace kestrin::testing
