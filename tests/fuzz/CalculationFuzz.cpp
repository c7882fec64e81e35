// Random small forms (any texts in the boxes, one per input line) through
// RunCalculation into a recording host: it ends, leaves the pointer and the
// status line reset, and either writes a report or says why not. Within the
// limits, the search agrees with the straightforward reference search: the
// outcome, the hits and the status line at every repaint and at the end.
#include <filesystem>
#include <string_view>

#include "calculation/CalculationHost.h"
#include "calculation/RunCalculation.h"
#include "core/CombinationSearch.h"
#include "core/FormState.h"
#include "core/SearchSettings.h"
#include "reference/ReferenceSearch.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

// Combinations beyond this are not fuzzed: they only make runs slow.
constexpr double LargestSearch = 3000;

class MemoryHost : public SilentCalculationHost {
 public:
  void SetBusy(bool on) override { Busy = on; }
  void ShowStatus(const std::string& text) override { Status = text; }
  void ShowMessage(const std::string& text) override { Messages.push_back(text); }
  void OpenReport(const std::string& fileName) override { Opened.push_back(fileName); }

  bool Busy = false;
  std::string Status;
  std::vector<std::string> Messages;
  std::vector<std::string> Opened;
};

// What a user could see of a search: the status line at each repaint and
// at the end.
class ScreenHost : public SilentCalculationHost {
 public:
  void ShowStatus(const std::string& text) override { Status = text; }
  void Repaint() override { Screens.push_back(Status); }
  ProgressRepaints ProgressPace() const override { return ProgressRepaints::Every; }

  std::string Status;
  std::vector<std::string> Screens;
};

void CheckAgainstReference(const SearchSettings& settings) {
  HitList fastHits, referenceHits;
  ScreenHost fast, reference;
  const SearchOutcome fastOutcome = CombinationSearch::Run(settings, fastHits, fast);
  const SearchOutcome referenceOutcome = ReferenceSearch::Run(settings, referenceHits, reference);
  fuzz::Check(fastOutcome == referenceOutcome, "the search and the reference end differently");
  fuzz::Check(fastHits.StoredCount() == referenceHits.StoredCount(),
              "the search and the reference store different numbers of hits");
  for (int i = 1; i <= fastHits.StoredCount(); ++i) {
    const Hit& a = fastHits.Slot(i);
    const Hit& b = referenceHits.Slot(i);
    fuzz::Check(
        a.Counts == b.Counts && (a.Ratio == b.Ratio || (a.Ratio != a.Ratio && b.Ratio != b.Ratio)),
        "the search and the reference store different hits");
  }
  fuzz::Check(fast.Screens == reference.Screens,
              "the search and the reference repaint differently");
  fuzz::Check(fast.Status == reference.Status, "the search and the reference end on other texts");
}

FormState FormFrom(std::string_view input, const std::string& reportPath) {
  FormState state;
  std::string* fields[4 + 4 * MaxGroups] = {&state.IonDescription, &state.Charge, &state.HighMass,
                                            &state.LowMass};
  for (int k = 0; k < MaxGroups; ++k) {
    fields[4 + 4 * k] = &state.Rows[k].Name;
    fields[5 + 4 * k] = &state.Rows[k].Mass;
    fields[6 + 4 * k] = &state.Rows[k].MaxCount;
    fields[7 + 4 * k] = &state.Rows[k].MinCount;
  }
  for (std::string* field : fields) {
    const size_t end = input.find('\n');
    *field = std::string(input.substr(0, end));
    if (end == std::string_view::npos) break;
    input.remove_prefix(end + 1);
  }
  state.OutputFile = reportPath;
  return state;
}

double VisitedCombinations(const SearchSettings& settings) {
  double visits = 1;
  for (int k = 0; k < settings.VariedCount; ++k) visits *= settings.MaxCounts[k] + 1.0;
  return visits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string report = fuzz::ScratchPath("Masses.txt");
  const FormState state = FormFrom({reinterpret_cast<const char*>(data), size}, report);
  const SearchSettings settings = DeriveSearchSettings(state);
  const bool withinLimits = !CheckSearchLimits(state, settings).has_value();
  if (withinLimits && (settings.TotalCombinations > LargestSearch ||
                       VisitedCombinations(settings) > LargestSearch)) {
    return 0;
  }
  if (withinLimits) CheckAgainstReference(settings);

  MemoryHost host;
  const CalculationResult result = RunCalculation(state, host);
  fuzz::Check(!host.Busy, "the busy pointer stayed on");
  fuzz::Check(host.Status.empty(), "the status line was left with a text");
  switch (result.Outcome) {
    case CalculationOutcome::CompleteReport:
      fuzz::Check(withinLimits && host.Messages.empty() && host.Opened.size() == 1,
                  "a complete report was not opened alone");
      fuzz::Check(result.Hits.StoredCount() < 500, "a complete report holds 500 hits");
      break;
    case CalculationOutcome::StoppedAtCapacity:
      fuzz::Check(host.Messages.size() == 1 && host.Opened.empty(), "the 500-hit stop misbehaved");
      break;
    case CalculationOutcome::NotRun:
      fuzz::Check(!withinLimits && host.Messages.size() == 1 && host.Opened.empty(),
                  "a refused calculation misbehaved");
      fuzz::Check(!std::filesystem::exists(report), "a refused calculation left a report");
      break;
    case CalculationOutcome::Stopped:
      fuzz::Check(false, "a calculation that nobody asked to stop stopped");
      break;
  }
  std::filesystem::remove(report);
  return 0;
}
