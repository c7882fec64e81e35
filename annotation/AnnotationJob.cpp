/*
 * Describes each option of a run as one row of a table, so that reading, showing and
 * range-checking a value go through the same entry whichever place offers it. A row's Read turns
 * text into a field of the job, its Text writes the field back, and its Number gives the value
 * that CheckSetting holds against the row's limits. Reading and checking are separate steps:
 * CheckJob has to succeed before MakeAnnotationRequest, since the ion types are parsed only in the
 * check. Beside the table, NothingToFind recognises searches that cannot have a hit, and
 * SameSearch tells whether two forms lead to the same search.
 */
#include "annotation/AnnotationJob.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <numeric>
#include <system_error>

#include "annotation/WorkerPool.h"
#include "core/ElementMasses.h"  // NotationError
#include "files/GroupFormulaTable.h"

namespace kestrin {
namespace {

// Stands for a limit that is not there. CheckSetting recognises it with std::isfinite, both to
// choose the wording of a message and to let a value through on that side.
constexpr double Unbounded = std::numeric_limits<double>::infinity();

// Returns a view into the caller's own characters, so it must not outlive them. Blanks are these
// four characters and do not depend on the locale; a text of blanks alone comes back empty, which
// the readers below take as "not set".
std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The shortest text that reads back as the number, locale-free.
// A switch setting's value as its text ("1" on, "" off) and from it (any
// text but blanks turns it on), for every enum of Off and On.
template <typename Switch>
std::string SwitchText(Switch value) {
  return value == Switch::On ? "1" : "";
}

template <typename Switch>
Switch SwitchOf(std::string_view text) {
  return Trimmed(text).empty() ? Switch::Off : Switch::On;
}

// Without a format or precision, to_chars writes the fewest digits that from_chars turns back into
// the same double, so a value survives Text followed by Read. The longest such text is 24
// characters, which is why the buffer of 32 cannot run out and the error code is not looked at.
std::string NumberText(double number) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return std::string(text, end);
}

// Starts with a space because ProblemText puts the setting's name straight in front of a cause,
// with nothing between them.
std::string NotANumber(std::string_view text) {
  return " must be a number, not \"" + std::string(text) + "\"";
}

// A number's text read locale-free: nothing for an empty text, the cause
// for one that is no number.
std::optional<std::string> ReadNumber(std::string_view text, std::optional<double>& value) {
  text = Trimmed(text);
  if (text.empty()) {
    // An empty text is a valid way to unset the value, not an error. On an error, by contrast, the
    // function returns before touching the value, so the job keeps what it had.
    value.reset();
    return std::nullopt;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // Comparing the end refuses a number with something behind it: "5ppm" parses as 5 but stops
  // before the "p". A number too large for a double fails through the error code. The texts "inf"
  // and "nan" do parse, so CheckSetting has to refuse them where they reach it.
  if (error != std::errc() || end != text.data() + text.size()) return NotANumber(text);
  value = number;
  return std::nullopt;
}

// A whole number's text; limits beyond an int's range are CheckSetting's,
// so the number is kept in a double until it is checked.
template <typename Whole>
std::optional<std::string> ReadWhole(std::string_view text, std::optional<Whole>& value) {
  // Going through a double also accepts whole numbers written in other ways, such as "2.0" or
  // "1e3".
  std::optional<double> number;
  if (auto cause = ReadNumber(text, number)) return cause;
  if (!number) {
    value.reset();
    return std::nullopt;
  }
  // A NaN is refused here too, as it is unequal even to itself; it must not reach the cast below.
  if (*number != std::floor(*number))
    return " must be a whole number, not \"" + std::string(Trimmed(text)) + "\"";
  const double least = static_cast<double>(std::numeric_limits<Whole>::lowest());
  const double most = static_cast<double>(std::numeric_limits<Whole>::max());
  // Converting a double beyond the target type's range is undefined, so it is clamped first. A
  // clamped value stays on the wrong side of a finite limit: 3e9 isotope errors become 2147483647,
  // which CheckSetting still finds above the most allowed.
  value = static_cast<Whole>(std::clamp(*number, least, most));
  return std::nullopt;
}

// A whole number that always has a value: an empty text gives `unset`.
template <typename Whole>
std::optional<std::string> ReadWholeOr(std::string_view text, Whole& value, Whole unset) {
  std::optional<Whole> read;
  if (auto cause = ReadWhole(text, read)) return cause;
  // Reached only when the text was read without error, so a bad text leaves the former value
  // rather than putting `unset` in its place.
  value = read.value_or(unset);
  return std::nullopt;
}

template <typename Whole>
std::string WholeText(const std::optional<Whole>& value) {
  return value ? std::to_string(*value) : std::string();
}

// Writes the list in the form the scans setting reads: the ranges 1 to 1 and 3 to 5 give "1,3-5".
// A range of one position is written as that position alone.
std::string PositionListText(const std::vector<PositionRange>& ranges) {
  std::string text;
  for (const PositionRange& range : ranges) {
    if (!text.empty()) text += ',';
    text += std::to_string(range.First);
    if (range.Last != range.First) text += '-' + std::to_string(range.Last);
  }
  return text;
}

std::string LinesText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

// The ion types most runs use, offered in the panel.
constexpr const char* CommonIons[] = {
    "",       "[M+H]+",   "[M+Na]+", "[M+K]+",    "[M+NH4]+",        "[M+2H]2+",
    "[M-H]-", "[M-2H]2-", "[M+Cl]-", "[M+HCOO]-", "[M-H]-,[M-2H]2-", "[M+H]+,[M+Na]+,[M+2H]2+"};

// The places are bit flags, so a row can name just some of them, as the scans and table rows do.
constexpr unsigned Everywhere = InReport | InWindowLine | InPanel;

// The order of the rows matters: CheckJob goes through them from the top and reports the first
// problem it meets. A row whose Number is null has no range check, so its Least and Most are not
// looked at. The lambdas capture nothing and work only on the job they are given, so one constant
// table serves every job.
const RunSetting Settings[] = {
    {.Option = "ppm",
     .ValueName = "N",
     .Label = "Tolerance, &ppm",
     .Help = "Tolerance N around each target, in ppm (with --da, the wider window applies)",
     .Kind = SettingKind::Number,
     .Places = Everywhere,
     .Needs = {},
     .Least = 0,
     .Most = Unbounded,
     .Unset = "none",
     .Choices = {},
     .Text =
         [](const AnnotationJob& job) { return job.Ppm ? NumberText(*job.Ppm) : std::string(); },
     .Read = [](AnnotationJob& job, std::string_view text) { return ReadNumber(text, job.Ppm); },
     .Number = [](const AnnotationJob& job) { return job.Ppm; }},
    {.Option = "da",
     .ValueName = "N",
     .Label = "Tolerance, &Da",
     .Help = "Tolerance N around each target, in Da (with --ppm, the wider window applies)",
     .Kind = SettingKind::Number,
     .Places = Everywhere,
     .Needs = {},
     .Least = 0,
     .Most = Unbounded,
     .Unset = "none",
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return job.Da ? NumberText(*job.Da) : std::string(); },
     .Read = [](AnnotationJob& job, std::string_view text) { return ReadNumber(text, job.Da); },
     .Number = [](const AnnotationJob& job) { return job.Da; }},
    {.Option = "ions",
     .ValueName = "LIST",
     .Label = "&Ion types",
     .Help = "With --target, --targets or --spectrum: search each target as each of these ion "
             "types, such as \"[M+H]+,[M+Na]+,[M+2H]2+\" (the form's charge is not used)",
     .Kind = SettingKind::Text,
     .Places = Everywhere,
     .Needs = {},
     .Least = 0,
     .Most = 0,
     .Unset = "the form's charge",
     .Choices = CommonIons,
     .Text = [](const AnnotationJob& job) { return job.IonsText; },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           job.IonsText = Trimmed(text);
           // The parsed ion types belong to the former text, so they are dropped with it.
           // CheckSetting parses the new text and is where a mistake in it is reported; until then
           // the job has no ion types.
           job.Ions.clear();
           return std::optional<std::string>();
         },
     .Number = nullptr},
    {.Option = "isotopes",
     .ValueName = {},
     .Label = "Rank by i&sotope fit",
     .Help = "Rank each target's compositions by how well their isotope envelopes fit the peaks "
             "around it, recognise the isotope peaks of those found, and add the columns rank, "
             "formula, isotope_score, isotope_error, composition and same_formula to the CSV "
             "(needs intensities: --spectrum, or --targets with an intensity on every line)",
     .Kind = SettingKind::Switch,
     .Places = Everywhere,
     .Needs = {},
     .Least = 0,
     .Most = 0,
     .Unset = {},
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return SwitchText(job.Isotopes); },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           job.Isotopes = SwitchOf<IsotopeScoring>(text);
           return std::optional<std::string>();
         },
     .Number = nullptr},
    {.Option = "isotope-errors",
     .ValueName = "K",
     .Label = "Isotope &errors",
     .Help = "With --isotopes: also search each target as the K-th isotope peak (K = 1 to "
             "this, at most 3) of an ion whose lower peaks were not picked (default 0)",
     .Kind = SettingKind::WholeNumber,
     .Places = Everywhere,
     .Needs = "isotopes",
     .Least = 0,
     .Most = MostIsotopeErrors,
     .Unset = {},
     .Choices = {},
     .Text =
         [](const AnnotationJob& job) {
           // The default is written as an empty text, which Read turns back into 0, so a setting
           // left alone adds nothing where its text is shown.
           return job.IsotopeErrors == 0 ? std::string() : std::to_string(job.IsotopeErrors);
         },
     .Read = [](AnnotationJob& job,
                std::string_view text) { return ReadWholeOr(text, job.IsotopeErrors, 0); },
     .Number = [](const AnnotationJob& job) { return std::optional<double>(job.IsotopeErrors); }},
    {.Option = "ms-level",
     .ValueName = "N",
     .Label = "MS &level",
     .Help = "With --spectrum: keep the spectra of this MS level (default 1)",
     .Kind = SettingKind::WholeNumber,
     .Places = Everywhere,
     .Needs = "spectrum",
     .Least = 1,
     .Most = Unbounded,
     .Unset = {},
     .Choices = {},
     .Text =
         [](const AnnotationJob& job) {
           // The default is taken from a fresh SpectrumSelection here and in Read, so that a
           // change of it there keeps both directions in step.
           return job.Selection.MsLevel == SpectrumSelection{}.MsLevel
                      ? std::string()
                      : std::to_string(job.Selection.MsLevel);
         },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           return ReadWholeOr(text, job.Selection.MsLevel, SpectrumSelection{}.MsLevel);
         },
     .Number =
         [](const AnnotationJob& job) { return std::optional<double>(job.Selection.MsLevel); }},
    {.Option = "scans",
     .ValueName = "LIST",
     .Label = "&Scans",
     .Help = "With --spectrum: keep the spectra at these 1-based positions in the file (1,3-5)",
     .Kind = SettingKind::Text,
     .Places = InReport,  // the window chooses them in its list of spectra
     .Needs = "spectrum",
     .Least = 0,
     .Most = 0,
     .Unset = "every spectrum",
     .Choices = {},
     .Text =
         [](const AnnotationJob& job) {
           return job.Selection.Scans ? PositionListText(*job.Selection.Scans) : std::string();
         },
     .Read = [](AnnotationJob& job, std::string_view text) -> std::optional<std::string> {
       text = Trimmed(text);
       if (text.empty()) {
         // No list at all means every spectrum, which differs from a list that could not be read:
         // that one is reported below and leaves the former selection in place.
         job.Selection.Scans.reset();
         return std::nullopt;
       }
       auto scans = ParsePositionList(text);
       if (!scans) {
         return ": \"" + std::string(text) + "\" is not a list of spectrum positions such as 1,3-5";
       }
       job.Selection.Scans = std::move(scans);
       return std::nullopt;
     },
     .Number = nullptr},
    {.Option = "min-intensity",
     .ValueName = "X",
     .Label = "&Minimum intensity",
     .Help = "With --spectrum: keep the peaks of at least this intensity",
     .Kind = SettingKind::Number,
     .Places = Everywhere,
     .Needs = "spectrum",
     .Least = -Unbounded,
     .Most = Unbounded,
     .Unset = "every peak",
     .Choices = {},
     .Text =
         [](const AnnotationJob& job) {
           return job.Selection.MinIntensity ? NumberText(*job.Selection.MinIntensity)
                                             : std::string();
         },
     .Read = [](AnnotationJob& job,
                std::string_view text) { return ReadNumber(text, job.Selection.MinIntensity); },
     .Number = [](const AnnotationJob& job) { return job.Selection.MinIntensity; }},
    {.Option = "top",
     .ValueName = "N",
     .Label = "&Top N peaks",
     .Help = "With --spectrum: then keep each spectrum's N most intense peaks (of peaks tied "
             "in intensity, those of lower m/z)",
     .Kind = SettingKind::WholeNumber,
     .Places = Everywhere,
     .Needs = "spectrum",
     .Least = 1,
     .Most = Unbounded,
     .Unset = "every peak",
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return WholeText(job.Selection.Top); },
     .Read = [](AnnotationJob& job,
                std::string_view text) { return ReadWhole(text, job.Selection.Top); },
     .Number =
         [](const AnnotationJob& job) {
           // The count becomes a double only so that CheckSetting can treat every setting's number
           // alike; an unset count gives nothing and so skips the range check.
           return job.Selection.Top ? std::optional<double>(*job.Selection.Top) : std::nullopt;
         }},
    {.Option = "table",
     .ValueName = "FILE",
     .Label = "Group-mass table",
     .Help = "Group-mass table to fill in masses by name (default: groupmass.txt in the "
             "current directory, if present)",
     .Kind = SettingKind::File,
     .Places = InReport | InWindowLine,
     .Needs = {},
     .Least = 0,
     .Most = 0,
     .Unset = {},
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return job.GroupMassTablePath; },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           // The path is kept exactly as given, without trimming, unlike the ion types: blanks can
           // be part of a file name.
           job.GroupMassTablePath = text;
           return std::optional<std::string>();
         },
     .Number = nullptr},
    {.Option = "formulas",
     .ValueName = "FILE",
     .Label = "Group-formula table",
     .Help = "With --isotopes or --skyline: the group-formula table, one name,formula a line "
             "(default: groupformula.txt in the current directory, if present)",
     .Kind = SettingKind::File,
     .Places = InReport | InWindowLine,
     .Needs = {},
     .Least = 0,
     .Most = 0,
     .Unset = {},
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return job.FormulaTablePath; },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           job.FormulaTablePath = text;
           return std::optional<std::string>();
         },
     .Number = nullptr},
    {.Option = "rules",
     .ValueName = "FILE",
     .Label = "Rules file",
     .Help = "Keep only the compositions that keep every rule of FILE, one a line (lines "
             "starting with # are skipped), as --rule",
     .Kind = SettingKind::File,
     .Places = InReport,
     .Needs = {},
     .Least = 0,
     .Most = 0,
     .Unset = {},
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return job.RulesPath; },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           job.RulesPath = text;
           return std::optional<std::string>();
         },
     .Number = nullptr},
    {.Option = "rule",
     .ValueName = "EXPR",
     .Label = "&Rules between counts, one a line",
     .Help = "Keep only the compositions that keep this rule between the counted groups' "
             "counts, such as \"NeuAc + NeuGc <= HexNAc - 2\": two sums of whole numbers, "
             "names and numbers times names (2 NeuAc or 2*NeuAc) compared by <=, >=, <, > or "
             "=; a name holding anything but letters, digits and _ goes between double quotes "
             "(repeatable; after those of --rules)",
     .Kind = SettingKind::Lines,
     .Places = Everywhere,
     .Needs = {},
     .Least = 0,
     .Most = 0,
     .Unset = "NeuAc + NeuGc <= HexNAc - 2",
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return LinesText(job.RuleTexts); },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           job.RuleTexts.clear();
           // Cuts at each newline, with min turning "none found" into the end of the text. For
           // "a\nb", the first pass takes "a" and starts again at 2, the second takes "b" and sets
           // start to 4, past the size of 3, which ends the loop. A newline at the very end
           // therefore adds no empty rule, while an empty line in between is kept as one.
           for (std::size_t start = 0; start < text.size();) {
             const std::size_t end = std::min(text.find('\n', start), text.size());
             job.RuleTexts.emplace_back(text.substr(start, end - start));
             start = end + 1;
           }
           return std::optional<std::string>();
         },
     .Number = nullptr},
    {.Option = "min-score",
     .ValueName = "S",
     .Label = "Mi&nimum feature score",
     .Help = "With --features: leave out the features whose isotope score, as the table shows "
             "it, is below S (0 to 1, default 0), from the table and the Skyline list alike; "
             "ranks and same_formula stay as they were, relative abundances are over the rows "
             "written",
     .Kind = SettingKind::Number,
     .Places = Everywhere,
     .Needs = "features",
     .Least = 0,
     .Most = 1,
     .Unset = "every feature",
     .Choices = {},
     .Text =
         [](const AnnotationJob& job) {
           return job.MinScore == 0 ? std::string() : NumberText(job.MinScore);
         },
     .Read = [](AnnotationJob& job, std::string_view text) -> std::optional<std::string> {
       // Read into a local first, because MinScore itself has no unset state: an empty text
       // becomes 0, which leaves nothing out, and a bad text leaves the former score.
       std::optional<double> score;
       if (auto cause = ReadNumber(text, score)) return cause;
       job.MinScore = score.value_or(0);
       return std::nullopt;
     },
     .Number = [](const AnnotationJob& job) { return std::optional<double>(job.MinScore); }},
    {.Option = "recalibrate",
     .ValueName = {},
     .Label = "Recalibrate and search a&gain",
     .Help = "With --features: take the run's mass error, as estimated from its confident "
             "features, off every m/z and search again; the table's and the Skyline list's "
             "features are then those of the corrected run, and their errors what is left",
     .Kind = SettingKind::Switch,
     .Places = Everywhere,
     .Needs = "features",
     .Least = 0,
     .Most = 0,
     .Unset = {},
     .Choices = {},
     .Text = [](const AnnotationJob& job) { return SwitchText(job.Recalibrate); },
     .Read =
         [](AnnotationJob& job, std::string_view text) {
           job.Recalibrate = SwitchOf<MassRecalibration>(text);
           return std::optional<std::string>();
         },
     .Number = nullptr},
    {.Option = "threads",
     .ValueName = "N",
     .Label = "T&hreads",
     .Help = "Search on N threads (default: one for each core; 1 searches on one): the targets "
             "of --targets or --spectrum, and the tables of a large search; the outputs are "
             "the same with any number",
     .Kind = SettingKind::WholeNumber,
     .Places = InReport | InWindowLine,
     .Needs = {},
     .Least = 1,
     .Most = 1024,
     .Unset = "one for each core",
     .Choices = {},
     // No output depends on it, so no command line needs it.
     .Text = [](const AnnotationJob&) { return std::string(); },
     .Read = [](AnnotationJob& job, std::string_view text) { return ReadWhole(text, job.Threads); },
     .Number =
         [](const AnnotationJob& job) {
           return job.Threads ? std::optional<double>(*job.Threads) : std::nullopt;
         }},
};

