/*
 * Compares, byte for byte, the CSV text that CsvResults and its helpers CsvField, AppendFixed and
 * ScoreText produce. The table tests take group names from a FormState and columns from a
 * CsvLayout, feed results in through AddSearch, AddScored or HandOver, and call Commit before
 * reading the finished table. With the path "-" the table goes to the given stream; with a file
 * path it goes to that file and the stream stays empty. The expected text is written out in full,
 * so a change to a column, a decimal or a line end has to be repeated in these strings.
 */
#include "annotation/CsvResults.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

#include "annotation/CsvTable.h"
#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/IonType.h"
#include "files/FileError.h"
#include "support/ResultFixtures.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::AddScored;
using testing::AddSearch;
using testing::GroupNames;
using testing::ReadBytes;
using testing::ResultOf;
using testing::TempDir;
using testing::WriteBytes;

// A field with a comma, a quote or a line end is wrapped in quotes and its inner quotes are
// doubled; the line end itself stays in the field as it is. Other text, the empty field included,
// gets no quotes.
TEST(CsvField, QuotesCommasQuotesAndLineEnds) {
  EXPECT_EQ(CsvField("Hex"), "Hex");
  EXPECT_EQ(CsvField(""), "");
  EXPECT_EQ(CsvField("A,x"), "\"A,x\"");
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
}

// The first name heads the column before target_mz and the second the one after it. The ion and
// charge columns, where a layout has them, go between target_mz and the second name.
const CsvLayout PeakListLayout{"line", "label"};
const CsvLayout SpectraLayout{"spectrum", "intensity", RetentionTimes::None,
                              IonColumns::IonAndCharge};

// Rows "A,x" (100, minimum 1) and B (1); row C is not counted.
FormState TwoGroupForm() {
  // The comma in "A,x" makes the header, and later the composition column, need quoting. C has a
  // name but no mass, so the expected tables have no column for it.
  FormState form;
  form.Rows[0] = {"A,x", "100", "3", "1"};
  form.Rows[1] = {"B", "1", "9", "0"};
  form.Rows[2] = {"C", "", "", "0"};
  return form;
}

// Errors in Da and ppm: the fixed decimals the library prints, a negative
// number that shows as zero without its sign, also where the digits no
// longer fit 64 bits.
TEST(AppendFixed, WritesTheDecimalsTheLibraryPrints) {
  struct Case {
    double Number;
    int Decimals;
    const char* Expected;
  };
  // Rounding goes by the exact value of the double, and exact ties go to the even digit: 0.125
  // gives 0.12, 12.5 gives 12 and -1.5 gives -2, while 0.0125 lies just above its tie and gives
  // 0.013.
  const Case cases[] = {{0.0000004, 6, "0.000000"},
                        {-0.0000004, 6, "0.000000"},
                        {-0.0000006, 6, "-0.000001"},
                        {-0.0, 3, "0.000"},
                        {0.0125, 3, "0.013"},  // 0.0125000000000000006938...
                        {0.125, 2, "0.12"},
                        {12.5, 0, "12"},
                        {-1.5, 0, "-2"},
                        {123456.7890125, 6, "123456.789012"},
                        {1e30, 3, "1000000000000000019884624838656.000"}};
  for (const Case& c : cases) {
    // The text already in the row must survive, since AppendFixed adds to a row under
    // construction.
    std::string row = "x,";
    AppendFixed(row, c.Number, c.Decimals);
    EXPECT_EQ(row, std::string("x,") + c.Expected) << c.Number;
  }
  // The fixed seed lets a failure be repeated with the same build. Exponents run from -30 to 29,
  // so with 6 decimals the digits stay below about 5.4e14 and fit 64 bits; the longer numbers are
  // left to the 1e30 case above.
  std::mt19937_64 random(2026);
  for (int i = 0; i < 100000; ++i) {
    const double number = std::ldexp(std::uniform_real_distribution<double>(-1, 1)(random),
                                     static_cast<int>(random() % 60) - 30);
    const int decimals = i % 2 == 0 ? 6 : 3;
    // The longest double in fixed notation has 309 digits before the point, so 400 characters hold
    // it with its sign and 6 decimals. to_chars writes no terminating null, hence the length taken
    // from its end pointer.
    char printed[400];
    const char* end =
        std::to_chars(printed, printed + sizeof printed, number, std::chars_format::fixed, decimals)
            .ptr;
    std::string expected(printed, static_cast<std::size_t>(end - printed));
    // A text of nothing but zeros, point and sign has rounded to zero and loses its minus:
    // "-0.000" becomes "0.000", while "-0.001" keeps it because of the 1.
    if (expected.find_first_not_of("-0.") == std::string::npos && expected[0] == '-') {
      expected.erase(0, 1);
    }
    std::string row;
    AppendFixed(row, number, decimals);
    // ASSERT ends the test at the first mismatch instead of reporting up to 100,000 of them.
    ASSERT_EQ(row, expected) << number;
  }
}

