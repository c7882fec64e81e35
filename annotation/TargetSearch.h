// Searching a form around many targets, as each ion type of a list.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/CombinationSearch.h"
#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/HitList.h"
#include "core/IonType.h"
#include "core/SearchSettings.h"
#include "core/Tolerance.h"
#include "isotopes/Envelope.h"  // IsotopeSpacing

namespace kestrin {

class SearchProgress;

// The form as searched for one ion type: its charge text replaced by the
// ion's z, so that its settings and limits are those of the ion.
FormState ChargedAs(const FormState& form, const IonType& ion);

// CheckSearchLimits of the form as it is searched: ChargedAs the first ion
// type when there are any (the ion types differ only in their charges,
// none 0), the form itself otherwise. Returns the message naming the field
// that breaks them, or nothing.
std::optional<std::string> SearchLimitsProblem(const FormState& form,
                                               const std::vector<IonType>& ions);

// One target's search, exactly as a single search of the form with its
// range set around the target (SetTargetRange) makes it.
struct TargetResult {
  // The form as searched, its range aside: ChargedAs the ion when there is
  // one.
  std::shared_ptr<const FormState> Form;
  // The target searched as its IsotopeError-th isotope peak (0: as the
  // monoisotopic one): the range is set around SearchedMz, that far below.
  int IsotopeError = 0;
  double SearchedMz = 0;
  std::string LowMass;  // the range's texts, set around SearchedMz
  std::string HighMass;
  SearchSettings Settings;  // the form's, with this range and the ion's adduct mass
  SearchOutcome Outcome = SearchOutcome::Completed;
  HitList Hits;                  // sorted as the report lists them when Outcome is Completed
  const IonType* Ion = nullptr;  // the ion type searched, when ion types are given
  std::size_t IonPosition = 0;   // its index in the list of ion types

  // The whole form as searched, range included, for a report.
  FormState SearchedForm() const;
};

// Searches the form around every m/z of `targets` with the tolerance and
// hands each target's result to `onResult`, with the target's index, in the
// order of `targets`. With ion types, each target is searched once for each
// of them (ChargedAs the ion, with its adduct mass), and its results come in
// the order of `ions`; each search stops at 500 hits on its own. Every hit
// keeps `rules` (none when it is empty). Every
// target is searched this way, whatever its source. The form must be
// within SearchLimitsProblem. Asks `progress` whether to stop before each
// block of the searches and shows nothing on it; returns false, with some
// targets' results perhaps not handed over, when it stopped.
// With an `isotopeError` k above 0, each target is searched as the k-th
// isotope peak of a monoisotopic ion below it: the range is set around
// target - k * IsotopeSpacing / |z|, z the ion's charge (the form's without
// ion types).
bool SearchAroundTargets(const FormState& form, const std::vector<double>& targets,
                         const Tolerance& tolerance, const std::vector<IonType>& ions,
                         const std::shared_ptr<const CountRules>& rules, SearchProgress& progress,
                         const std::function<void(std::size_t, TargetResult&)>& onResult,
                         int isotopeError = 0);

}  // namespace kestrin