// An infinite limit gives an empty text.
std::string LimitText(double number) {
  return std::isfinite(number) ? NumberText(number) : std::string();
}

}  // namespace

// The number the user chose comes first, and only without one does the machine decide.
// CheckSetting is what keeps a chosen number between 1 and 1024, so the job should have been
// checked before.
unsigned JobThreads(const AnnotationJob& job) {
  return job.Threads.value_or(WorkerPool::HardwareThreads());
}

// The span looks at the constant table itself, so it and pointers to its rows, such as those in a
// SettingProblem, stay valid for the whole run of the program.
std::span<const RunSetting> RunSettings() { return Settings; }

// The option is matched exactly and without leading dashes, as the table spells it. An unknown one
// gives null, which the caller has to test for.
const RunSetting* FindRunSetting(std::string_view option) {
  for (const RunSetting& setting : Settings) {
    if (setting.Option == option) return &setting;
  }
  return nullptr;
}

// The caller passes the name it shows the user, so one cause can serve an option and a panel label
// alike. The cause brings its own space or colon: "--ppm" with " must be 0 or more" needs nothing
// between.
std::string ProblemText(const SettingProblem& problem, std::string_view name) {
  return std::string(name) + problem.Cause;
}

// Changes the job in one case: for the ions setting it also fills in the parsed ion types. A value
// that is not set passes, as does a setting without a Number.
std::optional<SettingProblem> CheckSetting(const RunSetting& setting, AnnotationJob& job) {
  if (setting.Number != nullptr) {
    if (const std::optional<double> value = setting.Number(job)) {
      const bool finite = std::isfinite(setting.Least) || std::isfinite(setting.Most);
      // Has to come before the range test, since a NaN is neither below nor above any limit and
      // would pass it. A tolerance of "inf" gives " must be 0 or more", while the minimum
      // intensity, which has no limits, gives " must be a finite number".
      if (!std::isfinite(*value)) {
        return SettingProblem{&setting, finite && setting.Least >= 0
                                            ? " must be " + LimitText(setting.Least) + " or more"
                                            : " must be a finite number"};
      }
      if (*value < setting.Least || *value > setting.Most) {
        // The second wording is for rows limited only from below. A row without either limit
        // cannot get here, as a finite value is never outside infinite limits.
        return SettingProblem{&setting, std::isfinite(setting.Most)
                                            ? " must be " + LimitText(setting.Least) + " to " +
                                                  LimitText(setting.Most)
                                            : " must be " + LimitText(setting.Least) + " or more"};
      }
      if (setting.Kind == SettingKind::WholeNumber && *value != std::floor(*value)) {
        return SettingProblem{&setting, " must be a whole number"};
      }
    }
  }
  if (setting.Option == "ions") {
    // Cleared before parsing, so that after a NotationError the job holds no ion types rather than
    // those of an earlier text. An empty text ends here too, with no types, and the form's charge
    // is then used.
    job.Ions.clear();
    if (!job.IonsText.empty()) {
      try {
        job.Ions = ParseIonTypes(job.IonsText);
      } catch (const NotationError& error) {
        return SettingProblem{&setting, std::string(": ") + error.what()};
      }
    }
  }
  return std::nullopt;
}

