#include "annotation/TargetSearch.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/NumberConversions.h"
#include "core/SearchProgress.h"

namespace kestrin {

FormState ChargedAs(const FormState& form, const IonType& ion) {
  FormState state = form;
  state.Charge = std::to_string(ion.Charge);
  return state;
}

std::optional<std::string> SearchLimitsProblem(const FormState& form,
                                               const std::vector<IonType>& ions) {
  const FormState searched = ions.empty() ? form : ChargedAs(form, ions.front());
  return CheckSearchLimits(searched, DeriveSearchSettings(searched));
}

FormState TargetResult::SearchedForm() const {
  FormState state = *Form;
  state.LowMass = LowMass;
  state.HighMass = HighMass;
  return state;
}

bool SearchAroundTargets(const FormState& form, const std::vector<double>& targets,
                         const Tolerance& tolerance, const std::vector<IonType>& ions,
                         const std::shared_ptr<const CountRules>& rules, SearchProgress& progress,
                         const std::function<void(std::size_t, TargetResult&)>& onResult,
                         int isotopeError) {
  // One pass over the combinations for many targets at a time, one pass per
  // ion type (whose charge and adduct make the settings). A pass keeps up
  // to 500 hits of each of its targets until it ends, so at most this many
  // searches at a time bound that memory (about 12 MB). With several ion
  // types, a target's results wait for its last ion's pass.
  constexpr std::size_t SearchesAtOnce = 1024;
  const std::size_t ionCount = std::max<std::size_t>(ions.size(), 1);
  const std::size_t targetsAtOnce = std::max<std::size_t>(SearchesAtOnce / ionCount, 1);

  // The form and settings of each ion type, derived once; a target changes
  // only the range, which is read back from its texts.
  std::vector<std::shared_ptr<const FormState>> forms;
  std::vector<SearchSettings> settings;
  for (std::size_t ion = 0; ion < ionCount; ++ion) {
    forms.push_back(
        std::make_shared<const FormState>(ions.empty() ? form : ChargedAs(form, ions[ion])));
    settings.push_back(DeriveSearchSettings(*forms.back()));
    if (!ions.empty()) settings.back().AdductMass = ions[ion].AdductMass;
    settings.back().Rules = rules;
  }
  const auto resultOf = [&](std::size_t i, std::size_t ion) {
    TargetResult result;
    result.Form = forms[ion];
    result.IsotopeError = isotopeError;
    result.SearchedMz = isotopeError == 0 ? targets[i]
                                          : targets[i] - isotopeError * IsotopeSpacing /
                                                             std::fabs(settings[ion].ChargeValue);
    FormState range;
    SetTargetRange(range, result.SearchedMz, tolerance);
    result.LowMass = std::move(range.LowMass);
    result.HighMass = std::move(range.HighMass);
    result.Settings = settings[ion];
    result.Settings.LowValue = NumericValue(result.LowMass);
    result.Settings.HighValue = NumericValue(result.HighMass);
    result.Ion = ions.empty() ? nullptr : &ions[ion];
    result.IonPosition = ion;
    return result;
  };

  for (std::size_t from = 0; from < targets.size(); from += targetsAtOnce) {
    const std::size_t to = std::min(targets.size(), from + targetsAtOnce);
    // results[ion][i - from]: the search of target i for that ion type.
    std::vector<std::vector<TargetResult>> results(ionCount);
    for (std::size_t ion = 0; ion < ionCount; ++ion) {
      std::vector<TargetResult>& passResults = results[ion];
      passResults.reserve(to - from);
      std::vector<CombinationSearch::SearchWindow> windows;
      windows.reserve(to - from);
      for (std::size_t i = from; i < to; ++i) {
        passResults.push_back(resultOf(i, ion));
        windows.push_back(
            {passResults.back().Settings.LowValue, passResults.back().Settings.HighValue});
      }
      // The targets' settings differ only in their ranges.
      const SearchOutcome pass = CombinationSearch::RunWindows(
          passResults.front().Settings, windows,
          [&](std::size_t w, SearchOutcome outcome, HitList& hits) {
            TargetResult& result = passResults[w];
            result.Outcome = outcome;
            result.Hits = std::move(hits);
            if (outcome == SearchOutcome::Completed) SortHits(result.Hits);
            if (ionCount == 1) onResult(from + w, result);
          },
          progress);
      if (pass == SearchOutcome::Stopped) return false;
    }
    if (ionCount == 1) continue;
    for (std::size_t i = from; i < to; ++i) {
      for (std::size_t ion = 0; ion < ionCount; ++ion) onResult(i, results[ion][i - from]);
    }
  }
  return true;
}

}  // namespace kestrin
