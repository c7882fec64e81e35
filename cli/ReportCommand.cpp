#include "cli/ReportCommand.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "annotation/Annotation.h"
#include "annotation/CsvResults.h"
#include "annotation/IsotopeScorer.h"
#include "annotation/ReportDirectory.h"
#include "annotation/SkylineTransitions.h"
#include "annotation/SpectrumSelection.h"
#include "annotation/SpectrumSource.h"
#include "annotation/SpectrumTargets.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "annotation/WorkerPool.h"
#include "calculation/RunCalculation.h"
#include "cli/ConsoleHost.h"
#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/IonType.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "core/Tolerance.h"
#include "core/Version.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupFormulaTable.h"
#include "files/GroupMassTable.h"
#include "files/PeakList.h"
#include "files/RuleFile.h"
#include "spectra/SpectrumFile.h"

namespace kestrin {
namespace {

struct Options {
  std::string FormPath;
  std::optional<std::string> TablePath;
  std::string OutputPath = FormState{}.OutputFile;
  bool Quiet = false;
  std::optional<double> Target;
  std::optional<std::string> TargetsPath;
  std::optional<double> Ppm;
  std::optional<double> Da;
  std::optional<std::string> CsvPath;
  std::optional<std::string> ReportDir;
  std::optional<std::string> SpectrumPath;
  SpectrumSelection Spectra;
  std::optional<std::string> IonsText;
  std::vector<IonType> Ions;  // read from IonsText once the options are parsed
  bool Isotopes = false;
  std::optional<std::string> FormulasPath;
  int IsotopeErrors = 0;
  std::optional<std::string> RulesPath;
  std::vector<std::string> RuleTexts;
  std::optional<std::string> SkylinePath;
  unsigned Threads = WorkerPool::HardwareThreads();