// Stops at the first problem, so the rows after it have not been checked. In particular, a bad
// tolerance returns before the ion types are parsed, and the job is not ready for a request until
// this returns nothing.
std::optional<SettingProblem> CheckJob(AnnotationJob& job) {
  for (const RunSetting& setting : Settings) {
    if (auto problem = CheckSetting(setting, job)) return problem;
  }
  return std::nullopt;
}

// Gives the full path at which the default table was looked for, so that a message can name it, or
// nothing when there is no need for one. A path the user named is not tested here, whether or not
// the file exists.
std::optional<std::string> MissingFormulaTable(const AnnotationJob& job) {
  if (!job.FormulaTablePath.empty()) return std::nullopt;
  std::error_code ignored;
  // The error code keeps a file system error from throwing; such an error counts as a missing
  // file. If the current directory cannot be found either, the result is the bare file name.
  if (std::filesystem::exists(GroupFormulaFileName, ignored)) return std::nullopt;
  return (std::filesystem::current_path(ignored) / GroupFormulaFileName).string();
}

// Returns why no composition can be found, or nothing if it cannot show that. It looks at each
// rule on its own, so nothing returned is no promise of hits: two rules that exclude each other
// only together go unnoticed, as does the effect of the mass window.
std::optional<std::string> NothingToFind(const SearchSettings& settings) {
  // The counted rows end at the first row after the first without a mass;
  // with none of them weighing anything, every composition is the empty one.
  bool weighs = false;
  for (int k = 0; k < settings.GroupCount; ++k) weighs = weighs || settings.MassValues[k] != 0;
  if (!weighs) {
    return "The form counts no group: its first row has no mass, so no composition can be "
           "found.";
  }
  if (!settings.Rules) return std::nullopt;
  // Both arrays start at zero, so a group beyond the varied ones has the range 0 to 0 and adds
  // nothing to the sums below, whatever its coefficient.
  std::array<std::int64_t, MaxGroups> least{};
  std::array<std::int64_t, MaxGroups> most{};
  for (int k = 0; k < settings.GroupCount && k < settings.VariedCount; ++k) {
    // A minimum need not be whole, but counts are: 1.5 means at least 2. A negative minimum means
    // 0.
    least[k] = static_cast<std::int64_t>(std::max(0.0, std::ceil(settings.MinCounts[k])));
    most[k] = settings.MaxCounts[k];
    // An empty range is a form without hits, whatever the rules say.
    if (least[k] > most[k]) return std::nullopt;
  }
  for (const CountRule& rule : *settings.Rules) {
    // Coefficients and constant are bounded by MaxRuleSum and counts by
    // 32767, so the sums stay far inside 64 bits.
    std::int64_t low = rule.Constant;
    std::int64_t high = rule.Constant;
    std::int64_t divisor = 0;
    for (int k = 0; k < MaxGroups; ++k) {
      const std::int64_t c = rule.Coefficients[k];
      // A negative coefficient swaps the ends, hence min and max: with -2 and counts of 1 to 4,
      // the term runs from -8 to -2. As each group's count varies independently, low and high are
      // values the sum does reach.
      low += std::min(c * least[k], c * most[k]);
      high += std::max(c * least[k], c * most[k]);
      // Only a group whose count can vary moves the sum; a fixed one is already in low. Since
      // gcd(0, c) is the size of c, the first varied group sets the divisor, and it stays 0 when
      // nothing can move the sum.
      if (most[k] > least[k]) divisor = std::gcd(divisor, c);
    }
    bool kept = true;
    // A rule compares its constant plus the weighted counts with zero, and is kept by some
    // composition only if the range low to high reaches the right side of zero. Take A <= B - 2,
    // held as A - B + 2 at most 0: with B at most 1 and A from 0, low is 2 - 1 = 1, so no counts
    // keep it.
    switch (rule.Relation) {
      case RuleRelation::AtMost:
        kept = low <= 0;
        break;
      case RuleRelation::AtLeast:
        kept = high >= 0;
        break;
      case RuleRelation::Below:
        kept = low < 0;
        break;
      case RuleRelation::Above:
        kept = high > 0;
        break;
      // Equality can fail inside the range as well. For 2 A + 4 B - 3 with both counts 0 to 5, low
      // is -3, high 27 and the divisor 2; -3 is no multiple of 2, so the sum steps over zero. A
      // divisor of 0 is handled apart, as a remainder by it is undefined.
      case RuleRelation::Equal:
        // Every value the sum takes is low plus a multiple of the divisor.
        kept = low <= 0 && 0 <= high && (divisor == 0 ? low == 0 : low % divisor == 0);
        break;
    }
    if (!kept) {
      return "No composition within the form's counts keeps the rule \"" + rule.Text + "\".";
    }
  }
  return std::nullopt;
}