TEST(CsvResults, WritesARowPerListedHitAndOneForAStoppedSearch) {
  const FormState form = TwoGroupForm();
  std::ostringstream out;
  CsvResults csv("-", out, GroupNames(form), PeakListLayout);
  // (0, 5) misses the minimum of A; a ratio of 0 is never listed.
  AddSearch(csv, {200.5, "3", "a \"peak\"", 3},
            ResultOf(form, SearchOutcome::Completed,
                     {{0, {}}, {5, {0, 5}}, {200, {2, 0}}, {201.125, {2, 1}}}));
  // A stopped search has no hits but still gets a row, with the columns from mz to the last group
  // empty, so that the reader can tell it from a search that found nothing.
  AddSearch(csv, {1000, "7", "", 7}, ResultOf(form, SearchOutcome::StoppedAtCapacity, {}));
  // The ppm error is divided by the hit's m/z, not the target's, so a target at 0 still gives a
  // finite number.
  AddSearch(csv, {0, "9", "zero", 9}, ResultOf(form, SearchOutcome::Completed, {{0.25, {1, 2}}}));
  csv.Commit();
  // Observed (the target) less theoretical (the hit), in ppm of the
  // theoretical: 0.5 / 200, -0.625 / 201.125, -0.25 / 0.25.
  EXPECT_EQ(out.str(),
            "line,target_mz,label,mz,error_da,error_ppm,\"A,x\",B,status\r\n"
            "3,200.5,\"a \"\"peak\"\"\",200,0.500000,2500.000,2,0,complete\r\n"
            "3,200.5,\"a \"\"peak\"\"\",201.125,-0.625000,-3107.520,2,1,complete\r\n"
            "7,1000,,,,,,,stopped at 500\r\n"
            "9,0,zero,0.25,-0.250000,-1000000.000,1,2,complete\r\n");
}

TEST(CsvResults, IonColumnsFollowTheTarget) {
  const FormState form = TwoGroupForm();
  // The result holds a pointer into this vector, which therefore has to outlive the calls that use
  // it.
  const std::vector<IonType> ions = ParseIonTypes("[M-2H]2-");
  std::ostringstream out;
  CsvResults csv("-", out, GroupNames(form), SpectraLayout);
  AddSearch(csv, {100, "scan=1", "1e+05", 0},
            ResultOf(form, SearchOutcome::Completed, {{100, {2, 0}}}, &ions.front()));
  csv.Commit();
  EXPECT_EQ(out.str(),
            "spectrum,target_mz,ion,charge,intensity,mz,error_da,error_ppm,\"A,x\",B,status\r\n"
            "scan=1,100,[M-2H]2-,-2,1e+05,100,0.000000,0.000,2,0,complete\r\n");
}

