// The one description of an annotation run: every setting it has, each
// declared once with its option name, default, limits and help, from which
// kestrin-report's options, the window's command line, the spectrum
// window's settings panel and "Copy command line" are made.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/Annotation.h"
#include "annotation/SpectrumSelection.h"
#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/IonType.h"
#include "core/SearchSettings.h"

namespace kestrin {

// The most isotope errors a target is searched with: its 1st to 3rd
// isotope peak.
inline constexpr int MostIsotopeErrors = 3;

enum class IsotopeScoring { Off, On };

// Whether a features run takes the run's mass error off every m/z and
// searches again.
enum class MassRecalibration { Off, On };

// The values of every setting of a run. A default-made job is
// kestrin-report's defaults.
struct AnnotationJob {
  // The tolerance around each target; a run needs at least one.
  std::optional<double> Ppm;
  std::optional<double> Da;
  // The ion types as typed ("[M-H]-,[M-2H]2-"), empty for the form's own
  // charge, and as read from it (ParseIonTypes).
  std::string IonsText;
  std::vector<IonType> Ions;
  IsotopeScoring Isotopes = IsotopeScoring::Off;
  int IsotopeErrors = 0;  // 0 to MostIsotopeErrors
  // Paths in the file system's bytes; empty for the default one in the
  // current directory when it is there (groupmass.txt, groupformula.txt).
  std::string GroupMassTablePath;
  std::string FormulaTablePath;
  // Which spectra of a spectra file, and which of their peaks, are searched.
  SpectrumSelection Selection;
  // The rules every hit keeps: those of the file, then each text.
  std::string RulesPath;
  std::vector<std::string> RuleTexts;
  // With features: the least isotope score of a feature written, 0 to 1.
  double MinScore = 0;
  MassRecalibration Recalibrate = MassRecalibration::Off;
  // Threads that search; none for one for each core. No output depends on it.
  std::optional<unsigned> Threads;
};

// The threads the job searches on: its own number, or one for each core.
unsigned JobThreads(const AnnotationJob& job);

// What kind of value a setting holds, which chooses how each front end
// takes it: a switch, a number, a whole number, a text, a list of lines
// (one option each), a file.
enum class SettingKind { Switch, Number, WholeNumber, Text, Lines, File };

// Where a setting can be given.
enum SettingPlace : unsigned {
  InReport = 1,      // kestrin-report's options and "Copy command line"
  InWindowLine = 2,  // the window program's command line
  InPanel = 4,       // the spectrum window's settings panel (and its memory)
};

struct RunSetting {
  std::string_view Option;     // the option is "--" and this: "ppm"
  std::string_view ValueName;  // "N", "FILE"; empty for a switch
  std::string_view Label;      // the panel's label, with its mnemonic: "Tolerance, &ppm"
  std::string_view Help;
  SettingKind Kind;
  unsigned Places;         // SettingPlace bits
  std::string_view Needs;  // the option this one is given only with; empty for none
  double Least;            // the limits of a number, both included
  double Most;
  std::string_view Unset;  // what an empty box means ("every peak"); empty when it must be filled
  std::span<const char* const> Choices;  // values offered in the panel, any other may be typed
  // The value as text, empty when the setting is unset (a switch off, an
  // empty list); lines are joined by '\n'. Reads back with Read.
  std::string (*Text)(const AnnotationJob& job);
  // Sets the value from its text (blanks around it ignored, empty unsets
  // it; a Lines setting takes one value a line). Returns the cause when
  // the text is no such value, the value being left as it was; the
  // limits are CheckSetting's.
  std::optional<std::string> (*Read)(AnnotationJob& job, std::string_view text);
  // A number's value, for its limits.
  std::optional<double> (*Number)(const AnnotationJob& job);
};

// Every setting, in the order of --help and of the panel.
std::span<const RunSetting> RunSettings();
// The setting of an option's name ("ppm"), or null.
const RunSetting* FindRunSetting(std::string_view option);

// What is wrong with a setting: the setting and the cause, which follows
// the name the user gave it: "--top" + " must be 1 or more".
struct SettingProblem {
  const RunSetting* Setting;
  std::string Cause;
};
// The sentence naming the setting as `name` ("--top", "The box \"Top N peaks\"").
std::string ProblemText(const SettingProblem& problem, std::string_view name);

// Whether the setting's value lies within its limits (and is whole, for a
// whole number), and its ion types read; the cause when not.
std::optional<SettingProblem> CheckSetting(const RunSetting& setting, AnnotationJob& job);
// The one check of a job: CheckSetting of every setting, in order; the ion
// types are read from IonsText into Ions. The files are not looked at.
std::optional<SettingProblem> CheckJob(AnnotationJob& job);

// The formula table a job's isotope scores or Skyline list need, as the
// path of the table looked for when there is none: no FormulaTablePath
// and no groupformula.txt in the current directory. Nothing when a table
// is given or found.
std::optional<std::string> MissingFormulaTable(const AnnotationJob& job);

// Why no composition of the form can be found, before any search, or
// nothing: the form counts no group (none of its counted rows has a
// mass, as after Clear Form), or a
// rule that no counts within the form's ranges keep. Each rule is taken
// alone over the box of the counted groups' counts (from the minimum,
// rounded up, to the maximum; 0 for groups beyond the varied rows): a
// rule's sum is linear in the counts, so its least and greatest values
// over the box lie at corners, and an inequality that neither extreme
// keeps is kept by no composition. That is exact for one inequality; an
// "=" rule is refused when 0 lies outside its range or the common divisor
// of its varying coefficients does not divide it, and rules that
// contradict only one another are left for the search to find out.
std::optional<std::string> NothingToFind(const SearchSettings& settings);

// The request for Annotate of the job on `form`, with the rules of the
// form's numbers as the run derived them (DeriveSearchSettings of `form`,
// with the run's rules read for its groups).
AnnotationRequest MakeAnnotationRequest(const AnnotationJob& job, const FormState& form,
                                        const SearchSettings& settings,
                                        std::optional<IsotopeRequest> isotopes);

// Whether a search of `a` finds what a search of `b` finds: the same
// numbers derived from both, and the same names of the counted groups.
bool SameSearch(const FormState& a, const FormState& b);

}  // namespace kestrin
