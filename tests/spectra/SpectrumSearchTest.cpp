/*
 * Tests the search over spectra from its parts up to the whole: reading position lists, filtering
 * peaks, writing intensities, then SearchSpectra itself. The last runs on spectra held in memory
 * and a form whose answers can be worked out by hand, with its progress and CSV rows caught as
 * text. The failure cases go through the same helper and compare the whole error message.
 */
#include "cli/SpectrumSearch.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "cli/ConsoleHost.h"
#include "core/FormState.h"
#include "files/FileError.h"
#include "spectra/SpectrumPeakPrinter.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;

// An aggregate, so that a case can write a spectrum as {{"s1", 2}, {{150, 1}}}: its id and MS
// level, then its peaks as m/z and intensity.
struct Stored {
  SpectrumHeader Header;
  std::vector<SpectrumPeak> Peaks;
};

// Spectra held in memory; records whose peaks were read.
class VectorSpectra : public SpectrumSource {
 public:
  explicit VectorSpectra(std::vector<Stored> spectra) : m_spectra(std::move(spectra)) {}
  const std::string& Name() const override { return m_name; }
  std::size_t Count() const override { return m_spectra.size(); }
  // Positions count from 1. Position 0 would wrap round to the largest index, and at() throws for
  // it as for one past the end.
  SpectrumHeader Header(std::size_t position) override { return m_spectra.at(position - 1).Header; }
  std::vector<SpectrumPeak> Peaks(std::size_t position) override {
    // Noted before the lookup, so even a read that throws leaves its position here.
    PeaksRead.push_back(position);
    return m_spectra.at(position - 1).Peaks;
  }
  std::vector<std::size_t> PeaksRead;

 private:
  std::string m_name = "run.mzML";
  std::vector<Stored> m_spectra;
};

// --- position lists ---

struct PositionCase {
  const char* Text;
  std::vector<std::pair<std::size_t, std::size_t>> Ranges;  // empty: not a list
  // GoogleTest finds this by the argument's type and uses it to show the case when a test fails.
  friend void PrintTo(const PositionCase& c, std::ostream* out) { *out << '"' << c.Text << '"'; }
};

class PositionList : public ::testing::TestWithParam<PositionCase> {};

TEST_P(PositionList, ReadsPositionsAndRangesOrNothing) {
  const auto ranges = ParsePositionList(GetParam().Text);
  if (GetParam().Ranges.empty()) {
    EXPECT_FALSE(ranges.has_value());
    return;
  }
  ASSERT_TRUE(ranges.has_value());
  std::vector<std::pair<std::size_t, std::size_t>> read;
  // Turned into pairs to compare with the case, keeping the order of the text: "7-7,2" must give 7
  // before 2, not a sorted list.
  for (const PositionRange& range : *ranges) read.emplace_back(range.First, range.Last);
  EXPECT_EQ(read, GetParam().Ranges);
}

// Where std::size_t has 64 bits, 18446744073709551615 is its largest value, and the text one
// higher must be refused rather than wrap round to 0. Also refused are position 0, a range that
// runs backwards, an empty item between commas, and a sign or blank that a lenient number parser
// would let through.
INSTANTIATE_TEST_SUITE_P(
    Texts, PositionList,
    ::testing::Values(PositionCase{"1", {{1, 1}}}, PositionCase{"1,3-5", {{1, 1}, {3, 5}}},
                      PositionCase{"7-7,2", {{7, 7}, {2, 2}}},
                      PositionCase{"18446744073709551615",
                                   {{18446744073709551615u, 18446744073709551615u}}},
                      PositionCase{"", {}}, PositionCase{"0", {}}, PositionCase{"1,", {}},
                      PositionCase{",1", {}}, PositionCase{"1,,2", {}}, PositionCase{"5-3", {}},
                      PositionCase{"1-2-3", {}}, PositionCase{"3-", {}}, PositionCase{"-3", {}},
                      PositionCase{"+1", {}}, PositionCase{" 1", {}}, PositionCase{"1 ", {}},
                      PositionCase{"1.5", {}}, PositionCase{"a", {}},
                      PositionCase{"18446744073709551616", {}}));

// --- peak filters ---

struct KeepCase {
  // Also the name of the test, so it must be unique and hold letters and digits only.
  const char* What;
  std::optional<double> MinIntensity;
  std::optional<int> Top;
  std::vector<SpectrumPeak> Kept;
  friend void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.What; }
};

class KeptPeaksOf : public ::testing::TestWithParam<KeepCase> {};

// Out of m/z order, with 300 and 500 of intensity 20 tied, and two peaks at
// m/z 400.
const std::vector<SpectrumPeak> Unsorted = {
    {500, 20}, {100, 5}, {400, 7}, {300, 20}, {200, 50}, {400, 9},
};

TEST_P(KeptPeaksOf, FilterThenSortByMz) {
  SpectrumSelection selection;
  selection.MinIntensity = GetParam().MinIntensity;
  selection.Top = GetParam().Top;
  EXPECT_EQ(KeptPeaks(Unsorted, selection), GetParam().Kept);
}

