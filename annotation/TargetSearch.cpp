#include "annotation/TargetSearch.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <utility>

#include "core/RatioIndex.h"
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

SearchSettings ChargedAs(const SearchSettings& settings, const IonType& ion) {
  SearchSettings charged = settings;
  charged.ChargeValue = ion.Charge;
  charged.AdductMass = ion.AdductMass;
  return charged;
}

FormState TargetResult::SearchedForm() const {
  FormState state = *Form;
  if (RangeTolerance) SetTargetRange(state, SearchedMz, *RangeTolerance);
  return state;
}

SearchSettings TargetResult::SearchedSettings() const {
  SearchSettings settings = *Settings;
  settings.LowValue = LowValue;
  settings.HighValue = HighValue;
  return settings;
}

namespace {

// A window of a one-pass search costs about as much as indexing this many
// combinations (the glycan run's passes take about 11 us a window; its
// index about 6 ns a combination, sorting included), so the index pays once
// the targets searched times this reach the combinations it holds.
constexpr std::uint64_t WindowCostInCombinations = 1024;

}  // namespace

// What a searcher keeps of one ion type (or of the form without ion types).
struct TargetSearcher::IonSearch {
  FormState Form;
  SearchSettings Settings;
  std::uint64_t Combinations = 0;
  std::mutex Guard;  // over the members below
  std::uint64_t TargetsSearched = 0;
  bool IndexTried = false;
  std::optional<RatioIndex> Index;
};

TargetSearcher::TargetSearcher(const FormState& form, const SearchSettings& settings,
                               const Tolerance& tolerance, const std::vector<IonType>& ions,
                               TargetPlan plan)
    : m_tolerance(tolerance), m_ions(ions), m_plan(plan) {
  // The settings of each ion type; a target changes only the range. The
  // form of each is kept for the reports, which show its texts.
  const std::size_t ionCount = std::max<std::size_t>(ions.size(), 1);
  for (std::size_t ion = 0; ion < ionCount; ++ion) {
    auto search = std::make_unique<IonSearch>();
    search->Form = ions.empty() ? form : ChargedAs(form, ions[ion]);
    search->Settings = ions.empty() ? settings : ChargedAs(settings, ions[ion]);
    search->Combinations = RatioIndex::CountedCombinations(search->Settings);
    m_searches.push_back(std::move(search));
  }
}

TargetSearcher::~TargetSearcher() = default;

double TargetSearcher::SearchedMz(double target, std::size_t ion, int isotopeError) const {
  if (isotopeError == 0) return target;
  return target - isotopeError * IsotopeSpacing / std::fabs(m_searches[ion]->Settings.ChargeValue);
}

TargetResult TargetSearcher::ResultOf(double target, std::size_t ion, int isotopeError,
                                      const TargetRangeValues& range) const {
  const IonSearch& search = *m_searches[ion];
  TargetResult result;
  result.Form = &search.Form;
  result.IsotopeError = isotopeError;
  result.SearchedMz = SearchedMz(target, ion, isotopeError);
  // The range's texts are made only for a report that shows them; the
  // search reads the values they hold.
  result.RangeTolerance = m_tolerance;
  result.Settings = &search.Settings;
  result.LowValue = range.Low;
  result.HighValue = range.High;
  result.Ion = m_ions.empty() ? nullptr : &m_ions[ion];
  result.IonPosition = ion;
  return result;
}

const RatioIndex* TargetSearcher::IndexFor(IonSearch& search, std::size_t targets) const {
  if (m_plan == TargetPlan::Windows) return nullptr;
  std::unique_lock<std::mutex> lock(search.Guard);
  search.TargetsSearched += targets;
  if (!search.IndexTried && search.Combinations <= MaxIndexedCombinations &&
      (m_plan == TargetPlan::Index ||
       search.TargetsSearched * WindowCostInCombinations >= search.Combinations)) {
    search.IndexTried = true;
    // Built outside the lock: the chunks that come meanwhile search in
    // passes, which find the same hits, rather than wait; and each ion
    // type's index is built beside the others' instead of after them.
    lock.unlock();
    std::optional<RatioIndex> built = RatioIndex::Build(search.Settings, MaxIndexedCombinations);
    lock.lock();
    search.Index = std::move(built);
  }
  // Once set, an index stays where it is for the searcher's life.
  return search.Index ? &*search.Index : nullptr;
}

