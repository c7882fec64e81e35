#include "cli/ReportCommand.h"

#include <CLI/CLI.hpp>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "cli/ConsoleHost.h"
#include "core/FormState.h"
#include "core/RunCalculation.h"
#include "core/Version.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"

namespace kestrin {
namespace {

constexpr const char* CommandName = "kestrin-report";

struct Options {
  std::string FormPath;
  std::optional<std::string> TablePath;
  std::string OutputPath = FormState{}.OutputFile;
  bool Quiet = false;
};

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

}  // namespace

int RunReportCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                     bool stderrIsTerminal) {
  CLI::App app{
      "Finds every combination of the form's groups whose mass over |charge| lies in its "
      "m/z range, and writes Kestrin's report.",
      CommandName};
  Options options;
  app.add_option("FORM.dat", options.FormPath, "The form data file to calculate")->required();
  app.add_option("--table", options.TablePath,
                 "Group-mass table to fill in masses by name (default: groupmass.txt in the "
                 "current directory, if present)");
  app.add_option("--output", options.OutputPath, "Report file to write (default: Masses.txt)");
  app.add_flag("--quiet", options.Quiet, "Print no progress lines");
  app.set_version_flag("--version", std::string(CommandName) + " " + ProgramVersion);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error, out, err);
    }
    err << CommandName << ": " << error.what() << " (see --help)\n";
    return ExitFailure;
  }

  FormState state;
  try {
    const GroupMassTable table = LoadTable(options, err);
    const FormReadResult read =
        ReadForm(options.FormPath, state, [&](int) { ApplyGroupMasses(table, state); });
    if (read.RowsIgnored) {
      err << CommandName << ": warning: " << options.FormPath
          << ": the form holds more than eight rows; only the first eight were read\n";
    }
  } catch (const FileError& error) {
    err << CommandName << ": " << error.what() << '\n';
    return ExitFailure;
  }

  state.OutputFile = options.OutputPath;
  ConsoleHost host(out, err, stderrIsTerminal, options.Quiet);
  const CalculationResult result = RunCalculation(state, host);
  host.Finish();
  switch (result.Outcome) {
    case CalculationOutcome::CompleteReport:
      return ExitComplete;
    case CalculationOutcome::StoppedAtCapacity:
      return ExitStoppedAtCapacity;
    case CalculationOutcome::NotRun:
      break;
  }
  return ExitFailure;
}

}  // namespace kestrin
