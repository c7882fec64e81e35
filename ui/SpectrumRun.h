// One annotation run of the spectrum window: what it searches, with what,
// and the kestrin-report command that does the same.
#pragma once

#include <QMetaType>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "annotation/AnnotationJob.h"
#include "annotation/SpectrumSelection.h"
#include "core/ElementMasses.h"
#include "core/FormState.h"
#include "core/IonType.h"
#include "core/SearchSettings.h"

namespace kestrin {

// Everything one run needs, taken from the window when the run starts.
// Paths are bytes in the file system's encoding (FileNameBytes); the form
// and ion texts are Latin-1 bytes, as the window holds them.
struct SpectrumRunRequest {
  // The spectra file (any format ProteoWizard reads) or the peak list.
  std::string Path;
  bool PeakList = false;  // see IsPeakListPath
  FormState Form;         // with the masses of its groups filled in
  // The run's settings, as kestrin-report takes them. Its ion types are
  // read (CheckJob) when the request is checked.
  AnnotationJob Job;
  // Derived from the job for the form, once: the formula of each counted
  // group (MatchGroupFormulas), for isotope scores and the candidates'
  // formulas, nothing for a group without one; and the form's numbers
  // (DeriveSearchSettings) with the job's rules read for its groups, which
  // the run searches with and names its compositions by.
  std::array<std::optional<ElementFormula>, MaxGroups> GroupFormulas{};
  SearchSettings Settings;
};

// The name the spectrum window gives a setting in a message: its box in
// the settings panel, as `The box "Top N peaks"`.
QString PanelBoxName(const RunSetting& setting);

// What in the request's settings keeps it from being run, as one sentence
// for the user, or nothing: no tolerance; a setting outside its limits
// (CheckJob, the spectrum selection only for a spectra file), named as its
// box in the settings panel; a form outside SearchLimitsProblem for its ion
// types. The files are not looked at.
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

// Which table a command writes: the annotated peaks' (--csv) or the
// run's features' (--features).
enum class RunTable { AnnotatedPeaks, Features };

// The file a table is given when none is named: the searched file's name
// without its extension, then "-annotated.csv" (DefaultCsvPath) or
// "-features.csv", beside it.
QString DefaultTablePath(const SpectrumRunRequest& request, RunTable table);

// The kestrin-report command that writes, for the form saved at
// `formPath`, the table the run makes:
//   kestrin-report --spectrum FILE | --targets FILE, then each setting of
//   the job that kestrin-report takes, in the order of RunSettings, then
//   --csv CSV FORM (or --features CSV FORM)
// Each setting appears only where kestrin-report takes it (one that needs
// --spectrum with --spectrum, one that needs --isotopes with --isotopes
// or --features, which scores as --isotopes does and so is given without
// it, --formulas likewise, one that needs --features with --features) and
// only when it is set; a setting of lines (the rules) is given one option
// a line. `tablePath` empty means DefaultTablePath. A path that starts
// with "-" is given as "./-..." so that it is not taken for an option;
// arguments that a POSIX shell would split or expand are between single
// quotes.
QString CommandLine(const SpectrumRunRequest& request, const QString& formPath,
                    const QString& tablePath = {}, RunTable table = RunTable::AnnotatedPeaks);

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
