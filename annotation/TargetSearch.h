// Searching a form around many targets, as each ion type of a list.
#pragma once

#include <cstddef>
#include <cstdint>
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

class RatioIndex;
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

// The form's settings as searched for one ion type: `settings` with the
// ion's charge and adduct mass, as DeriveSearchSettings of ChargedAs the
// ion gives them.
SearchSettings ChargedAs(const SearchSettings& settings, const IonType& ion);

// One target's search, exactly as a single search of the form with its
// range set around the target (SetTargetRange) makes it.
struct TargetResult {
  // The form as searched, ChargedAs the ion when there is one; its range
  // texts are those searched unless RangeTolerance is set. It belongs to
  // the searcher, or to whoever made the result.
  const FormState* Form = nullptr;
  // The target searched as its IsotopeError-th isotope peak (0: as the
  // monoisotopic one): the range is set around SearchedMz, that far below.
  int IsotopeError = 0;
  double SearchedMz = 0;
  // The tolerance the range was set around SearchedMz with
  // (SetTargetRange); nothing when the range is the form's own.
  std::optional<Tolerance> RangeTolerance;
  // The form's settings as searched (the ion's charge and adduct mass, the
  // rules), their range aside; they belong to the searcher, or to whoever
  // made the result.
  const SearchSettings* Settings = nullptr;
  double LowValue = 0;  // the range searched
  double HighValue = 0;
  SearchOutcome Outcome = SearchOutcome::Completed;
  HitList Hits;                  // sorted as the report lists them when Outcome is Completed
  const IonType* Ion = nullptr;  // the ion type searched, when ion types are given
  std::size_t IonPosition = 0;   // its index in the list of ion types

  // The whole form as searched, range included, for a report.
  FormState SearchedForm() const;
  // The settings as searched, range included, for a report.
  SearchSettings SearchedSettings() const;
};

// How a searcher answers its targets' windows. Every plan gives the same
// results; tests name one to check each against the others.
enum class TargetPlan {
  // The cheaper by estimate: the index of an ion type's combinations once
  // the targets searched so far would have cost more through passes than
  // building it, the passes otherwise.
  Cheapest,
  // One pass over the combinations for many targets at a time
  // (CombinationSearch::RunWindows).
  Windows,
  // Each window answered by bisection in a RatioIndex of the ion type's
  // combinations, wherever the form can be indexed (passes otherwise).
  Index,
};

// Searches one form, with one tolerance, ion types and rules, around the
// targets of a run, batch after batch. What it learns of the form (each
// ion type's settings, and the index of its combinations when that is the
// cheaper plan) serves every later batch. Search may be called from several
// threads at once.
class TargetSearcher {
 public:
  // The most counted combinations indexed: 16 MB of index per ion type.
  static constexpr std::uint64_t MaxIndexedCombinations = std::uint64_t{1} << 20;

  // `settings`: the form's, derived once for the run (its rules those every
  // hit keeps); each ion type's are those with the ion's charge and adduct
  // mass. `ions` must outlive the searcher, and the searcher every result
  // it gives: they point into both. The form must be within
  // SearchLimitsProblem.
  TargetSearcher(const FormState& form, const SearchSettings& settings, const Tolerance& tolerance,
                 const std::vector<IonType>& ions, TargetPlan plan = TargetPlan::Cheapest);
  ~TargetSearcher();
  TargetSearcher(const TargetSearcher&) = delete;
  TargetSearcher& operator=(const TargetSearcher&) = delete;

  // Searches the form around every m/z of `targets` with the tolerance and
  // hands each target's result to `onResult`, with the target's index, in
  // the order of `targets`. With ion types, each target is searched once
  // for each of them (ChargedAs the ion, with its adduct mass), and its
  // results come in the order of `ions`; each search stops at 500 hits on
  // its own. Every target is searched this way, whatever its source. Asks `progress`
  // whether to stop before each block of the searches and shows nothing on
  // it; returns false, with some targets' results perhaps not handed over,
  // when it stopped. With an `isotopeError` k above 0, each target is
  // searched as the k-th isotope peak of a monoisotopic ion below it: the
  // range is set around target - k * IsotopeSpacing / |z|, z the ion's
  // charge (the form's without ion types).
  bool SearchAround(const std::vector<double>& targets, SearchProgress& progress,
                    const std::function<void(std::size_t, TargetResult&)>& onResult,
                    int isotopeError = 0) const;

  // How many targets one pass over the combinations takes: SearchAround
  // searches its targets this many at a time, so that a caller cutting a
  // batch into pieces of this size changes none of its passes.
  std::size_t TargetsPerPass() const;

 private:
  struct IonSearch;

  // The m/z searched for `target` as the ion type at `ion`, as its
  // `isotopeError`-th isotope peak.
  double SearchedMz(double target, std::size_t ion, int isotopeError) const;
  // The result to be of that search, over `range` (TargetRangeAround the
  // m/z searched).
  TargetResult ResultOf(double target, std::size_t ion, int isotopeError,
                        const TargetRangeValues& range) const;
  // The ion type's index when the plan takes it for a batch of `targets`
  // more; nullptr for passes.
  const RatioIndex* IndexFor(IonSearch& search, std::size_t targets) const;

  Tolerance m_tolerance;
  const std::vector<IonType>& m_ions;
  TargetPlan m_plan;
  std::vector<std::unique_ptr<IonSearch>> m_searches;  // one per ion type, or the form's
};

}  // namespace kestrin
