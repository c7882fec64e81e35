// The spectrum window's runs on their own thread: kestrin-report's table,
// the annotated peaks beside it, stopping, and failures.
#include "ui/AnnotationWorker.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "QStringPrinting.h"
#include "SpectrumRunFixtures.h"
#include "annotation/Annotation.h"
#include "annotation/CsvResults.h"
#include "annotation/SpectrumTargets.h"
#include "annotation/TargetSearch.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "files/FormFile.h"
#include "files/GroupFormulaTable.h"
#include "files/GroupMassTable.h"
#include "spectra/SpectrumFile.h"
#include "support/TempDir.h"
#include "ui/PeakTableModel.h"

namespace kestrin::testing {
namespace {

const std::filesystem::path Examples = std::filesystem::path(KESTRIN_SOURCE_DIR) / "examples";

// What a run told the window, in order.
struct Told {
  std::vector<ProgressCount> Progress;
  std::vector<AnnotatedBatch> Batches;
  // Filled by StartCandidates runs, which give one peak with every candidate.
  std::vector<AnnotatedPeak> Found;
  SpectrumRunResult Result;
  bool AllOnTheWindowsThread = true;
};

// Records what the worker tells, up to its `Finished`.
class Recorder {
 public:
  // The spy is connected before the lambdas below, and its count tells WaitForEnd whether the run
  // has already ended. A recorder has to be made before the run is started, or early signals would
  // be missed.
  explicit Recorder(AnnotationWorker& worker) : m_finished(&worker, &AnnotationWorker::Finished) {
    const auto onWindowsThread = [this] {
      m_told.AllOnTheWindowsThread =
          m_told.AllOnTheWindowsThread && QThread::currentThread() == qApp->thread();
    };
    // With m_receiver as the context, the lambda runs in the thread m_receiver belongs to, which
    // is the one that made the recorder. That thread must therefore run an event loop for queued
    // signals to arrive, as the spy's wait does.
    QObject::connect(&worker, &AnnotationWorker::Progress, &m_receiver,
                     [this, onWindowsThread](const ProgressCount& count) {
                       onWindowsThread();
                       m_told.Progress.push_back(count);
                     });
    QObject::connect(&worker, &AnnotationWorker::BatchAnnotated, &m_receiver,
                     [this, onWindowsThread](const AnnotatedBatch& batch) {
                       onWindowsThread();
                       m_told.Batches.push_back(batch);
                     });
    QObject::connect(&worker, &AnnotationWorker::CandidatesFound, &m_receiver,
                     [this, onWindowsThread](const AnnotatedPeak& peak) {
                       onWindowsThread();
                       m_told.Found.push_back(peak);
                     });
    QObject::connect(&worker, &AnnotationWorker::Finished, &m_receiver,
                     [this, onWindowsThread](const SpectrumRunResult& result) {
                       onWindowsThread();
                       m_told.Result = result;
                     });
  }

  // Waits for the run's end, for as long as a slow machine may need.
  Told WaitForEnd() {
    // The count is looked at first because wait() only returns true for a further emission: for a
    // run already ended it would sit out the whole two minutes and fail.
    EXPECT_TRUE(m_finished.count() == 1 || m_finished.wait(120000)) << "the run did not end";
    return m_told;
  }
  bool Finished() const { return m_finished.count() > 0; }
  // Lets a test wait with a time limit of its own.
  QSignalSpy& FinishedSpy() { return m_finished; }