std::size_t TargetSearcher::TargetsPerPass() const {
  // A pass keeps up to 500 hits of each of its targets until it ends, so at
  // most this many searches at a time bound that memory (about 12 MB).
  constexpr std::size_t SearchesAtOnce = 1024;
  return std::max<std::size_t>(SearchesAtOnce / m_searches.size(), 1);
}

bool TargetSearcher::SearchAround(const std::vector<double>& targets, SearchProgress& progress,
                                  const std::function<void(std::size_t, TargetResult&)>& onResult,
                                  int isotopeError) const {
  // One pass over the combinations for many targets at a time, one pass per
  // ion type (whose charge and adduct make the settings). With several ion
  // types, a target's results wait for its last ion's pass.
  const std::size_t ionCount = m_searches.size();
  const std::size_t targetsAtOnce = TargetsPerPass();

  std::vector<const RatioIndex*> indexes;
  for (const std::unique_ptr<IonSearch>& search : m_searches) {
    indexes.push_back(IndexFor(*search, targets.size()));
  }

  // ranges[i - from]: the range around the m/z searched for target i, the
  // same for every ion type of one |z| (and for all of them at isotope
  // error 0), whose rounding to the texts' digits is made once for them.
  std::vector<TargetRangeValues> ranges;
  for (std::size_t from = 0; from < targets.size(); from += targetsAtOnce) {
    const std::size_t to = std::min(targets.size(), from + targetsAtOnce);
    // results[ion][i - from]: the search of target i for that ion type.
    std::vector<std::vector<TargetResult>> results(ionCount);
    std::optional<std::size_t> rangesOf;  // the ion type the ranges were made for
    for (std::size_t ion = 0; ion < ionCount; ++ion) {
      const auto searchedAlike = [&](std::size_t other) {
        return isotopeError == 0 || std::fabs(m_searches[other]->Settings.ChargeValue) ==
                                        std::fabs(m_searches[ion]->Settings.ChargeValue);
      };
      if (!rangesOf || !searchedAlike(*rangesOf)) {
        ranges.clear();
        for (std::size_t i = from; i < to; ++i) {
          ranges.push_back(
              TargetRangeAround(SearchedMz(targets[i], ion, isotopeError), m_tolerance));
        }
        rangesOf = ion;
      }
      std::vector<TargetResult>& passResults = results[ion];
      passResults.reserve(to - from);
      for (std::size_t i = from; i < to; ++i) {
        passResults.push_back(ResultOf(targets[i], ion, isotopeError, ranges[i - from]));
      }
      const auto done = [&](std::size_t w, SearchOutcome outcome, HitList& hits) {
        TargetResult& result = passResults[w];
        result.Outcome = outcome;
        result.Hits = std::move(hits);
        if (outcome == SearchOutcome::Completed) SortHits(result.Hits);
        if (ionCount == 1) onResult(from + w, result);
      };
      if (const RatioIndex* index = indexes[ion]) {
        // The index answers a window in microseconds, so asking whether to
        // stop once a chunk keeps the answer as prompt as a pass's.
        if (progress.StopRequested()) return false;
        for (std::size_t w = 0; w < passResults.size(); ++w) {
          if (w + 8 < passResults.size()) {
            index->Prefetch(passResults[w + 8].LowValue, RatioIndex::Fetch::Bucket);
          }
          if (w + 4 < passResults.size()) {
            index->Prefetch(passResults[w + 4].LowValue, RatioIndex::Fetch::Entries);
          }
          HitList hits;
          const SearchOutcome outcome =
              index->Search(passResults[w].LowValue, passResults[w].HighValue, hits);
          done(w, outcome, hits);
        }
        continue;
      }
      std::vector<CombinationSearch::SearchWindow> windows;
      windows.reserve(to - from);
      for (const TargetResult& result : passResults) {
        windows.push_back({result.LowValue, result.HighValue});
      }
      const SearchOutcome pass =
          CombinationSearch::RunWindows(m_searches[ion]->Settings, windows, done, progress);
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
