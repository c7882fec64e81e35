/*
 * Checks a run's request before it starts and turns it into the kestrin-report command that makes
 * the same table. RequestProblem works on a copy of the job, from which it blanks what does not
 * apply. CommandLine walks RunSettings, leaves out what the chosen input or table does not take,
 * and quotes the finished arguments in one pass at the end. Paths become text through FileNameText
 * and settings through Latin1Text, since the request holds the two in different encodings.
 */
#include "ui/SpectrumRun.h"

#include <QStringList>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string_view>

#include "annotation/TargetSearch.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// A path as an argument that kestrin-report cannot take for an option.
QString PathArgument(const QString& text) {
  // "-run.mzML" becomes "./-run.mzML", the same file from the current folder; a lone "-" stays as
  // it is.
  return text.startsWith(QLatin1Char('-')) && text != QLatin1String("-")
             ? QStringLiteral("./") + text
             : text;
}

// Characters that no POSIX shell splits, expands or treats as syntax
// anywhere in a word.
bool IsShellSafe(QChar c) {
  // The test for u < 0x80 comes before the narrowing cast: without it U+0140 would be cut to 0x40
  // and pass as '@'.
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         (u < 0x80 &&
          std::string_view("@%+=:,./-_").find(static_cast<char>(u)) != std::string_view::npos);
}

// The argument as one shell word: as it stands when that is safe, else
// between single quotes, each inner one written '\''.
QString ShellWord(const QString& argument) {
  // all_of is true of an empty range, so the empty argument is tested apart: it has to come out as
  // '' or it would vanish from the command.
  if (!argument.isEmpty() && std::all_of(argument.begin(), argument.end(), IsShellSafe)) {
    return argument;
  }
  QString quoted = argument;
  // The inner quote closes the word, adds an escaped quote and opens the word again: it's becomes
  // 'it'\''s'.
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

// SpectrumWindow::Request tells a setting's problem from a form's by the opening words "The box",
// so the two have to change together.
QString PanelBoxName(const RunSetting& setting) {
  QString label = Latin1Text(std::string(setting.Label));
  label.remove(QLatin1Char('&'));
  return QStringLiteral("The box \"%1\"").arg(label);
}

std::optional<QString> RequestProblem(const SpectrumRunRequest& request) {
  // CheckJob reads the ion types into this copy, and SearchLimitsProblem needs them: the order of
  // the two checks matters, and the caller's request stays as it was.
  AnnotationJob job = request.Job;
  if (!job.Ppm && !job.Da) return QStringLiteral("The run needs a tolerance in ppm or in Da.");
  // A peak list has no spectra to select from.
  if (request.PeakList) job.Selection = {};
  // Isotope errors count for nothing without the isotope score, so a value left in their box
  // cannot keep the run from starting.
  if (job.Isotopes == IsotopeScoring::Off) job.IsotopeErrors = 0;
  if (const auto problem = CheckJob(job)) {
    return PanelBoxName(*problem->Setting) + Latin1Text(problem->Cause) + QLatin1Char('.');
  }
  if (const auto problem = SearchLimitsProblem(request.Form, job.Ions)) {
    return Latin1Text(*problem);
  }
  return std::nullopt;
}

bool IsPeakListPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  // tolower takes the value as unsigned char: a byte above 0x7F in a name may be a negative char,
  // for which tolower is undefined.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".txt" || extension == ".csv" || extension == ".tsv";
}

QString DefaultCsvPath(const SpectrumRunRequest& request) {
  return DefaultTablePath(request, RunTable::AnnotatedPeaks);
}

QString DefaultTablePath(const SpectrumRunRequest& request, RunTable table) {
  const std::filesystem::path searched(request.Path);
  std::filesystem::path csv = searched;
  // stem() drops the last extension alone: "run.01.mzML" gives "run.01-annotated.csv".
  csv.replace_filename(searched.stem().string() +
                       (table == RunTable::Features ? "-features.csv" : "-annotated.csv"));
  return FileNameText(csv.string());
}

QString CommandLine(const SpectrumRunRequest& request, const QString& formPath,
                    const QString& tablePath, RunTable table) {
  const AnnotationJob& job = request.Job;
  const bool features = table == RunTable::Features;
  // A features run scores isotopes whatever the job says, so the settings that need the score are
  // kept for it too.
  const bool isotopes = job.Isotopes == IsotopeScoring::On || features;
  QStringList arguments = {QStringLiteral("kestrin-report")};
  arguments << (request.PeakList ? QStringLiteral("--targets") : QStringLiteral("--spectrum"))
            << PathArgument(FileNameText(request.Path));
  for (const RunSetting& setting : RunSettings()) {
    if ((setting.Places & InReport) == 0) continue;
    if (setting.Needs == "spectrum" && request.PeakList) continue;
    if (setting.Needs == "isotopes" && !isotopes) continue;
    if (setting.Needs == "features" && !features) continue;
    if (setting.Option == "isotopes" && features) continue;
    // kestrin-report refuses a formula table that no isotope score uses.
    if (setting.Option == "formulas" && !isotopes) continue;
    const std::string text = setting.Text(job);
    // An empty text means that the setting is not set.
    if (text.empty()) continue;
    const QString option = QStringLiteral("--") + Latin1Text(std::string(setting.Option));
    if (setting.Kind == SettingKind::Switch) {
      arguments << option;
      continue;
    }
    // Two lines of rules give the option twice, once before each line; a setting of another kind
    // gives a list of one value.
    const QStringList values =
        setting.Kind == SettingKind::Lines
            ? Latin1Text(text).split(QLatin1Char('\n'))
            : QStringList{setting.Kind == SettingKind::File ? PathArgument(FileNameText(text))
                                                            : Latin1Text(text)};
    for (const QString& value : values) arguments << option << value;
  }
  arguments << (features ? QStringLiteral("--features") : QStringLiteral("--csv"))
            << PathArgument(tablePath.isEmpty() ? DefaultTablePath(request, table) : tablePath)
            << PathArgument(formPath);

  // Quoting comes last, when each argument is whole: a path's "./" is then inside the quotes with
  // the rest of it.
  QStringList words;
  for (const QString& argument : arguments) words << ShellWord(argument);
  return words.join(QLatin1Char(' '));
}

}  // namespace kestrin