 private:
  QObject m_receiver;  // the connections end with the recorder
  QSignalSpy m_finished;
  Told m_told;
};

Told RunToEnd(AnnotationWorker& worker, SpectrumRunRequest request) {
  // Made before Start, so that no signal of the run can be missed.
  Recorder recorder(worker);
  EXPECT_TRUE(worker.Start(std::move(request)));
  return recorder.WaitForEnd();
}

// The table an export of the run writes, and what the export told.
std::pair<std::string, Told> ExportToEnd(AnnotationWorker& worker, SpectrumRunRequest request) {
  TempDir dir;
  Recorder recorder(worker);
  EXPECT_TRUE(worker.StartExport(std::move(request), dir.File("table.csv")));
  const Told told = recorder.WaitForEnd();
  // The table is read here, while `dir` still exists. An export that wrote no file gives an empty
  // text, so the caller's comparison fails instead of the reading.
  return {std::filesystem::exists(dir.File("table.csv")) ? ReadBytes(dir.File("table.csv")) : "",
          told};
}

// Every candidate of the peak at `mz`, worked out again.
AnnotatedPeak CandidatesOf(AnnotationWorker& worker, const SpectrumRunRequest& request,
                           std::size_t position, double mz) {
  // `position` is the spectrum's, counted from 1, or 0 for a peak list; together with `mz` it
  // picks the peak.
  Recorder recorder(worker);
  EXPECT_TRUE(worker.StartCandidates(request, position, mz));
  const Told told = recorder.WaitForEnd();
  EXPECT_EQ(told.Result.Outcome, SpectrumRunOutcome::Complete);
  EXPECT_EQ(told.Found.size(), 1u) << mz;
  // The expectations above do not end the function, so a run that found nothing must still return
  // something: an empty peak, which then fails the caller's comparisons.
  return told.Found.empty() ? AnnotatedPeak{} : told.Found.front();
}

FormState ReadFormWithMasses(const std::string& path) {
  const GroupMassTable table = LoadGroupMassTable((Examples / "groupmass.txt").string());
  FormState form;
  // The masses are put in from within ReadForm, through the callback, which changes the same
  // `form` that is being read. Both `table` and `form` therefore have to live until ReadForm
  // returns.
  const FormReadResult read = ReadForm(path, form, [&](int) { ApplyGroupMasses(table, form); });
  EXPECT_FALSE(read.RowsIgnored);
  return form;
}

// The README's worked example as the window would ask for it.
SpectrumRunRequest NativeGlycans() {
  SpectrumRunRequest request;
  request.Path = (Examples / "native-glycans.mzML").string();
  request.Form = ReadFormWithMasses((Examples / "native-glycans.dat").string());
  request.Job.Ppm = 10;
  request.Job.IonsText = "[M-H]-,[M-2H]2-";
  // The ion types are given twice and must agree: the worker reads the text, while EngineCsv takes
  // the parsed list. If they differed, the two tables compared would come from different searches.
  request.Job.Ions = ParseIonTypes(request.Job.IonsText);
  request.Job.Isotopes = IsotopeScoring::On;
  const GroupFormulaTable formulas =
      LoadGroupFormulaTable((Examples / "groupformula.txt").string());
  // Only now, as the settings are derived from the finished form; matching the formulas below
  // needs both.
  request.Settings = DeriveSearchSettings(request.Form);
  const GroupFormulas matched =
      MatchGroupFormulas(formulas, request.Form, request.Settings, "groupformula.txt");
  EXPECT_TRUE(matched.Warnings.empty());
  request.GroupFormulas = matched.Rows;
  return request;
}

// The table of a spectra file's run made straight through the engine, as
// kestrin-report --spectrum FILE --csv - makes it.
std::string EngineCsv(const SpectrumRunRequest& request) {
  const std::unique_ptr<SpectrumSource> file = OpenSpectrumFile(request.Path);
  SpectrumTargets targets(*file, request.Job.Selection);
  std::ostringstream out;
  // The columns follow from the request: ion and charge only when ion types are given, the isotope
  // scores only when isotopes are on. The layout has to agree with the annotation request built
  // below, which is made from the same fields.
  CsvResults csv(
      "-", out, CountedGroupNames(request.Form, request.Settings),
      LayoutOf(targets, request.Job.Ions.empty() ? IonColumns::None : IonColumns::IonAndCharge,
               request.Job.Isotopes == IsotopeScoring::On ? IsotopeColumns::Scores
                                                          : IsotopeColumns::None));
  AnnotationRequest annotation{request.Form, request.Settings,
                               Tolerance{request.Job.Ppm, request.Job.Da}, request.Job.Ions};
  // Left unset, the request asks for no isotope scoring.
  if (request.Job.Isotopes == IsotopeScoring::On) {
    annotation.Isotopes = IsotopeRequest{request.GroupFormulas, request.Job.IsotopeErrors};
  }
  SilentProgress progress;
  EXPECT_EQ(Annotate(annotation, targets, {&csv}, progress), AnnotationOutcome::Complete);
  // Commit ends the table, so the text is taken from the stream only after it.
  csv.Commit();
  return out.str();
}

// The cells as shown, since data() is asked for its default display role; a cell without a value
// gives an empty string.
QStringList ModelRow(const QAbstractItemModel& model, int row) {
  QStringList texts;
  for (int column = 0; column < model.columnCount(); ++column) {
    texts << model.data(model.index(row, column)).toString();
  }
  return texts;
}

TEST(AnnotationWorker, WritesTheTableKestrinReportWritesForTheExampleSpectrum) {
  AnnotationWorker worker;
  const auto [csv, told] = ExportToEnd(worker, NativeGlycans());
  ASSERT_EQ(told.Result.Outcome, SpectrumRunOutcome::Complete) << told.Result.Message.toStdString();
  // An export puts its results into the file and sends no batches to the window.
  EXPECT_TRUE(told.Batches.empty());
  EXPECT_EQ(csv, EngineCsv(NativeGlycans()));
  // The first rows as the README shows them.
  EXPECT_EQ(
      csv.substr(0, csv.find("scan=1,1234.42949")),
      "spectrum,target_mz,ion,charge,intensity,mz,error_da,error_ppm,Hex,HexNAc,dHex,NeuAc,Sulf,"
      "H2O,status,rank,formula,isotope_score,isotope_error,composition,same_formula\r\n"
      "scan=1,1110.38423,[M-2H]2-,-2,45000,1110.38422354801,0.000006,0.006,5,4,0,2,0,1,complete,"
      "1,C84H138N6O62,1.000,0,Hex5HexNAc4NeuAc2H2O1,0\r\n"
      "scan=1,1110.88587,,,43984,,,,,,,,,,isotope 1 of 1110.38423,,,,,,\r\n"
      "scan=1,1111.38726,,,27006,,,,,,,,,,isotope 2 of 1110.38423,,,,,,\r\n"
      "scan=1,1111.88862,,,12389,,,,,,,,,,isotope 3 of 1110.38423,,,,,,\r\n"
      "scan=1,1112.38994,,,4675,,,,,,,,,,isotope 4 of 1110.38423,,,,,,\r\n"
      "scan=1,1112.89123,,,1516,,,,,,,,,,isotope 5 of 1110.38423,,,,,,\r\n"
      "scan=1,1113.3925,,,435,,,,,,,,,,isotope 6 of 1110.38423,,,,,,\r\n"
      "scan=1,1197.33183,[M-2H]2-,-2,1184,1197.33062354801,0.001206,1.008,4,2,0,4,2,1,complete,"
      "1,C84H136N6O69S2,0.000,0,Hex4HexNAc2NeuAc4Sulf2H2O1,0\r\n"
      "scan=1,1233.42615,[M-H]-,-1,40000,1233.42612354801,0.000026,0.021,5,2,0,0,0,1,complete,1,"
      "C46H78N2O36,1.000,0,Hex5HexNAc2H2O1,0\r\n");
  // Progress counts spectra for a spectra file, and this one holds a single spectrum.
  EXPECT_EQ(told.Progress, std::vector<ProgressCount>({{ProgressUnit::Spectra, 1, 1}}));
  EXPECT_TRUE(told.AllOnTheWindowsThread);
}

// Each annotated peak is its target's rows of the table: the peak table
// its first (rank-1) row and its number of candidates, the candidate table
// every one, worked out again for the peak alone.
TEST(AnnotationWorker, TheTablesHoldTheRowsOfTheCsv) {
  AnnotationWorker worker;
  const Told told = RunToEnd(worker, NativeGlycans());
  ASSERT_EQ(told.Result.Outcome, SpectrumRunOutcome::Complete) << told.Result.Message.toStdString();
  ASSERT_EQ(told.Batches.size(), 1u);
  const AnnotatedBatch& batch = told.Batches.front();
  // Spectra are counted from 1; position 0 is a peak list's.
  EXPECT_EQ(batch.SpectrumPosition, 1u);
  EXPECT_EQ(batch.NativeId, "scan=1");
  EXPECT_EQ(batch.RetentionTime, std::nullopt);
  EXPECT_EQ(batch.PeakCount, 98u);  // eight envelopes and fifty noise peaks
  for (const AnnotatedPeak& peak : batch.Annotated) {
    EXPECT_LE(peak.Candidates.size(), 1u) << "only the best is kept";
  }

  const std::vector<std::vector<std::string>> rows = CsvRows(EngineCsv(NativeGlycans()));
  ASSERT_FALSE(rows.empty());
  const std::vector<std::string>& header = rows.front();
  const auto column = [&](const char* name) {
    const auto found = std::find(header.begin(), header.end(), name);
    EXPECT_NE(found, header.end()) << name;
    return static_cast<std::size_t>(found - header.begin());
  };
  const std::size_t targetMz = column("target_mz"), ion = column("ion"), mz = column("mz"),
                    ppm = column("error_ppm"), status = column("status"), rank = column("rank"),
                    formula = column("formula"), score = column("isotope_score"),
                    isotopeError = column("isotope_error"), composition = column("composition"),
                    sameFormula = column("same_formula");

  // The targets' rows, each target's together.
  std::vector<std::vector<std::vector<std::string>>> targets;
  for (std::size_t r = 1; r < rows.size(); ++r) {
    // A change in the text of target_mz starts a new target. This relies on the rows of a target
    // standing together and on the file having one spectrum, so that no two targets share an m/z.
    if (targets.empty() || targets.back().front()[targetMz] != rows[r][targetMz]) {
      targets.emplace_back();
    }
    targets.back().push_back(rows[r]);
  }
  // Of the spectrum's 98 peaks, 48 belong to the envelopes (8 glycans and 40 isotope peaks) and 50
  // are noise. Only 6 noise peaks have rows, so the other 44 peaks are in neither the CSV nor the
  // peak table.
  ASSERT_EQ(targets.size(), 54u);  // the README's 40 isotope peaks, 8 glycans and 6 noise peaks

  PeakTableModel peaks;
  peaks.Append(batch.SpectrumPosition, batch.Annotated);
  // The model keeps peaks by spectrum position and shows those of one, here the position the batch
  // was appended under.
  peaks.ShowSpectrum(1);
  ASSERT_EQ(peaks.rowCount(), static_cast<int>(targets.size()));
  CandidateTableModel candidates;
  for (std::size_t t = 0; t < targets.size(); ++t) {
    SCOPED_TRACE(targets[t].front()[targetMz]);
    const std::vector<std::string>& first = targets[t].front();
    // The status of such a row reads "isotope 1 of 1110.38423". It explains the peak by another
    // one, so it has no rank, ion or candidates of its own.
    const bool isotopePeak = first[status].starts_with("isotope ");
    if (!isotopePeak) {
      EXPECT_EQ(first[rank], "1");
    }
    // An isotope peak shows its status where others show a composition, and counts 0 candidates
    // although it has one row in the CSV.
    const QStringList expectedPeak = {
        Shown(first[targetMz]),
        QString::fromStdString(first[column("intensity")]),
        isotopePeak ? ShownStatus(first[status]) : QString::fromStdString(first[composition]),
        QString::fromStdString(first[ion]),
        QString::fromStdString(first[ppm]),
        QString::fromStdString(first[score]),
        QString::number(isotopePeak ? 0 : targets[t].size())};
    EXPECT_EQ(ModelRow(peaks, static_cast<int>(t)), expectedPeak);

    if (isotopePeak) continue;
    // A run of its own for each of the 14 targets that are no isotope peaks. The m/z comes from
    // the model, so it is the peak's own value and not one read back from the CSV's text.
    const AnnotatedPeak all =
        CandidatesOf(worker, NativeGlycans(), 1, peaks.Peak(static_cast<int>(t)).Mz);
    candidates.SetPeak(all);
    // The candidates come in rank order, best first, which is also why candidate c can be compared
    // with the target's row c below.
    EXPECT_EQ(all.Best, std::optional<std::size_t>(0));
    ASSERT_EQ(candidates.rowCount(), static_cast<int>(targets[t].size()));
    for (int c = 0; c < candidates.rowCount(); ++c) {
      const std::vector<std::string>& row = targets[t][static_cast<std::size_t>(c)];
      // The one difference in wording is same_formula, where the CSV's 0 is an empty cell in the
      // model.
      const QStringList expectedCandidate = {
          QString::fromStdString(row[composition]),
          QString::fromStdString(row[formula]),
          QString::fromStdString(row[ion]),
          Shown(row[mz]),
          QString::fromStdString(row[ppm]),
          QString::fromStdString(row[score]),
          QString::fromStdString(row[isotopeError]),
          QString::fromStdString(row[rank]),
          QString::fromStdString(row[sameFormula] == "0" ? "" : row[sameFormula])};
      EXPECT_EQ(ModelRow(candidates, c), expectedCandidate);
      // The predicted envelope starts at the candidate's own m/z, less an
      // electron's mass at most (its formula's atoms give its mass).
      const std::vector<IsotopePeak>& envelope = candidates.Candidate(c).Envelope;
      ASSERT_GE(envelope.size(), 2u);
      // An electron weighs about 0.00055 Da, so 0.002 leaves room for it yet is far below the
      // distance between isotope peaks.
      EXPECT_NEAR(envelope.front().Mz, std::stod(row[mz]), 0.002);
    }
  }
}

class PeakListRun : public ::testing::Test {
 protected:
  // Writes the form and the list into the test's folder, which outlives the runs that read them.
  // It may be called again, even while another run is going, as it writes the same bytes to files
  // that the long run does not use.
  SpectrumRunRequest TwoPeakRequest() {
    WriteBytes(m_dir.File("form.dat"), TwoGroupForm);
    WriteBytes(m_dir.File("peaks.txt"), TwoPeaks);
    SpectrumRunRequest request;
    request.Path = m_dir.File("peaks.txt");
    request.PeakList = true;
    FormState form;
    EXPECT_FALSE(ReadForm(m_dir.File("form.dat"), form, [](int) {}).RowsIgnored);
    request.Form = form;
    request.Settings = DeriveSearchSettings(form);
    // An absolute tolerance, wide enough for several candidates a peak: A3B6 at 304.99272 is
    // 0.60728 away from 305.6 and still counts.
    request.Job.Da = 0.7;
    request.Job.IonsText = "[M+H]+,[M-H]-";
    request.Job.Ions = ParseIonTypes(request.Job.IonsText);
    return request;
  }