  std::optional<Tolerance> GivenTolerance() const {
    if (!Ppm && !Da) return std::nullopt;
    return Tolerance{Ppm, Da};
  }
};

// What the option parser cannot say: which options need one another.
std::optional<std::string> CombinationProblem(const Options& options) {
  const bool hasTolerance = options.GivenTolerance().has_value();
  if (options.Target && !hasTolerance) return "--target needs --ppm or --da";
  if (options.TargetsPath && !hasTolerance) return "--targets needs --ppm or --da";
  if (options.SpectrumPath && !hasTolerance) return "--spectrum needs --ppm or --da";
  if (hasTolerance && !options.Target && !options.TargetsPath && !options.SpectrumPath) {
    return "--ppm and --da need --target, --targets or --spectrum";
  }
  for (const std::optional<double>& amount : {options.Ppm, options.Da}) {
    if (amount && (!(*amount >= 0) || !std::isfinite(*amount))) {
      return "the tolerance must be 0 or more";
    }
  }
  if (options.IonsText && !options.Target && !options.TargetsPath && !options.SpectrumPath) {
    return "--ions needs --target, --targets or --spectrum";
  }
  // One report cannot hold the searches of several ion types.
  if (options.IonsText && options.Target && !options.CsvPath) {
    return "--target with --ions needs --csv for its results";
  }
  if (options.TargetsPath && !options.CsvPath && !options.ReportDir) {
    return "--targets needs --csv or --report-dir for its results";
  }
  if (options.SpectrumPath && !options.CsvPath) return "--spectrum needs --csv for its results";
  if (options.Isotopes && !options.TargetsPath && !options.SpectrumPath) {
    return "--isotopes needs intensities: --spectrum, or --targets with an intensity on every line";
  }
  if (options.FormulasPath && !options.Isotopes && !options.SkylinePath) {
    return "--formulas needs --isotopes or --skyline";
  }
  // Skyline takes each precursor as a molecule and an adduct.
  if (options.SkylinePath && !options.IonsText) return "--skyline needs --ions";
  if (options.Spectra.MsLevel < 1) return "--ms-level must be 1 or more";
  if (options.Spectra.Top && *options.Spectra.Top < 1) return "--top must be 1 or more";
  if (options.Spectra.MinIntensity && !std::isfinite(*options.Spectra.MinIntensity)) {
    return "--min-intensity must be a finite number";
  }
  return std::nullopt;
}

// The table as the window would load it: "groupmass.txt" in the current
// directory when it is there, an empty table when it is not. An explicit
// --table file must exist.
GroupMassTable LoadTable(const Options& options, std::ostream& err) {
  if (options.TablePath) return LoadGroupMassTable(*options.TablePath);
  std::error_code ignored;
  if (!std::filesystem::exists(GroupMassFileName, ignored)) return {};
  try {
    return LoadGroupMassTable(GroupMassFileName);
  } catch (const FileError& error) {
    err << CommandName << ": warning: " << error.what() << "; no masses are filled in by name\n";
    return {};
  }
}

// How a run ended, whatever it searched. Errors are FileError, or a
// message the calculation has shown (Failed).
enum class RunOutcome { Complete, SomeAtCapacity, Stopped, Failed };

// The targets of a run. A run of the form's own range, or of one --target
// without ion types, is the window's Calculate of that range: its one
// target is the range's middle, or the --target.
struct Targets {
  std::unique_ptr<SpectrumSource> Spectra;  // the file a SpectrumTargets reads
  std::unique_ptr<TargetSource> Source;
  bool Calculate = false;
};

// What the spectra file gave that stops no spectrum, once each, after the
// progress is done.
void PrintSpectraWarnings(const Targets& targets, std::ostream& err) {
  if (!targets.Spectra) return;
  for (const std::string& warning : targets.Spectra->Warnings()) {
    err << CommandName << ": warning: " << targets.Spectra->Name() << ": " << warning << '\n';
  }
}

// Thrown for a peak list that --isotopes cannot use: a usage error.
struct PeakListWithoutIntensity {
  std::string Message;
};

Targets OpenTargets(const Options& options, const FormState& state) {
  Targets targets;
  if (options.SpectrumPath) {
    targets.Spectra = OpenSpectrumFile(*options.SpectrumPath);
    targets.Source = std::make_unique<SpectrumTargets>(*targets.Spectra, options.Spectra);
  } else if (options.TargetsPath) {
    const std::vector<ListedPeak> peaks = ReadPeakList(*options.TargetsPath);
    if (options.Isotopes) {
      for (const ListedPeak& peak : peaks) {
        if (peak.Intensity) continue;
        throw PeakListWithoutIntensity{*options.TargetsPath + ": line " +
                                       std::to_string(peak.LineNumber) +
                                       " gives no intensity, which --isotopes needs on every line"};
      }
    }
    targets.Source = std::make_unique<ListedTargets>(PeakListTargets(peaks));
  } else {
    const double mz = options.Target
                          ? *options.Target
                          : (NumericValue(state.LowMass) + NumericValue(state.HighMass)) / 2;
    targets.Source = std::make_unique<ListedTargets>(SingleTarget(mz));
    targets.Calculate = options.Ions.empty();
  }
  return targets;
}

// The run's outputs besides the Calculate command's own report, each made
// or checked before any search, each committed only when the run ends well.
struct Outputs {
  Outputs(const Options& options, const FormState& state, const TargetSource& source,
          const GroupFormulas& formulas, std::ostream& out) {
    const std::vector<std::string> groupNames =
        CountedGroupNames(state, DeriveSearchSettings(state));
    if (options.CsvPath) {
      Csv.emplace(
          *options.CsvPath, out, groupNames,
          LayoutOf(source, options.Ions.empty() ? IonColumns::None : IonColumns::IonAndCharge,
                   options.Isotopes ? IsotopeColumns::Scores : IsotopeColumns::None));
      Sinks.push_back(&*Csv);
    }
    if (options.ReportDir) {
      Reports.emplace(*options.ReportDir);
      Sinks.push_back(&*Reports);
    }
    if (options.SkylinePath) {
      // Skyline's molecule list: the file searched, or the form for one --target.
      const std::string searched =
          options.SpectrumPath.value_or(options.TargetsPath.value_or(options.FormPath));
      Skyline.emplace(*options.SkylinePath, std::filesystem::path(searched).filename().string(),
                      groupNames, formulas.Rows);
      Sinks.push_back(&*Skyline);
    }
  }

