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
#include "annotation/AnnotationJob.h"
#include "annotation/CsvResults.h"
#include "annotation/IsotopeScorer.h"
#include "annotation/ReportDirectory.h"
#include "annotation/SkylineTransitions.h"
#include "annotation/SpectrumSelection.h"
#include "annotation/SpectrumSource.h"
#include "annotation/SpectrumTargets.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "calculation/RunCalculation.h"
#include "cli/ConsoleHost.h"
#include "cli/FeatureCommand.h"
#include "cli/RunInputs.h"
#include "cli/StudyCommand.h"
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

// The run's own settings are the job's; the rest says what a run of
// kestrin-report searches and where its results go.
struct Options {
  std::string FormPath;
  std::string OutputPath = FormState{}.OutputFile;
  bool Quiet = false;
  std::optional<double> Target;
  std::optional<std::string> TargetsPath;
  std::optional<std::string> CsvPath;
  std::optional<std::string> ReportDir;
  std::optional<std::string> SpectrumPath;
  std::optional<std::string> SkylinePath;
  std::optional<std::string> FeaturesPath;
  AnnotationJob Job;

  std::optional<Tolerance> GivenTolerance() const {
    if (!Job.Ppm && !Job.Da) return std::nullopt;
    return Tolerance{Job.Ppm, Job.Da};
  }
  // A features run scores envelopes as --isotopes does.
  bool Isotopes() const { return Job.Isotopes == IsotopeScoring::On || FeaturesPath; }
};

ProgressLines ProgressLinesOf(const Options& options, bool stderrIsTerminal) {
  return options.Quiet      ? ProgressLines::None
         : stderrIsTerminal ? ProgressLines::Rewritten
                            : ProgressLines::Logged;
}

// What the option parser cannot say: which options need one another.
std::optional<std::string> CombinationProblem(const Options& options) {
  const bool hasTolerance = options.GivenTolerance().has_value();
  const bool ions = !options.Job.IonsText.empty();
  if (options.FeaturesPath && !options.SpectrumPath && !options.TargetsPath) {
    return "--features needs intensities: --spectrum, or --targets with an intensity on every line";
  }
  if (options.Target && !hasTolerance) return "--target needs --ppm or --da";
  if (options.TargetsPath && !hasTolerance) return "--targets needs --ppm or --da";
  if (options.SpectrumPath && !hasTolerance) return "--spectrum needs --ppm or --da";
  if (hasTolerance && !options.Target && !options.TargetsPath && !options.SpectrumPath) {
    return "--ppm and --da need --target, --targets or --spectrum";
  }
  if (ions && !options.Target && !options.TargetsPath && !options.SpectrumPath) {
    return "--ions needs --target, --targets or --spectrum";
  }
  // One report cannot hold the searches of several ion types.
  if (ions && options.Target && !options.CsvPath) {
    return "--target with --ions needs --csv for its results";
  }
  if (options.TargetsPath && !options.CsvPath && !options.ReportDir && !options.FeaturesPath) {
    return "--targets needs --csv, --report-dir or --features for its results";
  }
  if (options.SpectrumPath && !options.CsvPath && !options.FeaturesPath) {
    return "--spectrum needs --csv or --features for its results";
  }
  if (options.Isotopes() && !options.TargetsPath && !options.SpectrumPath) {
    return "--isotopes needs intensities: --spectrum, or --targets with an intensity on every line";
  }
  if (!options.Job.FormulaTablePath.empty() && !options.Isotopes() && !options.SkylinePath) {
    return "--formulas needs --isotopes or --skyline";
  }
  // Skyline takes each precursor as a molecule and an adduct.
  if (options.SkylinePath && !ions) return "--skyline needs --ions";
  return std::nullopt;
}