// At a minimum of 9 the peak (400, 9) stays and (400, 7) goes. With Top at 2, the 50 takes one
// place and the peaks at 300 and 500 tie at 20 for the other, which goes to 300. Whatever the
// filter chose by, the result is in m/z order, and both peaks at 400 are kept when nothing removes
// them.
INSTANTIATE_TEST_SUITE_P(
    Filters, KeptPeaksOf,
    ::testing::Values(
        KeepCase{"All", {}, {}, {{100, 5}, {200, 50}, {300, 20}, {400, 7}, {400, 9}, {500, 20}}},
        KeepCase{"MinIntensityIsInclusive", 9, {}, {{200, 50}, {300, 20}, {400, 9}, {500, 20}}},
        KeepCase{"TopKeepsTheMostIntense", {}, 3, {{200, 50}, {300, 20}, {500, 20}}},
        KeepCase{"TieGoesToTheLowerMz", {}, 2, {{200, 50}, {300, 20}}},
        KeepCase{"TopAfterMinIntensity", 8, 3, {{200, 50}, {300, 20}, {500, 20}}},
        KeepCase{"TopBeyondTheCount",
                 {},
                 99,
                 {{100, 5}, {200, 50}, {300, 20}, {400, 7}, {400, 9}, {500, 20}}},
        KeepCase{"NoneLeft", 51, 2, {}}),
    [](const auto& info) { return std::string(info.param.What); });

// 100000 comes out as 1e+05 because that is one character shorter. 700.1f widened to double is no
// longer the double nearest 700.1, so it needs all its digits to read back.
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
  // With B held to 99, a whole number has only one split into hundreds and ones: 250 is 2 A and 50
  // B, never 1 A and 150 B. That gives each matched peak a single row to expect.
  FormState form;
  form.Charge = " 1";
  form.Rows[0] = {"A", " 100", " 20", " 0"};
  form.Rows[1] = {"B", " 1", " 99", " 0"};
  return form;
}

// Wide enough for a peak to reach the nearest whole number and no other: 250.25 finds 250, while
// 251 is 0.75 away.
const Tolerance HalfDa{.Da = 0.5};

// Rows begins with the CSV's heading line; Progress is what the host wrote to its error stream.
struct SearchRun {
  std::vector<std::string> Rows;
  std::string Progress;
};

// Errors from SearchSpectra pass straight through to the caller, which SearchSpectraError relies
// on.
SearchRun Search(VectorSpectra& spectra, const SpectrumSelection& selection) {
  const FormState form = TwoGroupForm();
  CsvResults csv = SpectrumCsv(form);
  std::ostringstream out;
  std::ostringstream err;
  ConsoleHost progress(out, err, false, false);
  SearchSpectra(form, spectra, selection, HalfDa, {}, csv, progress);
  return {csv.Rows(), err.str()};
}

TEST(SearchSpectra, ReadsThePeaksOfTheChosenSpectraOnlyInFileOrder) {
  VectorSpectra spectra({{{"s1", 2}, {{150, 1}}},
                         {{"s2", 1}, {{250.25, 3}}},
                         {{"s3", 1}, {{320, 4}}},
                         {{"s4", 1}, {{430, 5}}}});
  SpectrumSelection selection;
  // Out of order, overlapping at 2 and running past the last spectrum, 4. They cover positions 1,
  // 2 and 4; s1 then drops out because it is of MS level 2, leaving 2 and 4, each read once and in
  // file order.
  selection.Scans = std::vector<PositionRange>{{4, 9}, {1, 2}, {2, 2}};
  const SearchRun run = Search(spectra, selection);
  EXPECT_THAT(spectra.PeaksRead, ElementsAre(2, 4));
  // The progress gives the position in the file out of all its spectra, not a count of those
  // chosen.
  EXPECT_EQ(run.Progress, "spectrum 2 of 4\nspectrum 4 of 4\n");
  // The error is found minus target, 250 - 250.25 = -0.25, and the ppm are taken relative to the
  // target: -0.25 / 250.25 * 1,000,000 = -999.001.
  EXPECT_THAT(run.Rows, ElementsAre("spectrum,target_mz,intensity,mz,error_da,error_ppm,A,B,status",
                                    "s2,250.25,3,250,-0.250000,-999.001,2,50,complete",
                                    "s4,430,5,430,0.000000,0.000,4,30,complete"));
}

struct SearchErrorCase {
  const char* What;
  std::vector<Stored> Spectra;
  int MsLevel;
  std::optional<std::vector<PositionRange>> Scans;
  std::optional<double> MinIntensity;
  const char* Message;
  friend void PrintTo(const SearchErrorCase& c, std::ostream* out) { *out << c.What; }
};

class SearchSpectraError : public ::testing::TestWithParam<SearchErrorCase> {};

TEST_P(SearchSpectraError, NamesTheSourceAndTheCause) {
  VectorSpectra spectra(GetParam().Spectra);
  SpectrumSelection selection;
  selection.MsLevel = GetParam().MsLevel;
  selection.Scans = GetParam().Scans;
  selection.MinIntensity = GetParam().MinIntensity;
  try {
    Search(spectra, selection);
    FAIL() << "no error";
  } catch (const FileError& error) {
    // The text begins with "run.mzML", the name VectorSpectra gives, so this also checks that the
    // error names the source. An exception of another type is not caught here and fails the test.
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

// NaN compares false with every number, so neither a minimum intensity nor a sort can be relied on
// to put it in its place.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();

// Each way of ending up with nothing has its own message. In NoSpectrumAtTheScans, position 1 is
// of level 2 and 3 to 8 lie past the end, while b, of the right level, is at 2, which is not
// listed. In NaNIntensity the first spectrum is sound, yet the search still fails, and names b.
INSTANTIATE_TEST_SUITE_P(
    Cases, SearchSpectraError,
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