  TempDir m_dir;
};

// Without isotopes, a peak's best candidate is the one nearest to it,
// whichever ion type it is of.
TEST_F(PeakListRun, WritesTheTableAndShowsEachPeaksNearestCandidate) {
  AnnotationWorker worker;
  EXPECT_EQ(ExportToEnd(worker, TwoPeakRequest()).first, TwoPeaksCsv);
  const Told told = RunToEnd(worker, TwoPeakRequest());
  ASSERT_EQ(told.Result.Outcome, SpectrumRunOutcome::Complete) << told.Result.Message.toStdString();
  // For a peak list progress counts targets, not spectra.
  EXPECT_EQ(told.Progress, std::vector<ProgressCount>(
                               {{ProgressUnit::Targets, 1, 2}, {ProgressUnit::Targets, 2, 2}}));
  EXPECT_TRUE(told.AllOnTheWindowsThread);

  ASSERT_EQ(told.Batches.size(), 1u);
  const AnnotatedBatch& batch = told.Batches.front();
  // A peak list has no spectrum, hence position 0 and an empty id.
  EXPECT_EQ(batch.SpectrumPosition, 0u);
  EXPECT_EQ(batch.NativeId, "");
  EXPECT_EQ(batch.PeakCount, 2u);
  ASSERT_EQ(batch.Annotated.size(), 2u);
  EXPECT_EQ(batch.Annotated[0].LineNumber, 2);
  EXPECT_EQ(batch.Annotated[0].Label, "first");
  EXPECT_EQ(batch.Annotated[1].LineNumber, 3);
  EXPECT_EQ(batch.Annotated[1].Intensity, 20);

  PeakTableModel peaks;
  peaks.Append(0, batch.Annotated);
  ASSERT_EQ(peaks.rowCount(), 2);
  // Of the four candidates A3B7 is the nearest, about 0.39 below its calculated m/z (-1283.441 ppm
  // of 305.6), against 0.61 for A3B6. It wins although it is an [M-H]- and the next peak's best is
  // an [M+H]+.
  EXPECT_EQ(ModelRow(peaks, 0),
            QStringList({"305.60000", "1000", "A3B7", "[M-H]-", "-1283.441", "", "4"}));
  EXPECT_EQ(ModelRow(peaks, 1),
            QStringList({"404.12500", "20", "A4B3", "[M+H]+", "291.390", "", "2"}));
  // No isotopes: no score, isotope error, rank or formula.
  CandidateTableModel candidates;
  candidates.SetPeak(CandidatesOf(worker, TwoPeakRequest(), 0, 305.6));
  ASSERT_EQ(candidates.rowCount(), 4);
  EXPECT_EQ(ModelRow(candidates, 2),
            QStringList({"A3B6", "", "[M-H]-", "304.99272", "1991.118", "", "", "", ""}));
  EXPECT_EQ(candidates.Candidate(2).Charge, -1);
  EXPECT_TRUE(candidates.Candidate(2).Envelope.empty());
}

// Eight residues of up to 100 each around 500 peaks of 6 to 8 kDa: a
// search of many seconds (half a minute in a debug build). Stopped, it
// ends within a second; the bound asserted is far wider, for a loaded
// machine: the point is that it ends, and that the worker is then ready
// for the next run.
TEST_F(PeakListRun, StopsALongRunAndThenRunsTheNextInFull) {
  WriteBytes(m_dir.File("peptide.dat"),
             "peptide 8 residues x100\r\n 1 , 8000 , 1000 \r\nG, 57.02146 , 100 , 0 \r\n"
             "A, 71.03711 , 100 , 0 \r\nS, 87.03203 , 100 , 0 \r\nP, 97.05276 , 100 , 0 \r\n"
             "V, 99.06841 , 100 , 0 \r\nT, 101.04768 , 100 , 0 \r\nL, 113.08406 , 100 , 0 \r\n"
             "N, 114.04293 , 100 , 0 \r\n");
  std::string peakList;
  // One m/z a line, from 6000.0037 to 7996.0037 in steps of 4.
  for (int i = 0; i < 500; ++i) peakList += std::to_string(6000 + i * 4) + ".0037\n";
  WriteBytes(m_dir.File("many.txt"), peakList);
  SpectrumRunRequest longRun;
  longRun.Path = m_dir.File("many.txt");
  longRun.PeakList = true;
  EXPECT_FALSE(ReadForm(m_dir.File("peptide.dat"), longRun.Form, [](int) {}).RowsIgnored);
  longRun.Settings = DeriveSearchSettings(longRun.Form);
  longRun.Job.Da = 0.000005;

  AnnotationWorker worker;
  {
    // The inner scope ends this recorder before the next run, whose signals it would otherwise
    // collect as well.
    Recorder recorder(worker);
    ASSERT_TRUE(worker.Start(longRun));
    // Waits with the event loop running, so that the search is under way and a premature Finished
    // would be seen by the check below.
    QTest::qWait(300);
    ASSERT_FALSE(recorder.Finished()) << "the run ended before it could be stopped";
    EXPECT_TRUE(worker.IsRunning());
    // Start refuses and returns false; the run under way goes on, as its Stopped result shows
    // later.
    EXPECT_FALSE(worker.Start(TwoPeakRequest())) << "a second run while one is going";
    QElapsedTimer stopping;
    stopping.start();
    worker.Stop();
    // wait() needs an emission after this point, so the test also requires that Stop returns
    // before Finished is sent.
    ASSERT_TRUE(recorder.FinishedSpy().wait(30000));
    EXPECT_LT(stopping.elapsed(), 5000);
    // Returns at once, since the spy has already counted the end.
    const Told told = recorder.WaitForEnd();
    EXPECT_EQ(told.Result.Outcome, SpectrumRunOutcome::Stopped);
    EXPECT_TRUE(told.Batches.empty());
    EXPECT_FALSE(worker.IsRunning());
  }
  const Told next = RunToEnd(worker, TwoPeakRequest());
  EXPECT_EQ(next.Result.Outcome, SpectrumRunOutcome::Complete);
  ASSERT_EQ(next.Batches.size(), 1u);
  EXPECT_EQ(next.Batches.front().Annotated.size(), 2u);

  // Closing the window in the middle of a run: the worker stops it and
  // waits for its thread.
  QElapsedTimer closing;
  {
    AnnotationWorker closed;
    ASSERT_TRUE(closed.Start(longRun));
    QTest::qWait(300);
    // Started as the last statement of the scope, so the time measured is that of the worker's
    // destructor alone.
    closing.start();
  }
  EXPECT_LT(closing.elapsed(), 5000);
}

// One run that must fail, with the exact message the window gets.
struct FailureCase {
  std::string Name;
  std::string Path;   // a name in the test's folder when Bytes is given
  const char* Bytes;  // the file's bytes, or null for a file that is there or not
  bool PeakList;
  bool Isotopes;
  std::string IonsText;  // read by the worker
  int MsLevel;
  std::string Message;  // "%1" is the file's path
};

class RunFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RunFailure, NamesTheFileAndTheCause) {
  const FailureCase& c = GetParam();
  TempDir dir;
  SpectrumRunRequest request;
  // A case with bytes gets its file written into the test's folder; without them the path is used
  // as it stands, be it an example or a file that does not exist.
  request.Path = c.Bytes != nullptr ? dir.File(c.Path) : c.Path;
  if (c.Bytes != nullptr) WriteBytes(request.Path, c.Bytes);
  request.PeakList = c.PeakList;
  request.Form = ReadFormWithMasses((Examples / "native-glycans.dat").string());
  request.Settings = DeriveSearchSettings(request.Form);
  request.Job.Ppm = 10;
  request.Job.Isotopes = c.Isotopes ? IsotopeScoring::On : IsotopeScoring::Off;
  // Only the text is set and not Job.Ions, so a faulty ion type comes to light in the worker and
  // is reported as a failed run.
  request.Job.IonsText = c.IonsText;
  request.Job.Selection.MsLevel = c.MsLevel;
  AnnotationWorker worker;
  const Told told = RunToEnd(worker, request);
  EXPECT_EQ(told.Result.Outcome, SpectrumRunOutcome::Failed);
  // A message without "%1" stays as it is: the ion type's names the box and not the file.
  EXPECT_EQ(told.Result.Message,
            QString::fromStdString(c.Message).replace("%1", QString::fromStdString(request.Path)));
}

// The cases fail at different stages: opening the file, recognising its format, finding spectra of
// the level, reading the list's lines, and reading the ion types. In "[M+Xx]-" the unknown element
// starts at character 4, counted from 1 with the bracket. The names become part of the test names,
// so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunFailure,
    ::testing::Values(
        FailureCase{"MissingSpectra", "/nonexistent/run.mzML", nullptr, false, false, "", 1,
                    "%1: cannot open it: No such file or directory"},
        FailureCase{"NotSpectra", "notes.mzML", "hello\n", false, false, "", 1,
                    "%1: ProteoWizard does not recognise its format as a spectra file (mzML, "
                    "mzXML, MGF)"},
        // Found only once the file has been read through.
        FailureCase{"NoSpectrumOfTheLevel", (Examples / "native-glycans.mzML").string(), nullptr,
                    false, false, "", 2, "%1: it holds no spectrum of MS level 2"},
        FailureCase{"MissingPeakList", "/nonexistent/peaks.txt", nullptr, true, false, "", 1,
                    "%1: cannot open it: No such file or directory"},
        FailureCase{"PeakListBadLine", "bad.txt", "1305.6\n12x\n", true, false, "", 1,
                    "%1: line 2: the m/z \"12x\" is not a number"},
        FailureCase{"PeakListWithoutIntensity", "plain.txt", "1305.6,10\n1410.2\n", true, true, "",
                    1,
                    "%1: line 2 gives no intensity, which the isotope scores need on every line"},
        FailureCase{"IonTypeThatDoesNotRead", "peaks.txt", "1305.6\n", true, false, "[M+Xx]-", 1,
                    "The box \"Ion types\": the ion type \"[M+Xx]-\" cannot be read at "
                    "character 4: unknown element \"Xx\"."}),
    [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace kestrin::testing