// Times in seconds shown in minutes, with four decimals, in every row of
// the spectrum: its hits', its stopped search's, an isotope peak's; empty
// for a spectrum without a time.
TEST(CsvResults, RetentionTimesFollowTheSpectrum) {
  const FormState form = TwoGroupForm();
  std::ostringstream out;
  CsvResults csv(
      "-", out, GroupNames(form),
      {"spectrum", "intensity", RetentionTimes::Given, IonColumns::None, IsotopeColumns::Scores});
  ScoredTarget scored;
  scored.Searches.push_back(ResultOf(form, SearchOutcome::Completed, {{200, {2, 0}}}));
  // Errors are measured from SearchedMz rather than from the target's m/z, so a search built by
  // hand has to set it.
  scored.Searches[0].SearchedMz = 200;
  scored.Searches.push_back(ResultOf(form, SearchOutcome::StoppedAtCapacity, {}));
  // Search 0, slot 1: the search's only hit is at slot 1, so slots count from 1. Without a
  // formula, the formula, score and same_formula columns stay empty, while rank, isotope error and
  // composition are still written.
  scored.Candidates = {{0, 1, std::nullopt, std::nullopt, "", 1}};
  // The last value is the time in seconds: 754.2 / 60 is 12.5700 and, further down, 61.23456 / 60
  // is 1.0206.
  AddScored(csv, {200, "scan=1", "10", 0, 10, 0, 754.2}, scored);
  // An isotope peak has no searches and gets a single row whose status names its peak. The same
  // object serves three targets, so that only the spectrum and its time differ.
  ScoredTarget isotope;
  isotope.IsotopeOf = IsotopePeakOf{1, 200};
  AddScored(csv, {201.003, "scan=1", "2", 0, 2, 1, 754.2}, isotope);
  AddScored(csv, {201.003, "scan=2", "2", 0, 2, 0, 61.23456}, isotope);
  AddScored(csv, {201.003, "scan=3", "2", 0, 2, 0}, isotope);
  csv.Commit();
  EXPECT_EQ(out.str(),
            "spectrum,rt,target_mz,intensity,mz,error_da,error_ppm,\"A,x\",B,status,"
            "rank,formula,isotope_score,isotope_error,composition,same_formula\r\n"
            "scan=1,12.5700,200,10,200,0.000000,0.000,2,0,complete,1,,,0,\"A,x2\",\r\n"
            "scan=1,12.5700,200,10,,,,,,stopped at 500,,,,,,\r\n"
            "scan=1,12.5700,201.003,2,,,,,,isotope 1 of 200,,,,,,\r\n"
            "scan=2,1.0206,201.003,2,,,,,,isotope 1 of 200,,,,,,\r\n"
            "scan=3,,201.003,2,,,,,,isotope 1 of 200,,,,,,\r\n");
}