  // Makes every output whole, then says what the Skyline list left out.
  void Commit(const Options& options, std::ostream& err) {
    for (ResultSink* sink : Sinks) sink->Commit();
    if (Skyline && Skyline->LeftOut() > 0) {
      err << CommandName << ": warning: " << *options.SkylinePath << ": " << Skyline->LeftOut()
          << (Skyline->LeftOut() == 1 ? " composition was" : " compositions were")
          << " left out, having no formula that Skyline can take\n";
    }
  }
  void Discard() {
    for (ResultSink* sink : Sinks) sink->Discard();
  }

  std::optional<CsvResults> Csv;
  std::optional<ReportDirectory> Reports;
  std::optional<SkylineTransitions> Skyline;
  std::vector<ResultSink*> Sinks;
};

// The window's Calculate of the one range, its report at --output, and its
// result handed to the outputs as the search of the one target.
RunOutcome Calculate(const Options& options, const FormState& form,
                     const std::shared_ptr<const CountRules>& rules, TargetSource& source,
                     Outputs& outputs, ConsoleHost& host) {
  TargetBatch batch;
  source.NextBatch(batch, host);
  const Target& target = batch.Targets.front();
  FormState state = form;
  if (options.Target) SetTargetRange(state, target.Mz, *options.GivenTolerance());
  state.OutputFile = options.OutputPath;
  SearchSettings settings = DeriveSearchSettings(state);
  settings.Rules = rules;

  CalculationResult calculated =
      RunCheckedCalculation(state, settings, host, RunTuning{options.Threads});
  switch (calculated.Outcome) {
    case CalculationOutcome::NotRun:
      return RunOutcome::Failed;
    case CalculationOutcome::Stopped:
      return RunOutcome::Stopped;
    case CalculationOutcome::CompleteReport:
    case CalculationOutcome::StoppedAtCapacity:
      break;
  }
  std::vector<TargetResult> searches(1);
  TargetResult& result = searches.front();
  result.Form = &state;
  result.SearchedMz = target.Mz;
  result.Settings = &settings;
  result.LowValue = settings.LowValue;
  result.HighValue = settings.HighValue;
  result.Outcome = calculated.Outcome == CalculationOutcome::CompleteReport
                       ? SearchOutcome::Completed
                       : SearchOutcome::StoppedAtCapacity;
  result.Hits = std::move(calculated.Hits);
  HandOver(outputs.Sinks, {std::span(&target, 1), std::span(&searches, 1), {}});
  return result.Outcome == SearchOutcome::Completed ? RunOutcome::Complete
                                                    : RunOutcome::SomeAtCapacity;
}

RunOutcome Search(const Options& options, const FormState& state,
                  std::optional<IsotopeRequest> isotopes,
                  const std::shared_ptr<const CountRules>& rules, Targets& targets,
                  Outputs& outputs, ConsoleHost& host) {
  if (targets.Calculate) return Calculate(options, state, rules, *targets.Source, outputs, host);
  const AnnotationRequest request{state, *options.GivenTolerance(), options.Ions,
                                  std::move(isotopes), rules};
  switch (Annotate(request, *targets.Source, outputs.Sinks, host, RunTuning{options.Threads})) {
    case AnnotationOutcome::Complete:
      return RunOutcome::Complete;
    case AnnotationOutcome::SomeAtCapacity:
      return RunOutcome::SomeAtCapacity;
    case AnnotationOutcome::Stopped:
      break;
  }
  return RunOutcome::Stopped;
}

// The form as the window would hold it after Read Form, with the table's
// masses filled in by name.
FormState ReadFormWithTable(const Options& options, std::ostream& err) {
  FormState state;
  const GroupMassTable table = LoadTable(options, err);
  const FormReadResult read =
      ReadForm(options.FormPath, state, [&](int) { ApplyGroupMasses(table, state); });
  if (read.RowsIgnored) {
    err << CommandName << ": warning: " << options.FormPath
        << ": the form holds more than eight rows; only the first eight were read\n";
  }
  return state;
}

// The formulas of the form's groups from --formulas, or from
// "groupformula.txt" in the current directory when it is there; with
// neither, no group has one. The warnings go to `err`.
GroupFormulas LoadGroupFormulas(const Options& options, const FormState& state, std::ostream& err) {
  GroupFormulaTable table;
  std::string tableName = options.FormulasPath.value_or(GroupFormulaFileName);
  std::error_code ignored;
  if (options.FormulasPath || std::filesystem::exists(GroupFormulaFileName, ignored)) {
    table = LoadGroupFormulaTable(tableName);
  }
  const SearchSettings settings =
      DeriveSearchSettings(options.Ions.empty() ? state : ChargedAs(state, options.Ions.front()));
  GroupFormulas formulas = MatchGroupFormulas(table, state, settings, tableName);
  for (const std::string& warning : formulas.Warnings) {
    err << CommandName << ": warning: " << warning << '\n';
  }
  return formulas;
}

// The run's rules, for the form's counted groups: those of --rules in file
// order, then each --rule; nothing when there are none. A rule that names
// groups the form does not count is warned about on `err`. Throws
// NotationError for a --rule, FileError for the file.
std::shared_ptr<const CountRules> LoadRules(const Options& options, const FormState& state,
                                            std::ostream& err) {
  if (!options.RulesPath && options.RuleTexts.empty()) return nullptr;
  const int groupCount = DeriveSearchSettings(state).GroupCount;
  CountRules rules;
  if (options.RulesPath) rules = LoadCountRules(*options.RulesPath, state, groupCount);
  for (const std::string& text : options.RuleTexts) {
    rules.push_back(ParseCountRule(text, state, groupCount));
  }
  for (const CountRule& rule : rules) {
    const std::vector<std::string>& names = rule.UncountedNames;
    if (names.empty()) continue;
    err << CommandName << ": warning: the form counts no group named ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) err << (i + 1 == names.size() ? " or " : ", ");
      err << '"' << names[i] << '"';
    }
    err << ", so the rule \"" << rule.Text << "\" takes "
        << (names.size() == 1 ? "its count" : "their counts") << " as 0\n";
  }
  return std::make_shared<const CountRules>(std::move(rules));
}

}  // namespace

int RunReportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal, const std::atomic<int>* stopSignal) {
  CLI::App app{
      "Finds every combination of the form's groups whose mass over |charge| lies in its "
      "m/z range, and writes Kestrin's report.",
      CommandName};
  Options options;
  app.add_option("FORM.dat", options.FormPath, "The form data file to calculate")
      ->required()
      ->type_name("");
  app.add_option("--table", options.TablePath,
                 "Group-mass table to fill in masses by name (default: groupmass.txt in the "
                 "current directory, if present)")
      ->type_name("FILE");
  app.add_option("--output", options.OutputPath, "Report file to write (default: Masses.txt)")
      ->type_name("FILE");
  app.add_flag("--quiet", options.Quiet, "Print no progress lines");
  auto* target = app.add_option("--target", options.Target,
                                "Search MZ +- the tolerance instead of the form's range")
                     ->type_name("MZ");
  auto* targets = app.add_option("--targets", options.TargetsPath,
                                 "Search every peak of a peak list (m/z, intensity, label)")
                      ->type_name("FILE");
  target->excludes(targets);
  app.add_option("--ppm", options.Ppm,
                 "Tolerance N around each target, in ppm (with --da, the wider window applies)")
      ->type_name("N");
  app.add_option("--da", options.Da,
                 "Tolerance N around each target, in Da (with --ppm, the wider window applies)")
      ->type_name("N");
  app.add_option("--csv", options.CsvPath, "Write the hits as CSV to FILE (- for standard output)")
      ->type_name("FILE");
  app.add_option("--report-dir", options.ReportDir,
                 "Write each target's report as DIR/NNNN.txt (NNNN: its line in the peak list; "
                 "with --ions, DIR/NNNN-K.txt for the K-th ion type)")
      ->needs(targets)
      ->type_name("DIR");
  auto* spectrum =
      app.add_option(
             "--spectrum", options.SpectrumPath,
             "Search every kept peak of a spectra file (mzML, mzXML, MGF; any format ProteoWizard "
             "reads); spectra declared as profile data are centroided by ProteoWizard's peak "
             "picking, others are used as they are")
          ->type_name("FILE");
  spectrum->excludes(target)->excludes(targets);
  app.add_option("--ms-level", options.Spectra.MsLevel,
                 "With --spectrum: keep the spectra of this MS level (default 1)")
      ->needs(spectrum)
      ->type_name("N");
  app.add_option_function<std::string>(
         "--scans",
         [&](const std::string& text) {
           options.Spectra.Scans = ParsePositionList(text);
           if (!options.Spectra.Scans) {
             throw CLI::ValidationError("--scans", "\"" + text +
                                                       "\" is not a list of spectrum positions "
                                                       "such as 1,3-5");
           }
         },
         "With --spectrum: keep the spectra at these 1-based positions in the file (1,3-5)")
      ->needs(spectrum)
      ->type_name("LIST");
  app.add_option("--min-intensity", options.Spectra.MinIntensity,
                 "With --spectrum: keep the peaks of at least this intensity")
      ->needs(spectrum)
      ->type_name("X");
  app.add_option("--top", options.Spectra.Top,
                 "With --spectrum: then keep each spectrum's N most intense peaks (of peaks tied "
                 "in intensity, those of lower m/z)")
      ->needs(spectrum)
      ->type_name("N");
  app.add_option("--ions", options.IonsText,
                 "With --target, --targets or --spectrum: search each target as each of these "
                 "ion types, such as \"[M+H]+,[M+Na]+,[M+2H]2+\" (the form's charge is not used)")
      ->type_name("LIST");
  auto* isotopes = app.add_flag(
      "--isotopes", options.Isotopes,
      "Rank each target's compositions by how well their isotope envelopes fit the peaks "
      "around it, recognise the isotope peaks of those found, and add the columns rank, "
      "formula, isotope_score, isotope_error, composition and same_formula to the CSV (needs "
      "intensities: "
      "--spectrum, or --targets with an intensity on every line)");
  app.add_option("--formulas", options.FormulasPath,
                 "With --isotopes or --skyline: the group-formula table, one name,formula a line "
                 "(default: groupformula.txt in the current directory, if present)")
      ->type_name("FILE");
  app.add_option("--isotope-errors", options.IsotopeErrors,
                 "With --isotopes: also search each target as the K-th isotope peak (K = 1 to "
                 "this, at most 3) of an ion whose lower peaks were not picked (default 0)")
      ->needs(isotopes)
      ->check(CLI::Range(0, 3))
      ->type_name("K");
  app.add_option("--skyline", options.SkylinePath,
                 "With --ions: also write a Skyline small-molecule transition list to FILE, one "
                 "precursor per composition found (with --isotopes, per peak's rank-1 "
                 "compositions), with its neutral formula from the formula table, its adduct, "
                 "charge and m/z, and the spectrum's retention time; compositions without a "
                 "formula are left out")
      ->type_name("FILE");
  app.add_option("--rules", options.RulesPath,
                 "Keep only the compositions that keep every rule of FILE, one a line (lines "
                 "starting with # are skipped), as --rule")
      ->type_name("FILE");
  app.add_option("--rule", options.RuleTexts,
                 "Keep only the compositions that keep this rule between the counted groups' "
                 "counts, such as \"NeuAc + NeuGc <= HexNAc - 2\": two sums of whole numbers, "
                 "names and numbers times names (2 NeuAc or 2*NeuAc) compared by <=, >=, <, > or "
                 "=; a name holding anything but letters, digits and _ goes between double quotes "
                 "(repeatable; after those of --rules)")
      ->allow_extra_args(false)
      ->type_name("EXPR");
  app.add_option("--threads", options.Threads,
                 "Search on N threads (default: one for each core; 1 searches on one): the targets "
                 "of --targets or --spectrum, and the tables of a large search; the outputs are "
                 "the same with any number")
      ->check(CLI::Range(1u, 1024u))
      ->type_name("N");
  app.footer(
      "Exit status:\n"
      "  0  the report (and CSV) is complete\n"
      "  2  a usage error, or a file or form that cannot be used; nothing was written\n"
      "  3  a search stopped at 500 hits: its report holds the header alone, the others are "
      "complete\n"
      "  130, 143  stopped by SIGINT (Ctrl-C) or SIGTERM at the next block of the search; nothing "
      "was written");
  app.set_version_flag(
      "--version", std::string(CommandName) + " " + ProgramVersion + "\n" + CopyrightAndLicence);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error, out, err);
    }
    err << CommandName << ": " << error.what() << " (see --help)\n";
    return ExitFailure;
  }

  if (const auto problem = CombinationProblem(options)) {
    err << CommandName << ": " << *problem << " (see --help)\n";
    return ExitFailure;
  }
  if (options.IonsText) {
    try {
      options.Ions = ParseIonTypes(*options.IonsText);
    } catch (const NotationError& error) {
      err << CommandName << ": " << error.what() << " (see --help)\n";
      return ExitFailure;
    }
  }

  // One road for every kind of run: the table and the form; the limits;
  // the targets; the outputs, made or checked before any search; the
  // search; the outputs committed; the exit status.
  try {
    const FormState state = ReadFormWithTable(options, err);
    std::shared_ptr<const CountRules> rules;
    try {
      rules = LoadRules(options, state, err);
    } catch (const NotationError& error) {
      err << CommandName << ": " << error.what() << " (see --help)\n";
      return ExitFailure;
    }
    if (const auto problem = SearchLimitsProblem(state, options.Ions)) {
      err << CommandName << ": " << options.FormPath << ": " << *problem << '\n';
      return ExitFailure;
    }
    GroupFormulas formulas;
    if (options.Isotopes || options.SkylinePath) formulas = LoadGroupFormulas(options, state, err);
    std::optional<IsotopeRequest> isotopeRequest;
    if (options.Isotopes) isotopeRequest = IsotopeRequest{formulas.Rows, options.IsotopeErrors};
    Targets targets;
    try {
      targets = OpenTargets(options, state);
    } catch (const PeakListWithoutIntensity& problem) {
      err << CommandName << ": " << problem.Message << " (see --help)\n";
      return ExitFailure;
    }
    bool stdoutHoldsRows = false;
    {
      Outputs outputs(options, state, *targets.Source, formulas, out);
      // With the table on standard output, the report's name stays off it.
      std::ostringstream reportName;
      const ProgressLines lines = options.Quiet      ? ProgressLines::None
                                  : stderrIsTerminal ? ProgressLines::Rewritten
                                                     : ProgressLines::Logged;
      ConsoleHost host(options.CsvPath == "-" ? reportName : out, err, lines,
                       std::chrono::steady_clock::now, stopSignal);
      const RunOutcome outcome =
          Search(options, state, std::move(isotopeRequest), rules, targets, outputs, host);
      switch (outcome) {
        case RunOutcome::Complete:
        case RunOutcome::SomeAtCapacity:
          host.Finish();
          PrintSpectraWarnings(targets, err);
          outputs.Commit(options, err);
          return outcome == RunOutcome::Complete ? ExitComplete : ExitStoppedAtCapacity;
        case RunOutcome::Failed:
          return ExitFailure;
        case RunOutcome::Stopped:
          host.Finish();
          PrintSpectraWarnings(targets, err);
          outputs.Discard();
          stdoutHoldsRows = outputs.Csv && outputs.Csv->WroteToStandardOutput();
          break;
      }
    }
    err << CommandName << ": "
        << (stdoutHoldsRows ? "stopped; the table on standard output is incomplete"
                            : "stopped; nothing was written")
        << '\n';
    return ExitStoppedBySignalBase + (stopSignal != nullptr ? stopSignal->load() : 0);
  } catch (const FileError& error) {
    err << CommandName << ": " << error.what() << '\n';
    return ExitFailure;
  }
}

}  // namespace kestrin
