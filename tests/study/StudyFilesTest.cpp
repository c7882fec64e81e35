/*
 * Checks the text files through which the steps of a study hand on their results: runs, alignments
 * and fills. One test fixes the exact text of a run, the next writes each kind to a stream and
 * reads it back to an equal value, and the last feeds damaged texts to the readers and compares
 * the whole error message. The texts are tab-separated lines in a fixed order, which is why an
 * error can name the line that was due.
 */
#include "study/StudyFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>

#include "files/FileError.h"
#include "study/StudyFixtures.h"

namespace kestrin {
namespace {

using testing::Counts;

// A feature with every optional value present and numbers exact in binary, so that their
// hexadecimal text is short. The second ion has no isotope m/z, which must be kept apart from an
// ion that is not there.
StudyFeature OneFeature() {
  StudyFeature feature;
  feature.Counts = Counts(5, 4);
  feature.Formula = ParseFormula("C2H4O2");
  feature.Ions = {{0, -1, {1000.5, 1001.5}}, {2, -2, {}}};
  feature.RtApex = 12.5;
  feature.RtStart = 12.25;
  feature.RtEnd = 12.75;
  feature.Area = 100;
  feature.IsotopeScore = 0.875;
  feature.ErrorPpm = -1.25;
  return feature;
}

// Numbers are hexadecimal without the 0x: 12.5 is 1.9p+3, that is (1 + 9/16) * 8. Each ion is
// position, charge and m/z values parted by colons, with a semicolon between ions; the second one
// ends in a colon because its list is empty.
TEST(StudyFiles, ARunIsWrittenLineByLineWithItsNumbersInHexadecimal) {
  StudyRun run;
  run.HasTimes = true;
  run.MassOffsetPpm = 3.5;
  run.Features = {OneFeature()};
  std::ostringstream out;
  WriteStudyRun(out, "s 1", run);
  EXPECT_EQ(out.str(),
            "kestrin-study-run\t1\n"
            "sample\ts 1\n"
            "times\tyes\n"
            "offset\t1.cp+1\n"
            "feature\t5,4,0,0,0,0,0,0\tC2H4O2\t1.9p+3\t1.88p+3\t1.98p+3\t1.9p+6\t1.cp-1\t-1.4p+0\t"
            "0:-1:1.f44p+9 1.f4cp+9;2:-2:\n");
}

// Values no decimal text of a few digits gives back: read again, every
// bit is as it was.
TEST(StudyFiles, EachFileReadsBackExactlyAsItWasWritten) {
  // Takes the values most easily lost: the neighbour just below 0.3, the smallest subnormal with a
  // minus sign, a very large area, and optionals that must come back absent and not as 0.
  StudyFeature inexact = OneFeature();
  inexact.RtApex = 1.0 / 3;
  inexact.RtStart = std::nextafter(0.3, 0.0);
  inexact.RtEnd = std::nullopt;
  inexact.Area = 1e300 / 7;
  inexact.IsotopeScore = std::nullopt;
  inexact.ErrorPpm = -5e-324;
  inexact.Ions = {{1, 3, {0.1, 0.2, 0.30000000000000004}}};
  StudyRun run;
  run.MassOffsetPpm = -0.1;
  // The default feature makes a line of mostly empty fields, which must be read as well.
  run.Features = {OneFeature(), inexact, StudyFeature{}};

  std::stringstream runFile;
  WriteStudyRun(runFile, "A", run);
  const NamedStudyRun read = ReadStudyRun(runFile, "run-1.features");
  EXPECT_EQ(read.Sample, "A");
  EXPECT_EQ(read.Run, run);

  StudyAlignment alignment;
  // Two knots share the study time 0.7: a flat stretch is valid, as long as the own times
  // increase. The second correction has no knots and must come back as the identity.
  alignment.Corrections = {RetentionCorrection({{1.0 / 3, 0.7}, {2.0 / 3, 0.7}, {9, 9.1}}),
                           RetentionCorrection()};
  AlignedFeature aligned;
  aligned.Number = 1;
  aligned.Counts = Counts(1, 2, 3);
  aligned.Formula = ParseFormula("C6H12O6");
  aligned.Ions = inexact.Ions;
  aligned.RtApex = 0.1;
  aligned.RtStart = 0.05;
  aligned.RtEnd = 0.15000000000000002;
  // One entry for each run, so two here, as many as there are corrections.
  aligned.Found = {std::nullopt, 7u};
  AlignedFeature untimed;
  untimed.Number = 2;
  // Index 0 is a found feature and must not be confused with an absent entry.
  untimed.Found = {0u, std::nullopt};
  alignment.Features = {aligned, untimed};
  std::stringstream alignmentFile;
  WriteStudyAlignment(alignmentFile, alignment);
  EXPECT_EQ(ReadStudyAlignment(alignmentFile, "alignment"), alignment);

  // The numbers of fills must increase but may leave gaps, since a run needs filling only for some
  // aligned features.
  const std::vector<StudyFill> fills = {{2, inexact}, {5, OneFeature()}};
  std::stringstream fillsFile;
  WriteStudyFills(fillsFile, fills);
  EXPECT_EQ(ReadStudyFills(fillsFile, "run-1.fills"), fills);
}

struct BadFile {
  const char* Kind;  // run, alignment or fills
  const char* Text;
  const char* Message;
};

class StudyFileErrors : public ::testing::TestWithParam<BadFile> {};

// Reaching FAIL means that the reader accepted the text, or that Kind matched none of the three.
// The readers all get the same name, so the message must carry the name passed in.
TEST_P(StudyFileErrors, NameTheFileTheLineAndTheCause) {
  std::istringstream in(GetParam().Text);
  const std::string kind = GetParam().Kind;
  try {
    if (kind == "run") ReadStudyRun(in, "w/run-1.features");
    if (kind == "alignment") ReadStudyAlignment(in, "w/run-1.features");
    if (kind == "fills") ReadStudyFills(in, "w/run-1.features");
    FAIL() << "read";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Layout);
    EXPECT_EQ(std::string(error.what()), std::string("w/run-1.features: ") + GetParam().Message);
  }
}

#define RUN "kestrin-study-run\t1\nsample\tA\ntimes\tyes\noffset\t0p+0\n"
// The eight fields that follow the counts: formula, apex, empty start and end, area, empty score
// and error, and one ion. With the counts they make the nine that are due.
#define FEATURE_AFTER_COUNTS "\tH2O\t1p+0\t\t\t1p+0\t\t\t0:-1:1p+0\n"
// Two runs, both with the identity as correction; here too the next line is the fifth.
#define ALIGNMENT "kestrin-study-alignment\t1\nruns\t2\ncorrection\t\ncorrection\t\n"

INSTANTIATE_TEST_SUITE_P(
    Layout, StudyFileErrors,
    ::testing::Values(
        BadFile{"run", "",
                "line 1: this is not the file of a study's step it should be: its first line must "
                "be \"kestrin-study-run\" and the version 1"},
        BadFile{"fills", RUN,
                "line 1: this is not the file of a study's step it should be: its first line must "
                "be \"kestrin-study-fills\" and the version 1"},
        BadFile{"run", "kestrin-study-run\t1\nsample\tA\ntimes\tmaybe\n",
                "line 3: times must be \"yes\" or \"no\""},
        BadFile{"run", "kestrin-study-run\t1\nsample\tA\ntimes\tyes\n",
                "line 4: the file ends before its \"offset\" line"},
        BadFile{"run", "kestrin-study-run\t1\ntimes\tyes\n",
                "line 2: a \"sample\" line is due here"},
        BadFile{"run", RUN "fill\t1\n", "line 5: a \"feature\" line is due here, not \"fill\""},
        BadFile{"run", RUN "feature\t1,2\n", "line 5: 1 fields after \"feature\" where 9 are due"},
        BadFile{"run", RUN "feature\t5,4" FEATURE_AFTER_COUNTS, "line 5: 2 counts where 8 are due"},
        BadFile{"run", RUN "feature\t40000,0,0,0,0,0,0,0" FEATURE_AFTER_COUNTS,
                "line 5: the count \"40000\" is not a whole number in range"},
        BadFile{"run", RUN "feature\t0,0,0,0,0,0,0,0\tH2O\tzz\t\t\t1p+0\t\t\t\n",
                "line 5: the apex \"zz\" is not a finite number written in hexadecimal"},
        BadFile{"run", RUN "feature\t0,0,0,0,0,0,0,0\tH2O\t\t\t\tinf\t\t\t\n",
                "line 5: the area \"inf\" is not a finite number written in hexadecimal"},
        BadFile{"run", RUN "feature\t0,0,0,0,0,0,0,0\tH2O\t\t\t\t1p+0\t\t\t1:-1:;0:-1:\n",
                "line 5: the ions are not in increasing positions"},
        BadFile{"run", RUN "feature\t0,0,0,0,0,0,0,0\tH2O\t\t\t\t1p+0\t\t\t0:0:\n",
                "line 5: an ion of charge 0"},
        BadFile{"alignment", "kestrin-study-alignment\t1\nruns\t0\n", "line 2: a study of no run"},
        BadFile{"alignment", "kestrin-study-alignment\t1\nruns\t3\ncorrection\t\ncorrection\t\n",
                "line 5: the file ends before its \"correction\" line"},
        BadFile{"alignment",
                "kestrin-study-alignment\t1\nruns\t1\ncorrection\t1p+0\t1p+0\t1p+0\t2p+0\n",
                "line 3: a correction's times do not increase"},
        BadFile{"alignment", "kestrin-study-alignment\t1\nruns\t1\ncorrection\t1p+0\n",
                "line 3: a correction's times do not come in pairs"},
        BadFile{"alignment", ALIGNMENT "aligned\t2\t0,0,0,0,0,0,0,0\t\t\t\t\t0p+0\t\t\t\t,\n",
                "line 5: the feature is numbered 2 where 1 is due"},
        BadFile{"alignment", ALIGNMENT "aligned\t1\t0,0,0,0,0,0,0,0\t\t\t\t\t0p+0\t\t\t\t1\n",
                "line 5: 1 runs' entries where 2 are due"},
        BadFile{"alignment", ALIGNMENT "aligned\t1\t0,0,0,0,0,0,0,0\t\t\t\t\t1p+0\t\t\t\t,\n",
                "line 5: an aligned feature has an area, a score or an error"},
        BadFile{"fills",
                "kestrin-study-fills\t1\nfill\t2\t0,0,0,0,0,0,0,0\t\t\t\t\t0p+0\t\t\t\n"
                "fill\t2\t0,0,0,0,0,0,0,0\t\t\t\t\t0p+0\t\t\t\n",
                "line 3: the feature numbers do not increase from 1"}));

}  // namespace
}  // namespace kestrin
