// Spectra as targets: every kept peak of every chosen spectrum is searched
// as a single --target run searches it, and its hits go into the CSV table.
#pragma once

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/SpectrumSelection.h"
#include "annotation/SpectrumSource.h"
#include "cli/TargetSearch.h"

namespace kestrin {

class ConsoleHost;
struct FormState;

// The CSV layout of spectra: spectrum, target_mz, intensity, then as for
// peak lists.
CsvResults SpectrumCsv(const FormState& state, bool ionColumns = false);

// The shortest text that reads back as the intensity, locale-free.
std::string IntensityText(double intensity);

// Searches the kept peaks of the chosen spectra of `spectra`, in file
// order, with the form's groups, maxima, minima and charge (or each of the
// ion types, as SearchAroundTargets does), and adds each peak to `csv` with
// the spectrum's native id and the peak's intensity.
// `progress` shows "spectrum K of N" (K the spectrum's position, N the
// number of spectra in the source) for each chosen spectrum. The form must
// be within the calculation's limits. Throws FileError naming the source
// when a spectrum cannot be read, when a peak is not a finite number, when
// no spectrum is of the MS level (among the --scans positions), or when no
// peak is left after the filters.
TargetListOutcome SearchSpectra(const FormState& form, SpectrumSource& spectra,
                                const SpectrumSelection& selection, const Tolerance& tolerance,
                                const std::vector<IonType>& ions, CsvResults& csv,
                                ConsoleHost& progress);

// kestrin-report --spectrum: opens the spectra file, searches it with the
// form read from `formPath` and writes the CSV table whole to `csvPath` (or
// to `out` for "-"), or nothing at all when anything fails. Returns the
// exit status. Throws FileError.
int CalculateSpectra(const std::string& spectrumPath, const SpectrumSelection& selection,
                     const Tolerance& tolerance, const std::vector<IonType>& ions,
                     const std::string& csvPath, const std::string& formPath,
                     const FormState& state, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal, bool quiet);

}  // namespace kestrin
