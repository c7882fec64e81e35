// Forms and search results that the tests of the annotation outputs share.
#pragma once

#include <deque>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "annotation/Annotation.h"
#include "annotation/IsotopeScorer.h"
#include "annotation/ResultSink.h"
#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/FormState.h"
#include "core/IonType.h"
#include "core/SearchSettings.h"
#include "core/Tolerance.h"

namespace kestrin::testing {

// The request for Annotate of the form, with its settings derived as a run
// derives them, without rules.
inline AnnotationRequest RequestOf(FormState form, const Tolerance& tolerance,
                                   std::vector<IonType> ions = {},
                                   std::optional<IsotopeRequest> isotopes = std::nullopt) {
  SearchSettings settings = DeriveSearchSettings(form);
  return {std::move(form), std::move(settings), tolerance, std::move(ions), std::move(isotopes)};
}

// A search's result with the hits given, in the order given; `form` must
// outlive it. Its settings are kept for as long as the test program runs.
inline TargetResult ResultOf(const FormState& form, SearchOutcome outcome, std::vector<Hit> hits,
                             const IonType* ion = nullptr) {
  static std::deque<SearchSettings> kept;
  TargetResult result;
  result.Form = &form;
  result.Settings = &kept.emplace_back(DeriveSearchSettings(form));
  result.Outcome = outcome;
  result.Hits = HitList(std::move(hits));
  result.Ion = ion;
  return result;
}

// The form's counted groups, as a run names them.
inline std::vector<std::string> GroupNames(const FormState& form) {
  return CountedGroupNames(form, DeriveSearchSettings(form));
}

// Hands one search of `target` to the sink, as a part of its own.
inline void AddSearch(ResultSink& sink, const Target& target, TargetResult result) {
  std::vector<std::vector<TargetResult>> searches(1);
  searches.front().push_back(std::move(result));
  HandOver({&sink}, {std::span(&target, 1), searches, {}});
}

// Hands one scored target to the sink, as a part of its own.
inline void AddScored(ResultSink& sink, const Target& target, const ScoredTarget& scored) {
  HandOver({&sink}, {std::span(&target, 1), {}, std::span(&scored, 1)});
}

// Native glycans: Hex, HexNAc, dHex, NeuAc and one water.
inline FormState GlycanForm() {
  FormState form;
  form.Charge = "1";
  form.Rows[0] = {"Hex", "162.0528", "9", "0"};
  form.Rows[1] = {"HexNAc", "203.0794", "7", "0"};
  form.Rows[2] = {"dHex", "146.0579", "3", "0"};
  form.Rows[3] = {"NeuAc", "291.0954", "4", "0"};
  form.Rows[4] = {"H2O", "18.0106", "1", "1"};
  return form;
}

inline IsotopeRequest GlycanFormulas(int isotopeErrors = 0) {
  IsotopeRequest request;
  request.GroupFormulas[0] = ParseFormula("C6H10O5");
  request.GroupFormulas[1] = ParseFormula("C8H13NO5");
  request.GroupFormulas[2] = ParseFormula("C6H10O4");
  request.GroupFormulas[3] = ParseFormula("C11H17NO8");
  request.GroupFormulas[4] = ParseFormula("H2O");
  request.IsotopeErrors = isotopeErrors;
  return request;
}

}  // namespace kestrin::testing
