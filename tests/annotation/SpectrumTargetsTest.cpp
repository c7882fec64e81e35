/*
 * Runs spectra held in memory through SpectrumTargets, the annotation and the CSV writer, and
 * compares the rows, progress counts and errors that come out. Search joins these parts for the
 * selection and error tests, on a form whose ratios can be checked by eye. The retention time test
 * pulls batches from the source directly instead, because it looks at the targets themselves.
 */
#include "annotation/SpectrumTargets.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "annotation/Annotation.h"
#include "annotation/CsvResults.h"
#include "core/FormState.h"
#include "files/FileError.h"
#include "support/MemorySpectra.h"
#include "support/RecordingHost.h"
#include "support/ResultFixtures.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using testing::MemorySpectra;
using testing::StoredSpectrum;

// The text is that of the double: 700.1f widened keeps the float's rounding, so its digits run on
// to 700.0999755859375. An exponent is used where it is shorter, as 1e+05 is against 100000, while
// 1500 stays plain.
TEST(IntensityText, IsTheShortestTextThatReadsBack) {
  EXPECT_EQ(IntensityText(1500), "1500");
  EXPECT_EQ(IntensityText(250.75), "250.75");
  EXPECT_EQ(IntensityText(0.1), "0.1");
  EXPECT_EQ(IntensityText(100000), "1e+05");
  EXPECT_EQ(IntensityText(static_cast<double>(700.1f)), "700.0999755859375");
  EXPECT_EQ(IntensityText(0), "0");
}

// --- the search over spectra ---

// Rows A (100) and B (1): every ratio is 100a + b.
FormState TwoGroupForm() {
  FormState form;
  form.Charge = " 1";
  form.Rows[0] = {"A", " 100", " 20", " 0"};
  // A maximum of 99 keeps B below one A, so a whole ratio splits in one way: 250 is 2 A and 50 B,
  // never 1 A and 150 B.
  form.Rows[1] = {"B", " 1", " 99", " 0"};
  return form;
}

const Tolerance HalfDa{.Da = 0.5};

struct SearchRun {
  std::string Csv;
  std::vector<ProgressCount> Progress;
};

// The spectra come by reference so that the caller can look at PeaksRead afterwards. A FileError
// is not caught here; the error cases rely on it passing through.
SearchRun Search(MemorySpectra& spectra, const SpectrumSelection& selection) {
  const FormState form = TwoGroupForm();
  SpectrumTargets source(spectra, selection);
  std::ostringstream out;
  CsvResults csv("-", out, testing::GroupNames(form),
                 LayoutOf(source, IonColumns::None, IsotopeColumns::None));
  testing::RecordingHost progress;
  const AnnotationOutcome outcome =
      Annotate(testing::RequestOf(form, HalfDa), source, {&csv}, progress);
  // EXPECT and not ASSERT, whose bare return does not compile in a function that returns a value.
  EXPECT_EQ(outcome, AnnotationOutcome::Complete);
  // Must come before out is read below, so that the text compared is that of a finished list.
  csv.Commit();
  EXPECT_EQ(progress.Status, "");
  return {out.str(), progress.Counts};
}

TEST(SpectrumTargets, ReadsThePeaksOfTheChosenSpectraOnlyInFileOrder) {
  MemorySpectra spectra({{{"s1", 2}, {{150, 1}}},
                         {{"s2", 1}, {{250.25, 3}}},
                         {{"s3", 1}, {{320, 4}}},
                         {{"s4", 1}, {{430, 5}}}});
  SpectrumSelection selection;
  selection.Scans = std::vector<PositionRange>{{4, 9}, {1, 2}, {2, 2}};
  const SearchRun run = Search(spectra, selection);
  // The ranges cover positions 1, 2 and 4. The first spectrum is of MS level 2 and is passed over
  // without its peaks being read, as is the third, which no range covers.
  EXPECT_THAT(spectra.PeaksRead, ElementsAre(2, 4));
  // Progress counts positions in the file, not chosen spectra: 2 of 4, then 4 of 4, though only
  // two spectra are searched.
  EXPECT_THAT(run.Progress, ElementsAre(ProgressCount{ProgressUnit::Spectra, 2, 4},
                                        ProgressCount{ProgressUnit::Spectra, 4, 4}));
  // The ppm error is relative to the calculated ratio: 0.25 / 250 is 1000.000 ppm, where dividing
  // by the target 250.25 would give about 999.001.
  EXPECT_EQ(run.Csv,
            "spectrum,target_mz,intensity,mz,error_da,error_ppm,A,B,status\r\n"
            "s2,250.25,3,250,0.250000,1000.000,2,50,complete\r\n"
            "s4,430,5,430,0.000000,0.000,4,30,complete\r\n");
}

