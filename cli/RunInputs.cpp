/*
 * Registers the run's settings as command-line options and then loads what a search needs: the
 * form with its group masses, the group formulas and the count rules. AddJobOptions only installs
 * callbacks, so the job is filled while CLI11 parses, and the loaders read their paths and rule
 * texts from the job after that. The form comes first among them, because formulas and rules are
 * matched against its state. Warnings go to the caller's error stream and the run goes on.
 */
#include "cli/RunInputs.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <system_error>

#include "cli/ConsoleHost.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"
#include "files/RuleFile.h"

namespace kestrin {

void AddJobOptions(CLI::App& app, AnnotationJob& job) {
  for (const RunSetting& setting : RunSettings()) {
    if ((setting.Places & InReport) == 0) continue;
    const std::string name = "--" + std::string(setting.Option);
    // The callback runs during parsing, after this loop has ended. It holds the job and the
    // setting by reference, so both must outlive the parse, while the loop's own name is copied. A
    // cause returned by the setting becomes a CLI11 validation error.
    const auto read = [&job, &setting, name](const std::string& text) {
      if (const auto cause = setting.Read(job, text)) {
        throw CLI::ValidationError(ProblemText({&setting, *cause}, name));
      }
    };
    CLI::Option* option = nullptr;
    switch (setting.Kind) {
      case SettingKind::Switch:
        option = app.add_flag_callback(
            name, [read] { read("1"); }, std::string(setting.Help));
        break;
      case SettingKind::Lines:
        // The option may be repeated, and its texts are joined by newlines into a single read: "a"
        // and "b" arrive as "a\nb". Refusing extra arguments makes each occurrence take one value,
        // so a positional argument after it is not swallowed.
        option = app.add_option_function<std::vector<std::string>>(
                        name,
                        [read](const std::vector<std::string>& texts) {
                          std::string lines;
                          for (const std::string& text : texts) {
                            lines += (lines.empty() ? "" : "\n") + text;
                          }
                          read(lines);
                        },
                        std::string(setting.Help))
                     ->allow_extra_args(false);
        break;
      case SettingKind::Number:
      case SettingKind::WholeNumber:
      case SettingKind::Text:
      case SettingKind::File:
        option = app.add_option_function<std::string>(name, read, std::string(setting.Help));
        break;
    }
    if (!setting.ValueName.empty()) option->type_name(std::string(setting.ValueName));
    // --features implies --isotopes, which CLI11 cannot be told: the
    // command checks those needs once the options are read. A command
    // without the option needed (a study has no --features: it finds
    // features anyway) takes the setting alone.
    const std::string needs = "--" + std::string(setting.Needs);
    // The lookup sees only options added so far, so a needed option must be registered earlier, or
    // the dependency is dropped without a message.
    if (!setting.Needs.empty() && setting.Needs != "isotopes" &&
        app.get_option_no_throw(needs) != nullptr) {
      option->needs(needs);
    }
  }
}

namespace {

// The table as the window would load it: "groupmass.txt" in the current
// directory when it is there, an empty table when it is not. An explicit
// --table file must exist.
GroupMassTable LoadTable(const AnnotationJob& job, std::ostream& err) {
  if (!job.GroupMassTablePath.empty()) {
    return LoadGroupMassTable(job.GroupMassTablePath);
  }
  std::error_code ignored;
  // With an error code, a failed check does not throw and counts as the file being absent.
  if (!std::filesystem::exists(GroupMassFileName, ignored)) return {};
  // A default table that is there but cannot be loaded costs only a warning, whereas a FileError
  // from an explicit table goes on to the caller.
  try {
    return LoadGroupMassTable(GroupMassFileName);
  } catch (const FileError& error) {
    err << CommandName << ": warning: " << error.what() << "; no masses are filled in by name\n";
    return {};
  }
}

}  // namespace

FormState ReadFormWithTable(const std::string& formPath, const AnnotationJob& job,
                            std::ostream& err) {
  FormState state;
  const GroupMassTable table = LoadTable(job, err);
  // The table must be loaded before the form is read, because the callback applies it to the state
  // while ReadForm is still filling that state.
  const FormReadResult read =
      ReadForm(formPath, state, [&](int) { ApplyGroupMasses(table, state); });
  if (read.RowsIgnored) {
    err << CommandName << ": warning: " << formPath
        << ": the form holds more than eight rows; only the first eight were read\n";
  }
  return state;
}

GroupFormulas LoadGroupFormulas(const AnnotationJob& job, const FormState& state,
                                const SearchSettings& settings, std::ostream& err) {
  GroupFormulaTable table;
  const std::string tableName =
      job.FormulaTablePath.empty() ? GroupFormulaFileName : job.FormulaTablePath;
  // There is no empty table to fall back on here: a failed load goes to the caller, for the
  // default file too.
  table = LoadGroupFormulaTable(tableName);
  GroupFormulas formulas = MatchGroupFormulas(table, state, settings, tableName);
  for (const std::string& warning : formulas.Warnings) {
    err << CommandName << ": warning: " << warning << '\n';
  }
  return formulas;
}

std::shared_ptr<const CountRules> LoadRules(const AnnotationJob& job, const FormState& state,
                                            int groupCount, std::ostream& err) {
  // A null pointer stands for no rules, so callers must test it before use.
  if (job.RulesPath.empty() && job.RuleTexts.empty()) return nullptr;
  CountRules rules;
  if (!job.RulesPath.empty()) {
    rules = LoadCountRules(job.RulesPath, state, groupCount);
  }
  for (const std::string& text : job.RuleTexts) {
    rules.push_back(ParseCountRule(text, state, groupCount));
  }
  for (const CountRule& rule : rules) {
    const std::vector<std::string>& names = rule.UncountedNames;
    if (names.empty()) continue;
    err << CommandName << ": warning: the form counts no group named ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      // The last name is joined by "or", the others by commas: three names print as "A", "B" or
      // "C", two as "A" or "B".
      if (i > 0) err << (i + 1 == names.size() ? " or " : ", ");
      err << '"' << names[i] << '"';
    }
    err << ", so the rule \"" << rule.Text << "\" takes "
        << (names.size() == 1 ? "its count" : "their counts") << " as 0\n";
  }
  // The rules are moved out, so this has to follow the warnings that read them.
  return std::make_shared<const CountRules>(std::move(rules));
}

}  // namespace kestrin