// A target scored with isotopes, by hand: two ion searches, the second at
// isotope error 1, and a third search that stopped at 500.
TEST(CsvResults, IsotopeColumnsListCandidatesInRankOrderThenStoppedSearchesThenIsotopePeaks) {
  const FormState form = TwoGroupForm();
  const std::vector<IonType> ions = ParseIonTypes("[M-H]-,[M-2H]2-");
  std::ostringstream out;
  CsvResults csv("-", out, GroupNames(form),
                 {"spectrum", "intensity", RetentionTimes::None, IonColumns::IonAndCharge,
                  IsotopeColumns::Scores});

  ScoredTarget scored;
  scored.Searches.push_back(
      ResultOf(form, SearchOutcome::Completed, {{300.5, {3, 0}}, {301, {2, 101}}}, &ions[0]));
  scored.Searches[0].SearchedMz = 300.75;
  scored.Searches.push_back(
      ResultOf(form, SearchOutcome::Completed, {{299.75, {1, 200}}}, &ions[1]));
  scored.Searches[1].IsotopeError = 1;
  // Measured from the target's own 300.75, this hit's error would be 1.000000 Da instead of
  // -0.001677.
  scored.Searches[1].SearchedMz = 299.7483226;  // 300.75 - 1.0033548 / 2
  // No candidate refers to this search, so its row comes after the candidates' rows, with ion and
  // charge filled in and the rank columns empty.
  scored.Searches.push_back(ResultOf(form, SearchOutcome::StoppedAtCapacity, {}, &ions[1]));
  // The formulas here have nothing to do with the masses of the hits; the table prints what the
  // candidate carries.
  ElementFormula c3;
  c3.Add(ParseFormula("C3"));
  const Candidate second{0, 2, std::nullopt, std::nullopt, "", 3};  // (2, 101): B has no formula
  const Candidate first{0, 1, c3, 0.91249, "0.912", 1};             // (3, 0)
  const Candidate alike{1, 1, ParseFormula("C2H4NO"), 0.9125, "0.912", 1, 1};
  // Rank order crosses the searches: search 0, search 1, then search 0 again. Two candidates share
  // rank 1, so the next one has rank 3.
  scored.Candidates = {first, alike, second};
  AddScored(csv, {300.75, "scan=4", "5000", 0, 5000, 0}, scored);

  ScoredTarget isotope;
  isotope.IsotopeOf = IsotopePeakOf{2, 300.75};
  AddScored(csv, {301.7567, "scan=4", "900", 0, 900, 2}, isotope);
  csv.Commit();
  EXPECT_EQ(
      out.str(),
      "spectrum,target_mz,ion,charge,intensity,mz,error_da,error_ppm,\"A,x\",B,status,"
      "rank,formula,isotope_score,isotope_error,composition,same_formula\r\n"
      "scan=4,300.75,[M-H]-,-1,5000,300.5,0.250000,831.947,3,0,complete,"
      "1,C3,0.912,0,\"A,x3\",0\r\n"
      // Measured from where the monoisotopic peak would lie: 299.7483226 -
      // 299.75 over 299.75.
      "scan=4,300.75,[M-2H]2-,-2,5000,299.75,-0.001677,-5.596,1,200,complete,"
      "1,C2H4NO,0.912,1,\"A,x1B200\",1\r\n"
      "scan=4,300.75,[M-H]-,-1,5000,301,-0.250000,-830.565,2,101,complete,3,,,0,\"A,x2B101\",\r\n"
      "scan=4,300.75,[M-2H]2-,-2,5000,,,,,,stopped at 500,,,,,,\r\n"
      "scan=4,301.7567,,,900,,,,,,isotope 2 of 300.75,,,,,,\r\n");
}

// Scaling 0.9125 by 1000 before rounding could land on 912.5 and give 0.913; rounding the double
// itself gives 0.912.
TEST(ScoreText, HasThreeDecimalsOfTheDoubleAsItIs) {
  EXPECT_EQ(ScoreText(1), "1.000");
  EXPECT_EQ(ScoreText(0), "0.000");
  EXPECT_EQ(ScoreText(0.0005), "0.001");
  // 0.9125 is 0.91249999999999997779... as a double.
  EXPECT_EQ(ScoreText(0.9125), "0.912");
}

TEST(CsvResults, StandardOutputGetsNothingBeforeTheFirstResult) {
  const FormState form = TwoGroupForm();
  std::ostringstream out;
  {
    // Destroyed without Commit and without a result, the table leaves not even a header on the
    // stream. A committed run with no results, below, does write the header.
    CsvResults csv("-", out, GroupNames(form), PeakListLayout);
    EXPECT_FALSE(csv.WroteToStandardOutput());
  }
  EXPECT_EQ(out.str(), "");
  CsvResults empty("-", out, GroupNames(form), PeakListLayout);
  empty.Commit();
  EXPECT_EQ(out.str(), "line,target_mz,label,mz,error_da,error_ppm,\"A,x\",B,status\r\n");
}