TEST(SpectrumTargets, EachTargetHasTheRetentionTimeOfItsSpectrum) {
  MemorySpectra spectra({{{"s1", 1, 61.5}, {{200, 2}, {100, 1}}}, {{"s2", 1}, {{300, 3}}}});
  SpectrumTargets source(spectra, {});
  testing::RecordingHost progress;
  TargetBatch batch;
  // Each batch holds the targets of one spectrum. ASSERT guards the indexing below, which needs
  // the batch filled.
  ASSERT_TRUE(source.NextBatch(batch, progress));
  ASSERT_EQ(batch.Targets.size(), 2u);
  EXPECT_EQ(batch.Targets[0].RetentionTime, 61.5);
  EXPECT_EQ(batch.Targets[1].RetentionTime, 61.5);
  ASSERT_TRUE(source.NextBatch(batch, progress));
  ASSERT_EQ(batch.Targets.size(), 1u);
  // The same batch object is filled again, so this also shows that the 61.5 of s1 does not carry
  // over to a spectrum without a time.
  EXPECT_EQ(batch.Targets[0].RetentionTime, std::nullopt);
}

struct SearchErrorCase {
  const char* What;
  std::vector<StoredSpectrum> Spectra;
  int MsLevel;
  std::optional<std::vector<PositionRange>> Scans;
  std::optional<double> MinIntensity;
  const char* Message;
  friend void PrintTo(const SearchErrorCase& c, std::ostream* out) { *out << c.What; }
};

class SpectrumTargetsError : public ::testing::TestWithParam<SearchErrorCase> {};

TEST_P(SpectrumTargetsError, NamesTheSourceAndTheCause) {
  MemorySpectra spectra(GetParam().Spectra);
  SpectrumSelection selection;
  selection.MsLevel = GetParam().MsLevel;
  selection.Scans = GetParam().Scans;
  selection.MinIntensity = GetParam().MinIntensity;
  try {
    Search(spectra, selection);
    // Reached when Search returns normally, so a run that quietly writes an empty table fails the
    // case.
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// The message tells which condition left nothing to search. At the scans case, position 1 has the
// wrong level, 3-8 lies past the end, and the level 1 spectrum at position 2 is not chosen. In the
// NaN case spectrum a is sound, so the message must name b, the one that holds the bad peak.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumTargetsError,
    ::testing::Values(
        SearchErrorCase{
            "NoSpectrum", {}, 1, {}, {}, "run.mzML: it holds no spectrum of MS level 1"},
        SearchErrorCase{"NoSpectrumOfTheLevel",
                        {{{"a", 1}, {{100, 1}}}},
                        2,
                        {},
                        {},
                        "run.mzML: it holds no spectrum of MS level 2"},
        SearchErrorCase{"NoSpectrumAtTheScans",
                        {{{"a", 2}, {{100, 1}}}, {{"b", 1}, {{100, 1}}}},
                        1,
                        std::vector<PositionRange>{{1, 1}, {3, 8}},
                        {},
                        "run.mzML: it holds no spectrum of MS level 1 at the positions --scans "
                        "gives"},
        SearchErrorCase{"EmptySpectra",
                        {{{"a", 1}, {}}, {{"b", 1}, {}}},
                        1,
                        {},
                        {},
                        "run.mzML: the spectra of MS level 1 hold no peak"},
        SearchErrorCase{"NoPeakIntenseEnough",
                        {{{"a", 1}, {{100, 1}}}, {{"b", 1}, {{200, 2.5}}}},
                        1,
                        {},
                        2.75,
                        "run.mzML: no peak of the spectra of MS level 1 has an intensity of at "
                        "least 2.75"},
        SearchErrorCase{"NaNIntensity",
                        {{{"a", 1}, {{100, 1}}}, {{"b", 1}, {{200, NaN}}}},
                        1,
                        {},
                        {},
                        "run.mzML: spectrum b: a peak's m/z or intensity is not a finite number"},
        SearchErrorCase{"InfiniteMz",
                        {{{"a", 1}, {{-Infinity, 1}}}},
                        1,
                        {},
                        {},
                        "run.mzML: spectrum a: a peak's m/z or intensity is not a finite "
                        "number"}),
    [](const auto& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace kestrin