// The settings given that need --isotopes, when neither it nor --features is.
std::optional<std::string> IsotopesNeeded(const CLI::App& app, const Options& options) {
  if (options.Isotopes()) return std::nullopt;
  for (const RunSetting& setting : RunSettings()) {
    const std::string name = "--" + std::string(setting.Option);
    if (setting.Needs == "isotopes" && app.count(name) > 0) return name + " requires --isotopes";
  }
  return std::nullopt;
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
    targets.Source = std::make_unique<SpectrumTargets>(*targets.Spectra, options.Job.Selection);
  } else if (options.TargetsPath) {
    const std::vector<ListedPeak> peaks = ReadPeakList(*options.TargetsPath);
    if (options.Isotopes()) {
      for (const ListedPeak& peak : peaks) {
        if (peak.Intensity) continue;
        throw PeakListWithoutIntensity{
            PeakWithoutIntensity(*options.TargetsPath, peak, "--isotopes")};
      }
    }
    targets.Source = std::make_unique<ListedTargets>(PeakListTargets(peaks));
  } else {
    const double mz = options.Target
                          ? *options.Target
                          : (NumericValue(state.LowMass) + NumericValue(state.HighMass)) / 2;
    targets.Source = std::make_unique<ListedTargets>(SingleTarget(mz));
    targets.Calculate = options.Job.Ions.empty();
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
          LayoutOf(source, options.Job.Ions.empty() ? IonColumns::None : IonColumns::IonAndCharge,
                   options.Isotopes() ? IsotopeColumns::Scores : IsotopeColumns::None));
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
    if (!Skyline) return;
    if (const auto warning = SkylineLeftOutWarning(*options.SkylinePath, Skyline->LeftOut())) {
      err << CommandName << ": warning: " << *warning << '\n';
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

FeatureCommandRun FeatureRunOf(const Options& options, const FormState& state,
                               const SearchSettings& settings,
                               std::optional<IsotopeRequest> isotopes, bool stderrIsTerminal) {
  FeatureCommandRun run;
  run.Request.Search = MakeAnnotationRequest(options.Job, state, settings, std::move(isotopes));
  run.SpectrumPath = options.SpectrumPath;
  run.PeakListPath = options.TargetsPath;
  run.Selection = options.Job.Selection;
  run.FeaturesPath = *options.FeaturesPath;
  run.SkylinePath = options.SkylinePath;
  run.GroupNames = CountedGroupNames(state, settings);
  run.MinScore = options.Job.MinScore;
  run.Recalibrate = options.Job.Recalibrate;
  run.Tuning = RunTuning{JobThreads(options.Job)};
  run.Lines = ProgressLinesOf(options, stderrIsTerminal);
  return run;
}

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
      RunCheckedCalculation(state, settings, host, RunTuning{JobThreads(options.Job)});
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

RunOutcome Search(const Options& options, const FormState& state, const SearchSettings& settings,
                  std::optional<IsotopeRequest> isotopes, Targets& targets, Outputs& outputs,
                  ConsoleHost& host) {
  if (targets.Calculate) {
    return Calculate(options, state, settings.Rules, *targets.Source, outputs, host);
  }
  const AnnotationRequest request =
      MakeAnnotationRequest(options.Job, state, settings, std::move(isotopes));
  switch (
      Annotate(request, *targets.Source, outputs.Sinks, host, RunTuning{JobThreads(options.Job)})) {
    case AnnotationOutcome::Complete:
      return RunOutcome::Complete;
    case AnnotationOutcome::SomeAtCapacity:
      return RunOutcome::SomeAtCapacity;
    case AnnotationOutcome::Stopped:
      break;
  }
  return RunOutcome::Stopped;
}

}  // namespace

int RunReportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal, const std::atomic<int>* stopSignal) {
  if (AsksForStudy(argc, argv)) {
    return RunStudyCommand(argc, argv, out, err, stderrIsTerminal, stopSignal);
  }
  CLI::App app{
      "Finds every combination of the form's groups whose mass over |charge| lies in its "
      "m/z range, and writes Kestrin's report.",
      CommandName};
  Options options;
  app.add_option("FORM.dat", options.FormPath, "The form data file to calculate")
      ->required()
      ->type_name("");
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
  auto* csv = app.add_option("--csv", options.CsvPath,
                             "Write the hits as CSV to FILE (- for standard output)")
                  ->type_name("FILE");
  auto* reportDir =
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
  auto* features =
      app.add_option("--features", options.FeaturesPath,
                     "Find the run's features, one a molecule (a composition's ion types and "
                     "charge states merged over one elution), in the spectra of --spectrum or the "
                     "one spectrum of --targets with an intensity on every line, and write them as "
                     "CSV to FILE (- for standard output); envelopes are scored as --isotopes "
                     "scores them, which it implies, so it needs a group-formula table; prints "
                     "the run's mass error on standard error; with --skyline, the list holds the "
                     "features' precursors at their apexes")
          ->type_name("FILE");
  features->excludes(target)->excludes(csv)->excludes(reportDir);
  app.add_option("--skyline", options.SkylinePath,
                 "With --ions: also write a Skyline small-molecule transition list to FILE, one "
                 "precursor per composition found (with --isotopes, per peak's rank-1 "
                 "compositions), with its neutral formula from the formula table, its adduct, "
                 "charge and m/z, and the spectrum's retention time; compositions without a "
                 "formula are left out")
      ->type_name("FILE");
  AddJobOptions(app, options.Job);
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

  if (const auto problem = IsotopesNeeded(app, options)) {
    err << CommandName << ": " << *problem << " (see --help)\n";
    return ExitFailure;
  }
  if (const auto problem = CombinationProblem(options)) {
    err << CommandName << ": " << *problem << " (see --help)\n";
    return ExitFailure;
  }
  if (const auto problem = CheckJob(options.Job)) {
    err << CommandName << ": "
        << ProblemText(*problem, "--" + std::string(problem->Setting->Option)) << " (see --help)\n";
    return ExitFailure;
  }
  // Without a table no composition has a formula: the scores and the list
  // would be empty.
  if (options.Isotopes() || options.SkylinePath) {
    if (MissingFormulaTable(options.Job)) {
      err << CommandName << ": "
          << (options.FeaturesPath                         ? "--features"
              : options.Job.Isotopes == IsotopeScoring::On ? "--isotopes"
                                                           : "--skyline")
          << " needs a group-formula table: give --formulas, or put " << GroupFormulaFileName
          << " in the current directory (see --help)\n";
      return ExitFailure;
    }
  }

  // One road for every kind of run: the table and the form; the limits;
  // the targets; the outputs, made or checked before any search; the
  // search; the outputs committed; the exit status.
  try {
    const FormState state = ReadFormWithTable(options.FormPath, options.Job, err);
    // The form's numbers, derived once for everything the run does.
    SearchSettings settings = DeriveSearchSettings(state);
    try {
      settings.Rules = LoadRules(options.Job, state, settings.GroupCount, err);
    } catch (const NotationError& error) {
      err << CommandName << ": " << error.what() << " (see --help)\n";
      return ExitFailure;
    }
    if (const auto problem = SearchLimitsProblem(state, options.Job.Ions)) {
      err << CommandName << ": " << options.FormPath << ": " << *problem << '\n';
      return ExitFailure;
    }
    GroupFormulas formulas;
    if (options.Isotopes() || options.SkylinePath)
      formulas = LoadGroupFormulas(options.Job, state, settings, err);
    std::optional<IsotopeRequest> isotopeRequest;
    if (options.Isotopes()) {
      isotopeRequest = IsotopeRequest{formulas.Rows, options.Job.IsotopeErrors};
    }
    if (options.FeaturesPath) {
      return RunFeatureCommand(
          FeatureRunOf(options, state, settings, std::move(isotopeRequest), stderrIsTerminal), out,
          err, stopSignal);
    }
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
      ConsoleHost host(options.CsvPath == "-" ? reportName : out, err,
                       ProgressLinesOf(options, stderrIsTerminal), std::chrono::steady_clock::now,
                       stopSignal);
      const RunOutcome outcome =
          Search(options, state, settings, std::move(isotopeRequest), targets, outputs, host);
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