TEST(CsvResults, AFileIsReplacedOnlyOnCommitAndLeftAsItWasOtherwise) {
  TempDir dir;
  const std::string path = dir.File("hits.csv");
  WriteBytes(path, "old table\r\n");
  const FormState form = TwoGroupForm();
  std::ostringstream out;
  {
    CsvResults csv(path, out, GroupNames(form), PeakListLayout);
    AddSearch(csv, {200, "1", "", 1}, ResultOf(form, SearchOutcome::Completed, {{200, {2, 0}}}));
    EXPECT_EQ(ReadBytes(path), "old table\r\n");
  }
  // Destroyed without Commit: the run failed or stopped.
  EXPECT_EQ(ReadBytes(path), "old table\r\n");
  // Counts the folder's entries: only the old table may remain, so an abandoned run must leave no
  // partial file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);

  CsvResults csv(path, out, GroupNames(form), PeakListLayout);
  AddSearch(csv, {200, "1", "", 1}, ResultOf(form, SearchOutcome::Completed, {{200, {2, 0}}}));
  csv.Commit();
  EXPECT_EQ(ReadBytes(path),
            "line,target_mz,label,mz,error_da,error_ppm,\"A,x\",B,status\r\n"
            "1,200,,200,0.000000,0.000,2,0,complete\r\n");
  EXPECT_EQ(out.str(), "");
}

// A part of many rows (past a block's quarter, written as its pieces come)
// between parts of one row each (gathered into blocks) keeps its place in
// the file.
TEST(CsvResults, ALongPartBetweenShortOnesKeepsItsPlace) {
  TempDir dir;
  const std::string path = dir.File("hits.csv");
  const FormState form = TwoGroupForm();
  std::ostringstream out;
  CsvResults csv(path, out, GroupNames(form), PeakListLayout);
  AddSearch(csv, {200, "1", "", 1}, ResultOf(form, SearchOutcome::Completed, {{200, {2, 0}}}));
  // Targets 2 to 401, each listing 9 hits: 3,600 rows of about 40 bytes.
  std::vector<Target> targets;
  // Runs parallel to targets: entry i holds the searches of target i, here one search with 9 hits.
  std::vector<std::vector<TargetResult>> searches;
  std::string expected =
      "line,target_mz,label,mz,error_da,error_ppm,\"A,x\",B,status\r\n"
      "1,200,,200,0.000000,0.000,2,0,complete\r\n";
  for (int line = 2; line <= 401; ++line) {
    targets.push_back({300, std::to_string(line), "", line});
    std::vector<Hit> hits;
    for (std::int16_t b = 1; b <= 9; ++b) {
      hits.push_back({300, {3, b}});
      expected += std::to_string(line) + ",300,,300,0.000000,0.000,3," + std::to_string(b) +
                  ",complete\r\n";
    }
    searches.emplace_back().push_back(ResultOf(form, SearchOutcome::Completed, hits));
  }
  // Guards the test itself: if the rows became fewer or shorter, the part might no longer be long
  // enough to be written in pieces.
  ASSERT_GT(expected.size(), 100000u);
  HandOver({&csv}, {targets, searches, {}});
  AddSearch(csv, {400, "402", "", 402}, ResultOf(form, SearchOutcome::Completed, {{400, {4, 0}}}));
  expected += "402,400,,400,0.000000,0.000,4,0,complete\r\n";
  csv.Commit();
  EXPECT_EQ(ReadBytes(path), expected);
}

TEST(CsvResults, ATableThatCannotBeMadeIsRefusedAtOnce) {
  TempDir dir;
  std::ostringstream out;
  // The constructor itself has to throw, so that an unusable path shows before any searching is
  // done rather than at Commit.
  EXPECT_THROW(CsvResults(dir.File("no-such-folder/hits.csv"), out, GroupNames(TwoGroupForm()),
                          PeakListLayout),
               FileError);
}

}  // namespace
}  // namespace kestrin
