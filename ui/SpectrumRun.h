// One annotation run of the spectrum window: what it searches, with what,
// and the kestrin-report command that does the same.
#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "annotation/SpectrumSelection.h"
#include "core/CountRules.h"
#include "core/ElementMasses.h"
#include "core/FormState.h"
#include "core/IonType.h"

namespace kestrin {

// Everything one run needs, taken from the window when the run starts.
// Paths are bytes in the file system's encoding (FileNameBytes); the form
// and ion texts are Latin-1 bytes, as the window holds them.
struct SpectrumRunRequest {
  // The spectra file (any format ProteoWizard reads) or the peak list.
  std::string Path;
  bool PeakList = false;  // see IsPeakListPath
  FormState Form;         // with the masses of its groups filled in
  // The tolerance around each peak; at least one is given.
  std::optional<double> Ppm;
  std::optional<double> Da;
  // The ion types as typed ("[M-H]-,[M-2H]2-"), empty for the form's own
  // charge, and as read (ParseIonTypes; a run with none reads IonsText).
  std::string IonsText;
  std::vector<IonType> Ions;
  // Isotope scores, and how many isotope errors (0 to 3) each peak is also
  // searched with.
  bool Isotopes = false;
  int IsotopeErrors = 0;
  // The formula of each counted group (MatchGroupFormulas), for isotope
  // scores and the candidates' formulas; nothing for a group without one.
  std::array<std::optional<ElementFormula>, MaxGroups> GroupFormulas{};
  // Which spectra, and which of their peaks, become targets; unused for a
  // peak list.
  SpectrumSelection Selection;
  std::shared_ptr<const CountRules> Rules;  // none when null
  // The tables the form's masses and the formulas came from, for the
  // command line; empty when none was used.
  std::string GroupMassTablePath;
  std::string FormulaTablePath;
};

// What in the request's settings keeps it from being run, as one sentence
// for the user, or nothing: no tolerance, or one below 0 or not finite;
// isotope errors outside 0 to 3; an MS level or a number of most intense
// peaks below 1, or a minimum intensity that is not finite (these three
// only for a spectra file); ion types that do not read; a form outside
// SearchLimitsProblem for its ion types. The files are not looked at.
std::optional<QString> RequestProblem(const SpectrumRunRequest& request);

// Whether a file is searched as a peak list rather than a spectra file:
// its name ends in .txt, .csv or .tsv, in any case. ProteoWizard reads no
// such file, and every peak list Kestrin ships is one.
bool IsPeakListPath(const std::string& path);

// The file --csv names on the command line when none is given: the
// searched file's name without its extension, then "-annotated.csv",
// beside it ("run.mzML" gives "run-annotated.csv"), so that a peak list
// that is itself a .csv is never written over.
QString DefaultCsvPath(const SpectrumRunRequest& request);

// The kestrin-report command that writes, for the form saved at
// `formPath`, the table the run makes:
//   kestrin-report --spectrum FILE | --targets FILE  [--ppm N] [--da N]
//     [--ions LIST] [--isotopes [--isotope-errors K] [--formulas FILE]]
//     [--ms-level N] [--scans LIST] [--min-intensity X] [--top N]
//     [--table FILE] [--rule EXPR]... --csv CSV FORM
// Each setting appears only where kestrin-report takes it (the spectrum
// selection with --spectrum, --formulas and --isotope-errors with
// --isotopes) and only when it differs from kestrin-report's default; the
// rules are given one --rule each, as their texts. `csvPath` empty means
// DefaultCsvPath. A path that starts with "-" is given as "./-..." so that
// it is not taken for an option; arguments that a POSIX shell would split
// or expand are between single quotes.
QString CommandLine(const SpectrumRunRequest& request, const QString& formPath,
                    const QString& csvPath = {});

// How a run ended.
enum class SpectrumRunOutcome {
  Complete,        // every search completed
  SomeAtCapacity,  // some searches stopped at 500 hits; the others completed
  Stopped,         // stopped by the user
  Failed,          // the request or a file could not be used: see the message
};

struct SpectrumRunResult {
  SpectrumRunOutcome Outcome = SpectrumRunOutcome::Complete;
  // For Failed: one sentence naming the file and the cause.
  QString Message;
};

}  // namespace kestrin

Q_DECLARE_METATYPE(kestrin::SpectrumRunResult)
