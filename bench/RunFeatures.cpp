// kestrin-run-features: a spectra file's features, timed as a whole
// process against msconvert converting the same file (bench/run/
// features-bench.sh); prints how many features it found, how many of them
// score 0.5 or more, and the run's mass error.
//
//   kestrin-run-features FORM FORMULAS SPECTRA IONS THREADS [ISOTOPE_ERRORS [RULES]]
//
// Searches at 10 ppm as each ion type of IONS ("[M-H]-,[M-2H]2-"), with
// the formulas of the table FORMULAS, on THREADS threads.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "annotation/SpectrumSource.h"
#include "core/IonType.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "features/FeatureSearch.h"
#include "files/FormFile.h"
#include "files/GroupFormulaTable.h"
#include "files/RuleFile.h"
#include "spectra/SpectrumFile.h"

int main(int argc, char** argv) {
  using namespace kestrin;
  if (argc < 6) {
    std::fprintf(stderr,
                 "usage: kestrin-run-features FORM FORMULAS SPECTRA IONS THREADS "
                 "[ISOTOPE_ERRORS [RULES]]\n");
    return 2;
  }
  try {
    FeatureRequest request;
    FormState& form = request.Search.Form;
    (void)ReadForm(argv[1], form, [](int) {});
    const SearchSettings settings = DeriveSearchSettings(form);
    IsotopeRequest isotopes;
    isotopes.GroupFormulas =
        MatchGroupFormulas(LoadGroupFormulaTable(argv[2]), form, settings, argv[2]).Rows;
    isotopes.IsotopeErrors = argc > 6 ? std::atoi(argv[6]) : 0;
    request.Search.Isotopes = isotopes;
    request.Search.TargetTolerance = {.Ppm = 10};
    request.Search.Ions = ParseIonTypes(argv[4]);
    if (argc > 7) {
      request.Search.Rules =
          std::make_shared<const CountRules>(LoadCountRules(argv[7], form, settings.GroupCount));
    }
    const std::unique_ptr<SpectrumSource> source = OpenSpectrumFile(argv[3]);
    SilentProgress progress;
    const RunSpectra run = ReadRunSpectra(*source, {}, progress);
    const RunTuning tuning{static_cast<unsigned>(std::atoi(argv[5]))};
    const std::optional<RunFeatures> found = FindFeatures(request, run, progress, tuning);
    std::size_t likely = 0;
    for (const Feature& feature : found->Features) {
      if (feature.IsotopeScore >= 0.5) ++likely;
    }
    std::printf("%zu features, %zu scoring 0.5 or more", found->Features.size(), likely);
    if (found->MassError) {
      std::printf("; mass error %+.2f ppm (median of %zu)", found->MassError->Ppm,
                  found->MassError->Features);
    }
    std::printf("\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrin-run-features: %s\n", error.what());
    return 1;
  }
  return 0;
}
