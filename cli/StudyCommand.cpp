/*
 * Runs a study from the command line, either whole in one process or as one of four steps that
 * pass their values on through files in a work folder. Options are parsed and checked together
 * first, then the sheet and form become the search settings, and a switch on the step does the
 * work. As separate jobs the steps go in the order features for each run, align, fill for each
 * run, tables, since a later one reads what the earlier ones wrote. Step files read back are
 * compared with the sheet and the ion types before their indices are used.
 */
#include "cli/StudyCommand.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "annotation/AnnotationJob.h"
#include "cli/ConsoleHost.h"
#include "cli/ReportCommand.h"
#include "cli/RunInputs.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/ReplacingFile.h"
#include "files/SampleSheet.h"
#include "spectra/SpectrumFile.h"
#include "study/StudyFiles.h"
#include "study/StudyJob.h"
#include "study/StudyTables.h"

namespace kestrin {
namespace {

// The steps a study's workflow runs as separate jobs; All is the whole
// study in this process.
enum class StudyStep { All, Features, Align, Fill, Tables };

// The command line as parsed. An empty optional means the option was not given, which is what
// CombinationProblem tests. Step is not bound to its option directly: RunStudyCommand sets it from
// the typed name and leaves All when there is none.
struct StudyOptions {
  std::string FormPath;
  std::string SheetPath;
  std::optional<std::string> TablePath;
  std::optional<std::string> MatrixPath;
  StudyStep Step = StudyStep::All;
  std::optional<std::size_t> Run;  // 1-based, in the sheet
  std::optional<std::string> WorkDir;
  bool Quiet = false;
  AnnotationJob Job;
};

// Returns the first problem found, or nothing when the options fit together. RunStudyCommand leans
// on what passes here: Run is set for features and fill, so it is dereferenced there without a
// test, and WorkDir is set for each step but All. For example, --step align --run 2 passes the
// tolerance, ions and table tests and is refused because align is not a step of one run.
std::optional<std::string> CombinationProblem(const StudyOptions& options) {
  if (!options.Job.Ppm && !options.Job.Da) return "--study needs --ppm or --da";
  // A feature's ions column names its ion types as typed.
  if (options.Job.IonsText.empty()) return "--study needs --ions";
  const bool tables = options.Step == StudyStep::All || options.Step == StudyStep::Tables;
  if (tables && !options.TablePath && !options.MatrixPath) {
    return "--study needs --study-table or --matrix for its results";
  }
  if (!tables && (options.TablePath || options.MatrixPath)) {
    return "--study-table and --matrix are written by the tables step";
  }
  const bool perRun = options.Step == StudyStep::Features || options.Step == StudyStep::Fill;
  if (perRun && !options.Run) return "--step features and --step fill need --run";
  if (!perRun && options.Run) return "--run needs --step features or --step fill";
  if (options.Step != StudyStep::All && !options.WorkDir) return "--step needs --work";
  if (options.Step == StudyStep::All && options.WorkDir) return "--work needs --step";
  return std::nullopt;
}

// The files the steps hand each other, in the work folder: a run's by its
// place in the sheet, so that any sample name will do.
std::string RunFeaturesPath(const std::string& work, std::size_t run) {
  // The number is the 1-based place in the sheet: run 3 is kept in run-3.features.
  return (std::filesystem::path(work) / ("run-" + std::to_string(run) + ".features")).string();
}
// Numbered from 1 like the features files, so the tables step finds a run's fills by counting
// through the sheet.
std::string FillsPath(const std::string& work, std::size_t run) {
  return (std::filesystem::path(work) / ("run-" + std::to_string(run) + ".fills")).string();
}
std::string AlignmentPath(const std::string& work) {
  return (std::filesystem::path(work) / "alignment").string();
}

// The return type follows from the reader, so one function serves the features, alignment and
// fills files. A file that cannot be opened most likely means that a step was left out or has not
// finished, hence the hint in the message.
template <typename Reader>
auto ReadStepFile(const std::string& path, Reader read) {
  std::ifstream in(path, std::ios::binary);
  if (!in.is_open()) {
    throw FileError(FileError::Kind::Open, path,
                    "cannot open it: " + SystemReason("the system refused") +
                        " (the study's earlier step writes it)");
  }
  return read(in, path);
}

// The step's file, made before its work so that a folder that cannot
// take it is found out first, is written whole and committed.
template <typename Writer>
void CommitStepFile(ReplacingFile& file, Writer write) {
  // The text is built in memory first, so a writer that throws does so before anything is handed
  // to the file.
  std::ostringstream text(std::ios::binary);
  write(text);
  file.Write(text.str());
  file.Commit();
}

// Does not return, so the checks below may use an index right after the test that would have
// called this.
[[noreturn]] void Mismatch(const std::string& path, const std::string& cause) {
  throw FileError(FileError::Kind::Layout, path, cause + "; run the study's steps again");
}

// A run's features file of this sheet's sample, whose ion types this
// run's options have.
StudyRun ReadRunFeatures(const std::string& path, const SheetSample& sample, std::size_t ions) {
  // Files are numbered by place, not by sample name. If two lines of the sheet changed places
  // after the features step, run 1's file would hold the other sample's features; the stored name
  // reveals that.
  NamedStudyRun named = ReadStepFile(path, ReadStudyRun);
  if (named.Sample != sample.Name) {
    Mismatch(path, "it holds the features of the sample \"" + named.Sample + "\", not of \"" +
                       sample.Name + "\"");
  }
  // IonPosition is an index from 0 into the ion types of this command line, and `ions` is their
  // number. With two ion types, positions 0 and 1 pass and 2 is refused, so later lookups by
  // position stay inside the list.
  for (const StudyFeature& feature : named.Run.Features) {
    for (const StudyIon& ion : feature.Ions) {
      if (ion.IonPosition >= ions) Mismatch(path, "a feature's ion type is not one of --ions");
    }
  }
  // The move is written out because a member of a local variable would otherwise be copied on
  // return.
  return std::move(named.Run);
}

// The run at 1-based place r ends up at index r - 1, the same index the alignment's Corrections
// and Found use. A missing or mismatched file for one run fails the whole read.
std::vector<StudyRun> ReadAllRunFeatures(const std::string& work, const SampleSheet& sheet,
                                         std::size_t ions) {
  std::vector<StudyRun> runs;
  for (std::size_t r = 1; r <= sheet.Samples.size(); ++r) {
    runs.push_back(ReadRunFeatures(RunFeaturesPath(work, r), sheet.Samples[r - 1], ions));
  }
  return runs;
}

// Makes sure that an alignment read from the work folder belongs to these runs, before its numbers
// are used as indices into them.
void CheckAlignment(const std::string& path, const StudyAlignment& alignment,
                    const std::vector<StudyRun>& runs, std::size_t ions) {
  // One correction per run is expected, so a different count means that the sheet gained or lost
  // lines after the align step.
  if (alignment.Corrections.size() != runs.size()) {
    Mismatch(path, "it aligns " + std::to_string(alignment.Corrections.size()) +
                       " runs where the sheet has " + std::to_string(runs.size()));
  }
  for (const AlignedFeature& aligned : alignment.Features) {
    for (std::size_t r = 0; r < runs.size(); ++r) {
      // Found[r] is empty where the run lacks the feature, and otherwise an index from 0 into that
      // run's features. For a run with 40 features, 39 passes and 40 is refused; this catches a
      // features file made again after the alignment.
      if (aligned.Found[r] && *aligned.Found[r] >= runs[r].Features.size()) {
        Mismatch(path, "feature " + std::to_string(aligned.Number) + " is found in run " +
                           std::to_string(r + 1) + " beyond its features");
      }
    }
    for (const StudyIon& ion : aligned.Ions) {
      if (ion.IonPosition >= ions) Mismatch(path, "a feature's ion type is not one of --ions");
    }
  }
}

// Makes sure that a run's fills answer this alignment. `run` is an index from 0 here, unlike the
// 1-based number in the file's name.
void CheckFills(const std::string& path, const std::vector<StudyFill>& fills,
                const StudyAlignment& alignment, std::size_t run, std::size_t ions) {
  for (const StudyFill& fill : fills) {
    // Fill numbers count from 1, so feature n is at index n - 1, and the size is tested first to
    // keep a number past the end from being looked up. With 5 aligned features, a fill for 6 is
    // refused by the size; a fill for 3 is refused when the run already has feature 3, as it would
    // give one cell two values.
    if (fill.Number > alignment.Features.size() || alignment.Features[fill.Number - 1].Found[run]) {
      Mismatch(path, "it fills feature " + std::to_string(fill.Number) +
                         ", which the alignment does not leave empty in this run");
    }
    for (const StudyIon& ion : fill.Measured.Ions) {
      if (ion.IonPosition >= ions) Mismatch(path, "a feature's ion type is not one of --ions");
    }
  }
}

// The tables, each made (or refused) before any run is read, committed
// once the study is whole.
struct StudyOutputs {
  // Opening the outputs in the constructor lets an unusable path throw before the long search
  // instead of after it.
  explicit StudyOutputs(const StudyOptions& options) {
    if (options.TablePath) Table.emplace(*options.TablePath);
    if (options.MatrixPath) Matrix.emplace(*options.MatrixPath);
  }
  // Expects the pointers in `input` to be set and still valid, as both texts are made from them
  // here. An output that was not asked for is passed over; CombinationProblem has seen to it that
  // there is at least one.
  void Commit(const StudyTableInput& input) {
    if (Table) {
      Table->Write(StudyTableText(input));
      Table->Commit();
    }
    if (Matrix) {
      Matrix->Write(StudyMatrixText(input));
      Matrix->Commit();
    }
  }
  std::optional<ReplacingFile> Table;
  std::optional<ReplacingFile> Matrix;
};

// Called before the step's Commit, which is what makes the message true. The status is the base
// plus the signal's number: SIGINT, 2, gives the 130 of the help text and SIGTERM, 15, gives 143.
int Stopped(std::ostream& err, const std::atomic<int>* stopSignal) {
  err << CommandName << ": stopped; nothing was written\n";
  return ExitStoppedBySignalBase + (stopSignal != nullptr ? stopSignal->load() : 0);
}

// Turns the 1-based --run into the sheet's entry. 0 needs its own test because the number is
// unsigned and 0 - 1 would wrap to a huge index. The reference points into `sheet`, which must
// outlive it.
const SheetSample& SampleOfRun(const SampleSheet& sheet, std::size_t run) {
  if (run == 0 || run > sheet.Samples.size()) {
    throw FileError(FileError::Kind::Layout, sheet.Path,
                    "--run " + std::to_string(run) + " is not a sample of it: it has " +
                        std::to_string(sheet.Samples.size()));
  }
  return sheet.Samples[run - 1];
}

}  // namespace

bool AsksForStudy(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--study" || argument.starts_with("--study=")) return true;
  }
  return false;
}