// Takes the ion types as CheckSetting left them, so an unchecked job would silently be searched
// with the form's charge. The settings must have been derived from this same form, because the
// request carries both and nothing here compares them.
AnnotationRequest MakeAnnotationRequest(const AnnotationJob& job, const FormState& form,
                                        SearchSettings settings,
                                        std::optional<IsotopeRequest> isotopes) {
  return AnnotationRequest{form, std::move(settings), Tolerance{job.Ppm, job.Da}, job.Ions,
                           std::move(isotopes)};
}

// Compares the numbers the search is made of rather than the forms themselves, so forms that
// differ only in what does not reach those numbers count as the same. The rules are not compared.
bool SameSearch(const FormState& a, const FormState& b) {
  const SearchSettings x = DeriveSearchSettings(a);
  const SearchSettings y = DeriveSearchSettings(b);
  if (x.GroupCount != y.GroupCount || x.VariedCount != y.VariedCount ||
      x.MaxCounts != y.MaxCounts || x.MassValues != y.MassValues || x.MinCounts != y.MinCounts ||
      x.ChargeValue != y.ChargeValue || x.LowValue != y.LowValue || x.HighValue != y.HighValue) {
    return false;
  }
  // Names do not enter the derived numbers but do tell the groups apart in the results, so a
  // renamed group makes a different search. Only counted rows matter, and the test above has made
  // sure that both forms have equally many.
  for (int k = 0; k < x.GroupCount; ++k) {
    if (a.Rows[k].Name != b.Rows[k].Name) return false;
  }
  return true;
}

}  // namespace kestrin
