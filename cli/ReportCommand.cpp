#include "cli/ReportCommand.h"

#include <CLI/CLI.hpp>
#include <cmath>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>

#include "calculation/RunCalculation.h"
#include "cli/ConsoleHost.h"
#include "cli/SpectrumSearch.h"
#include "cli/TargetSearch.h"
#include "core/CombinationSearch.h"
#include "core/FormState.h"
#include "core/IonType.h"
#include "core/NumberConversions.h"
#include "core/Version.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"
#include "files/PeakList.h"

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

int ExitStatusOf(CalculationOutcome outcome) {
  switch (outcome) {
    case CalculationOutcome::CompleteReport:
      return ExitComplete;
    case CalculationOutcome::StoppedAtCapacity:
      return ExitStoppedAtCapacity;
    case CalculationOutcome::NotRun:
    case CalculationOutcome::Stopped:
      break;
  }
  return ExitFailure;
}

// One target searched for every ion type: the CSV table alone.
int CalculateTargetIons(const Options& options, const FormState& state, std::ostream& out,
                        std::ostream& err) {
  if (RefusedBeyondLimits(state, options.Ions, options.FormPath, err)) return ExitFailure;
  CheckCsvWritable(*options.CsvPath);
  CsvResults csv(state, "line", "label", true);
  bool anyStopped = false;
  SearchAroundTargets(state, {*options.Target}, *options.GivenTolerance(), options.Ions,
                      [&](std::size_t, TargetResult& result) {
                        if (result.Outcome == SearchOutcome::StoppedAtCapacity) anyStopped = true;
                        csv.AddTarget("", *options.Target, "", result.State, result.Outcome,
                                      result.Hits, result.Ion);
                      });
  WriteCsvFile(*options.CsvPath, csv, out);
  return anyStopped ? ExitStoppedAtCapacity : ExitComplete;
}

// One form, one range: the window's Calculate, and the CSV when asked for.
int CalculateOneRange(const Options& options, FormState state, std::ostream& out, std::ostream& err,
                      bool stderrIsTerminal) {
  if (options.Target) SetTargetRange(state, *options.Target, *options.GivenTolerance());
  state.OutputFile = options.OutputPath;
  if (RefusedBeyondLimits(state, {}, options.FormPath, err)) return ExitFailure;
  if (options.CsvPath) CheckCsvWritable(*options.CsvPath);

  // With the table on standard output, the report's name stays off it.
  std::ostringstream reportName;
  const bool csvToStandardOutput = options.CsvPath == "-";
  ConsoleHost host(csvToStandardOutput ? reportName : out, err, stderrIsTerminal, options.Quiet);
  const CalculationResult result = RunCalculation(state, host);
  host.Finish();
  if (options.CsvPath && result.Outcome != CalculationOutcome::NotRun) {
    const double target = options.Target
                              ? *options.Target
                              : (NumericValue(state.LowMass) + NumericValue(state.HighMass)) / 2;
    CsvResults csv(state);
    csv.AddTarget("", target, "", state,
                  result.Outcome == CalculationOutcome::CompleteReport
                      ? SearchOutcome::Completed
                      : SearchOutcome::StoppedAtCapacity,
                  result.Hits);
    WriteCsvFile(*options.CsvPath, csv, out);
  }
  return ExitStatusOf(result.Outcome);
}

// A peak list: every target searched with the form, results as CSV and
// reports per target.
int CalculatePeakList(const Options& options, const FormState& state, std::ostream& out,
                      std::ostream& err, bool stderrIsTerminal) {
  const std::vector<Peak> peaks = ReadPeakList(*options.TargetsPath);
  if (RefusedBeyondLimits(state, options.Ions, options.FormPath, err)) return ExitFailure;
  if (options.CsvPath) CheckCsvWritable(*options.CsvPath);

  std::optional<CsvResults> csv;
  if (options.CsvPath) csv.emplace(state, "line", "label", !options.Ions.empty());
  ConsoleHost progress(out, err, stderrIsTerminal, options.Quiet);
  const TargetListOutcome outcome =
      SearchTargets(state, peaks, *options.GivenTolerance(), options.Ions, csv ? &*csv : nullptr,
                    options.ReportDir, progress);
  if (csv) WriteCsvFile(*options.CsvPath, *csv, out);
  return outcome.AnyStopped ? ExitStoppedAtCapacity : ExitComplete;
}

}  // namespace

int RunReportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal) {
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
  app.footer(
      "Exit status:\n"
      "  0  the report (and CSV) is complete\n"
      "  2  a usage error, or a file or form that cannot be used; nothing was written\n"
      "  3  a search stopped at 500 hits: its report holds the header alone, the others are "
      "complete");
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

  try {
    FormState state;
    const GroupMassTable table = LoadTable(options, err);
    const FormReadResult read =
        ReadForm(options.FormPath, state, [&](int) { ApplyGroupMasses(table, state); });
    if (read.RowsIgnored) {
      err << CommandName << ": warning: " << options.FormPath
          << ": the form holds more than eight rows; only the first eight were read\n";
    }
    if (options.TargetsPath) return CalculatePeakList(options, state, out, err, stderrIsTerminal);
    if (options.SpectrumPath) {
      return CalculateSpectra(*options.SpectrumPath, options.Spectra, *options.GivenTolerance(),
                              options.Ions, *options.CsvPath, options.FormPath, state, out, err,
                              stderrIsTerminal, options.Quiet);
    }
    if (!options.Ions.empty()) return CalculateTargetIons(options, state, out, err);
    return CalculateOneRange(options, state, out, err, stderrIsTerminal);
  } catch (const FileError& error) {
    err << CommandName << ": " << error.what() << '\n';
    return ExitFailure;
  }
}

}  // namespace kestrin