// Usage problems are answered first, each with a message on `err` and ExitFailure, before the
// sheet or form is read. After that, a FileError from any step ends in the one handler at the
// bottom. ExitComplete is returned only after the step's results have been committed.
int RunStudyCommand(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                    bool stderrIsTerminal, const std::atomic<int>* stopSignal) {
  CLI::App app{
      "Finds the features of every run of a sample sheet, aligns them over the runs, fills in "
      "those a run missed, and writes the study's tables.",
      std::string(CommandName) + " --study"};
  StudyOptions options;
  app.add_option("FORM.dat", options.FormPath, "The form data file to search with")
      ->required()
      ->type_name("");
  app.add_option("--study", options.SheetPath,
                 "The sample sheet: tab-separated, its header sample<TAB>file[<TAB>group], one "
                 "run a line, files relative to the sheet")
      ->required()
      ->type_name("SAMPLES.tsv");
  app.add_option("--study-table", options.TablePath,
                 "Write one row per sample and aligned feature to FILE")
      ->type_name("FILE");
  app.add_option("--matrix", options.MatrixPath,
                 "Write one row per aligned feature, a column of areas per sample, to FILE")
      ->type_name("FILE");
  // Taken as text and looked up after parsing, so that a wrong name gets a message listing the
  // valid ones.
  std::optional<std::string> step;
  app.add_option("--step", step,
                 "Run one step of the study, as a workflow's job: features or fill of one "
                 "--run, align or tables once, reading and writing the --work folder")
      ->type_name("STEP");
  app.add_option("--run", options.Run,
                 "The run of the step: its line among the sheet's samples, from 1")
      ->type_name("K");
  app.add_option("--work", options.WorkDir, "The folder the steps hand their values over in")
      ->type_name("DIR");
  app.add_flag("--quiet", options.Quiet, "Print no progress lines");
  AddJobOptions(app, options.Job);
  app.footer(
      "Exit status:\n"
      "  0  the tables (or the step's file) are complete\n"
      "  2  a usage error, or a sheet, run, form or step's file that cannot be used; nothing "
      "was written\n"
      "  130, 143  stopped by SIGINT (Ctrl-C) or SIGTERM; nothing was written");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 reports --help as a ParseError too, but with the success code; only then does the
    // library print its text and choose the status.
    if (error.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success)) {
      return app.exit(error, out, err);
    }
    err << CommandName << ": " << error.what() << " (see --study --help)\n";
    return ExitFailure;
  }
  if (step) {
    // The whole study has no name here: it is asked for by leaving --step out.
    const std::map<std::string, StudyStep, std::less<>> steps = {{"features", StudyStep::Features},
                                                                 {"align", StudyStep::Align},
                                                                 {"fill", StudyStep::Fill},
                                                                 {"tables", StudyStep::Tables}};
    const auto known = steps.find(*step);
    if (known == steps.end()) {
      err << CommandName << ": --step must be features, align, fill or tables, not \"" << *step
          << "\" (see --study --help)\n";
      return ExitFailure;
    }
    options.Step = known->second;
  }
  if (const auto problem = CombinationProblem(options)) {
    err << CommandName << ": " << *problem << " (see --study --help)\n";
    return ExitFailure;
  }
  // A feature's envelope is scored as --isotopes scores one.
  options.Job.Isotopes = IsotopeScoring::On;
  // Comes after Isotopes is switched on, so that the job is checked with the setting it will run
  // with.
  if (const auto problem = CheckJob(options.Job)) {
    err << CommandName << ": "
        << ProblemText(*problem, "--" + std::string(problem->Setting->Option))
        << " (see --study --help)\n";
    return ExitFailure;
  }
  if (MissingFormulaTable(options.Job)) {
    err << CommandName << ": --study needs a group-formula table: give --formulas, or put "
        << GroupFormulaFileName << " in the current directory (see --study --help)\n";
    return ExitFailure;
  }

  try {
    const SampleSheet sheet = ReadSampleSheet(options.SheetPath);
    const FormState state = ReadFormWithTable(options.FormPath, options.Job, err);
    SearchSettings settings = DeriveSearchSettings(state);
    // A NotationError is answered as a usage error that points to the help, while a FileError goes
    // on to the outer handler.
    try {
      settings.Rules = LoadRules(options.Job, state, settings.GroupCount, err);
    } catch (const NotationError& error) {
      err << CommandName << ": " << error.what() << " (see --study --help)\n";
      return ExitFailure;
    }
    // Tested before the formulas are loaded and any spectrum file is opened, so a form that is too
    // large fails early.
    if (const auto problem = SearchLimitsProblem(state, options.Job.Ions)) {
      err << CommandName << ": " << options.FormPath << ": " << *problem << '\n';
      return ExitFailure;
    }
    const GroupFormulas formulas = LoadGroupFormulas(options.Job, state, settings, err);
    StudySettings study;
    // These settings are derived anew from the command line in each step's process; nothing in
    // this function reads them back from the work folder.
    study.Request.Search = MakeAnnotationRequest(
        options.Job, state, settings, IsotopeRequest{formulas.Rows, options.Job.IsotopeErrors});
    study.Selection = options.Job.Selection;
    study.Recalibrate = options.Job.Recalibrate;
    study.MinScore = options.Job.MinScore;
    study.Threads = JobThreads(options.Job);

    std::vector<std::string> ionTexts;
    for (const IonType& ion : options.Job.Ions) ionTexts.push_back(ion.Text);
    // Holds pointers to the sheet, runs, alignment and fills. The last three are set inside a case
    // to values that live only there, so Commit has to be called before that case ends.
    StudyTableInput tables;
    tables.Sheet = &sheet;
    tables.GroupNames = CountedGroupNames(state, settings);
    tables.IonTexts = ionTexts;

    // --quiet wins over a terminal. Otherwise a terminal gets a line rewritten in place, and a
    // redirected stderr gets logged lines.
    const ProgressLines lines = options.Quiet      ? ProgressLines::None
                                : stderrIsTerminal ? ProgressLines::Rewritten
                                                   : ProgressLines::Logged;
    // The stop signal reaches the work through the host. A stopped search gives back an empty
    // optional, which each case tests before it commits.
    ConsoleHost host(out, err, lines, std::chrono::steady_clock::now, stopSignal);
    // Empty only for the whole study, which does not use it.
    const std::string work = options.WorkDir.value_or("");
    switch (options.Step) {
      case StudyStep::All: {
        StudyOutputs outputs(options);
        const std::optional<StudyResult> result = RunStudy(study, sheet, OpenSpectrumFile, host);
        host.Finish();
        if (!result) return Stopped(err, stopSignal);
        tables.Runs = &result->Runs;
        tables.Alignment = &result->Alignment;
        tables.Fills = &result->Fills;
        outputs.Commit(tables);
        return ExitComplete;
      }
      case StudyStep::Features: {
        const SheetSample& sample = SampleOfRun(sheet, *options.Run);
        ReplacingFile file(RunFeaturesPath(work, *options.Run));
        const std::unique_ptr<SpectrumSource> source = OpenSpectrumFile(sample.File);
        const std::optional<StudyRun> run = FindStudyRun(study, *source, host, study.Threads);
        host.Finish();
        if (!run) return Stopped(err, stopSignal);
        // The sample's name is stored beside the features so that ReadRunFeatures can later tell
        // whose they are.
        CommitStepFile(file, [&](std::ostream& text) { WriteStudyRun(text, sample.Name, *run); });
        return ExitComplete;
      }
      case StudyStep::Align: {
        // Needs the features file of each run in the sheet, so all the features jobs must have
        // finished. No spectrum file is opened in this step.
        const std::vector<StudyRun> runs = ReadAllRunFeatures(work, sheet, ionTexts.size());
        ReplacingFile file(AlignmentPath(work));
        const StudyAlignment alignment = AlignStudy(runs);
        CommitStepFile(file, [&](std::ostream& text) { WriteStudyAlignment(text, alignment); });
        return ExitComplete;
      }
      case StudyStep::Fill: {
        const SheetSample& sample = SampleOfRun(sheet, *options.Run);
        const std::size_t index = *options.Run - 1;
        const std::vector<StudyRun> runs = ReadAllRunFeatures(work, sheet, ionTexts.size());
        const std::string alignmentPath = AlignmentPath(work);
        const StudyAlignment alignment = ReadStepFile(alignmentPath, ReadStudyAlignment);
        // Has to come before FillTargets and FillStudyRun, which are handed the alignment together
        // with this run's index.
        CheckAlignment(alignmentPath, alignment, runs, ionTexts.size());
        ReplacingFile file(FillsPath(work, *options.Run));
        std::vector<StudyFill> fills;
        // A run with nothing to fill does not have its spectrum file opened. The fills file is
        // written all the same, with no fills in it, because the tables step reads one for each
        // run.
        if (!FillTargets(alignment, index, runs[index].HasTimes).empty()) {
          const std::unique_ptr<SpectrumSource> source = OpenSpectrumFile(sample.File);
          std::optional<std::vector<StudyFill>> measured =
              FillStudyRun(study, runs[index], alignment, index, *source, host);
          host.Finish();
          if (!measured) return Stopped(err, stopSignal);
          fills = std::move(*measured);
        }
        CommitStepFile(file, [&](std::ostream& text) { WriteStudyFills(text, fills); });
        return ExitComplete;
      }
      case StudyStep::Tables: {
        StudyOutputs outputs(options);
        const std::vector<StudyRun> runs = ReadAllRunFeatures(work, sheet, ionTexts.size());
        const std::string alignmentPath = AlignmentPath(work);
        const StudyAlignment alignment = ReadStepFile(alignmentPath, ReadStudyAlignment);
        CheckAlignment(alignmentPath, alignment, runs, ionTexts.size());
        std::vector<std::vector<StudyFill>> fills;
        // Keeps sheet order, so the fills of place r are at index r - 1, like the runs. CheckFills
        // takes that index, while FillsPath takes the place itself.
        for (std::size_t r = 1; r <= sheet.Samples.size(); ++r) {
          const std::string path = FillsPath(work, r);
          fills.push_back(ReadStepFile(path, ReadStudyFills));
          CheckFills(path, fills.back(), alignment, r - 1, ionTexts.size());
        }
        tables.Runs = &runs;
        tables.Alignment = &alignment;
        tables.Fills = &fills;
        outputs.Commit(tables);
        return ExitComplete;
      }
    }
    // Each case returns by itself, so no named step gets here; the function still needs a value at
    // its end.
    return ExitFailure;
  } catch (const FileError& error) {
    err << CommandName << ": " << error.what() << '\n';
    return ExitFailure;
  }
}

}  // namespace kestrin
