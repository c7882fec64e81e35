#include "spectra/ProteoWizardSpectra.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/FileError.h"
#include "support/SpectrumPeakPrinter.h"

namespace kestrin {
namespace {

// The files the converters make when the tests run, and those written by
// hand for what no converter writes.
constexpr const char* Converted = KESTRIN_SPECTRA_FILES;
constexpr const char* HandWritten = KESTRIN_SPECTRA_DATA;

std::string SpectraFile(const std::string& name, const char* folder = Converted) {
  return std::string(folder) + "/" + name;
}

struct ExpectedSpectrum {
  SpectrumHeader Header;
  std::vector<Peak> Peaks;
};

struct FileCase {
  const char* File;
  std::vector<ExpectedSpectrum> Spectra;
  const char* Folder = Converted;
  friend void PrintTo(const FileCase& c, std::ostream* out) { *out << c.File; }
};

class SpectrumFileReads : public ::testing::TestWithParam<FileCase> {};

TEST_P(SpectrumFileReads, EverySpectrumWithItsIdLevelRetentionTimeAndExactPeaks) {
  const auto spectra = OpenProteoWizardSpectra(SpectraFile(GetParam().File, GetParam().Folder));
  ASSERT_EQ(spectra->Count(), GetParam().Spectra.size());
  for (std::size_t i = 0; i < GetParam().Spectra.size(); ++i) {
    const ExpectedSpectrum& expected = GetParam().Spectra[i];
    EXPECT_EQ(spectra->Header(i + 1), expected.Header) << "spectrum " << i + 1;
    EXPECT_EQ(spectra->Peaks(i + 1), expected.Peaks) << "spectrum " << i + 1;
  }
}

// levels.txt as txt2mzml stores it, 64-bit, with no times.
const std::vector<ExpectedSpectrum> Levels = {
    {{"scan=1", 1}, {{201.25, 1500}, {305.5, 250.75}, {404.125, 80}}},
    {{"scan=2", 2}, {{150.75, 40}, {250.5, 60}}},
    {{"scan=3", 1}, {{512.5, 3000}, {199.875, 1000}, {640.25, 5}, {512.0625, 3000}}},
    {{"scan=4", 1}, {{333.3, 700.1}}},
};

// All in 32 bits: every value but 333.3 and 700.1 is a float already.
const std::vector<ExpectedSpectrum> Levels32 = {
    Levels[0],
    Levels[1],
    Levels[2],
    {{"scan=4", 1}, {{static_cast<double>(333.3f), static_cast<double>(700.1f)}}},
};

// msconvert's default: 64-bit m/z, 32-bit intensities.
const std::vector<ExpectedSpectrum> LevelsFloatIntensities = {
    Levels[0],
    Levels[1],
    Levels[2],
    {{"scan=4", 1}, {{333.3, static_cast<double>(700.1f)}}},
};

// profile.txt's twelve points.
const std::vector<Peak> ProfilePoints = {
    {1000.00, 0}, {1000.01, 10}, {1000.02, 60}, {1000.03, 100}, {1000.04, 55}, {1000.05, 8},
    {1000.06, 0}, {1000.07, 0},  {1000.08, 12}, {1000.09, 40},  {1000.10, 25}, {1000.11, 0},
};

// Declared profile data, centroided by local maxima: the tops of the two
// peaks. msconvert's mzXML gives the spectrum a time of 0 ("PT0S"), which
// its mzML keeps.
const std::vector<ExpectedSpectrum> ProfilePicked = {
    {{"scan=1", 1, 0.0}, {{1000.03, 100}, {1000.09, 40}}},
};

// Profile spectra of seven points, of none and of one, and a centroided
// one: ProteoWizard's picker crashes on no points and reads past a lone one.
const std::vector<ExpectedSpectrum> ShortProfiles = {
    {{"scan=1", 1}, {{600.5, 90}, {601.25, 20}}},
    {{"scan=2", 1}, {}},
    {{"scan=3", 2}, {{250.5, 700}, {410.125, 35.5}}},
    {{"scan=4", 1}, {{820.5, 15}}},
};

// Terms newer than ProteoWizard's vocabulary on the software, the
// instrument, the processing and a unit; a charge array of 32-bit and one of
// 64-bit integers, and an array of a newer kind, all left out; scan start
// times in minutes by unit name alone, in seconds, in an unknown unit and in
// none.
const std::vector<ExpectedSpectrum> NewerTerms = {
    {{"scan=1", 1, 90.0}, {{300.5, 10}, {400.25, 20}}},
    {{"scan=2", 1, 30.0}, {{500.125, 1}, {600.5, 2}, {700.75, 3}}},
    {{"scan=3", 1}, {{800.5, 5}}},
    {{"scan=4", 1}, {{900.25, 6}}},
};

// repeats.txt in 32 bits, as msconvert's peakPicking gives it: the tops of
// its peaks, 1000.01 and the two points of 1000.05, and the zero points its
// picker pads a signal with, at m/z it works out from the points beside
// them, which repeating m/z put out of order.
const std::vector<ExpectedSpectrum> RepeatsPicked = {
    {{"scan=1", 1, 0.0},
     {{static_cast<double>(1000.01f), 100},
      {static_cast<double>(1000.04f), 0},
      {1000.0800170898438, 0},
      {static_cast<double>(1000.05f), 30},
      {static_cast<double>(1000.05f), 30},
      {1000.0199584960938, 0}}},
};

// mzXML retention times as durations in minutes, in minutes and seconds,
// in hours and in seconds, and one that is no duration.
const std::vector<ExpectedSpectrum> Durations = {
    {{"scan=1", 1, 135.0}, {{300.5, 10}}},    {{"scan=2", 1, 90.5}, {{400.25, 20}}},
    {{"scan=3", 1, 1800.0}, {{500.125, 30}}}, {{"scan=4", 1, 45.0}, {{600.5, 40}}},
    {{"scan=5", 1}, {{700.75, 50}}},
};

INSTANTIATE_TEST_SUITE_P(
    Formats, SpectrumFileReads,
    ::testing::Values(FileCase{"levels.mzML", Levels}, FileCase{"levels-32.mzML", Levels32},
                      FileCase{"levels-zlib.mzML", LevelsFloatIntensities},
                      FileCase{"levels-noindex.mzML", LevelsFloatIntensities},
                      FileCase{"levels-gzip.mzML.gz", LevelsFloatIntensities},
                      // Times given in minutes, 1.5 and 2.25.
                      FileCase{"centroid.mzXML",
                               {{{"scan=1", 1, 90.0}, {{1201.5, 20.5}, {1305.25, 900}}},
                                {{"scan=2", 1, 135.0}, {{1777.75, 12}}}}},
                      // A time in seconds, then none.
                      FileCase{"fragments.mgf",
                               {{{"index=0", 2, 300.5}, {{401.25, 120}, {605.5, 80.5}}},
                                {{"index=1", 2}, {{704.125, 55}}}}},
                      FileCase{"profile.mzXML", ProfilePicked},
                      FileCase{"profile.mzML", ProfilePicked},
                      FileCase{"repeats.mzML", RepeatsPicked},
                      FileCase{"newer-terms.mzML", NewerTerms, HandWritten},
                      FileCase{"newer-terms.mzML.gz", NewerTerms, HandWritten},
                      FileCase{"durations.mzXML", Durations, HandWritten},
                      FileCase{"profile-undeclared.mzML", {{{"scan=1", 1}, ProfilePoints}}},
                      FileCase{"empty-profile.mzXML", ShortProfiles, HandWritten}),
    [](const auto& info) {
      std::string name = info.param.File;
      std::erase_if(name, [](char c) { return c == '.' || c == '-'; });
      return name;
    });

// What the window draws: a profile spectrum's points as stored, before
// picking; any other spectrum's peaks.
TEST(SpectrumFileSignal, IsTheStoredPointsWithWhetherTheyAreProfileData) {
  const auto profile = OpenProteoWizardSpectra(SpectraFile("profile.mzML"));
  const SpectrumSignal points = profile->Signal(1);
  EXPECT_TRUE(points.Profile);
  EXPECT_EQ(points.Points, ProfilePoints);
  const auto centroids = OpenProteoWizardSpectra(SpectraFile("centroid.mzXML"));
  const SpectrumSignal peaks = centroids->Signal(1);
  EXPECT_FALSE(peaks.Profile);
  EXPECT_EQ(peaks.Points, (std::vector<Peak>{{1201.5, 20.5}, {1305.25, 900}}));
}

struct FileErrorCase {
  const char* What;
  const char* File;
  std::size_t Spectrum;  // the spectrum whose peaks fail, 0 when opening fails
  const char* Reason;    // after "<path>: "
  const char* Folder = Converted;
  friend void PrintTo(const FileErrorCase& c, std::ostream* out) { *out << c.What; }
};

class SpectrumFileError : public ::testing::TestWithParam<FileErrorCase> {};

TEST_P(SpectrumFileError, NamesTheFileAndTheCause) {
  const std::string path = SpectraFile(GetParam().File, GetParam().Folder);
  try {
    const auto spectra = OpenProteoWizardSpectra(path);
    ASSERT_NE(GetParam().Spectrum, 0u) << "opened";
    EXPECT_EQ(spectra->Header(GetParam().Spectrum).NativeId,
              "scan=" + std::to_string(GetParam().Spectrum));
    spectra->Peaks(GetParam().Spectrum);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Path(), path);
    EXPECT_EQ(error.Reason(), GetParam().Reason);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, SpectrumFileError,
    ::testing::Values(
        FileErrorCase{"Missing", "absent.mzML", 0, "cannot open it: No such file or directory"},
        FileErrorCase{"Folder", "", 0, "cannot open it: it is a folder"},
        FileErrorCase{"NotSpectra", "levels.txt", 0,
                      "ProteoWizard does not recognise its format as a spectra file (mzML, "
                      "mzXML, MGF)"},
        FileErrorCase{"Truncated", "truncated.mzML", 0,
                      "the mzML file is damaged or ends too early ([SAXParser::parse()] Empty tag "
                      "at offset 3246.)"},
        FileErrorCase{"DamagedBase64", "damaged-base64.mzML", 1,
                      "spectrum scan=1: its peaks cannot be decoded, the base64 or compressed "
                      "data is damaged ([BinaryDataEncoder::copyBuffer()] Bad byteCount.)"},
        FileErrorCase{"DamagedZlib", "damaged-zlib.mzML", 1,
                      "spectrum scan=1: its peaks cannot be decoded, the base64 or compressed "
                      "data is damaged (zlib error: iostream error)"},
        // bad-values.mzXML: one damaged spectrum after another.
        FileErrorCase{"ProfileMzFallBack", "bad-values.mzXML", 1,
                      "spectrum scan=1: it is declared profile data, but its m/z values fall "
                      "back from one point to the next",
                      HandWritten},
        // unreadable-arrays.mzML: an m/z array of integers, an intensity
        // array of a compression newer than the library, and one whose kind
        // a referenceableParamGroup gives, left to the library.
        FileErrorCase{"IntegerMzArray", "unreadable-arrays.mzML", 1,
                      "spectrum scan=1: its m/z array is stored as 32-bit integers "
                      "(MS:1000519), which this version of ProteoWizard cannot decode",
                      HandWritten},
        FileErrorCase{"NewerCompression", "unreadable-arrays.mzML", 2,
                      "spectrum scan=2: its intensity array is described by the term "
                      "MS:1003090, which this version of ProteoWizard does not know",
                      HandWritten},
        FileErrorCase{"NewerTermInAGroupsArray", "unreadable-arrays.mzML", 4,
                      "spectrum scan=4: it uses a vocabulary term that this version of "
                      "ProteoWizard does not know (Invalid cvParam accession \"1003090\")",
                      HandWritten},
        FileErrorCase{"NanMz", "bad-values.mzXML", 3,
                      "spectrum scan=3: its m/z array holds a value that is not a finite number",
                      HandWritten},
        FileErrorCase{"InfiniteIntensity", "bad-values.mzXML", 4,
                      "spectrum scan=4: its intensity array holds a value that is not a finite "
                      "number",
                      HandWritten},
        FileErrorCase{"NegativeInfiniteMz", "bad-values.mzXML", 5,
                      "spectrum scan=5: its m/z array holds a value that is not a finite number",
                      HandWritten},
        // A NUL byte in a tag, which ProteoWizard's parser would overrun its
        // list of attributes on, as it is and gzip'd.
        FileErrorCase{"NulByte", "nul-byte.mzXML", 0,
                      "the mzXML file is damaged: it holds a NUL byte, which XML never holds",
                      HandWritten},
        FileErrorCase{"NulByteGzip", "nul-byte.mzXML.gz", 0,
                      "the mzXML file is damaged: it holds a NUL byte, which XML never holds",
                      HandWritten}),
    [](const auto& info) { return std::string(info.param.What); });

TEST(SpectrumFile, OnlyTheDamagedSpectrumFails) {
  const auto spectra = OpenProteoWizardSpectra(SpectraFile("damaged-base64.mzML"));
  EXPECT_EQ(spectra->Peaks(2), Levels[1].Peaks);
  EXPECT_THROW(spectra->Peaks(1), FileError);
  const auto arrays = OpenProteoWizardSpectra(SpectraFile("unreadable-arrays.mzML", HandWritten));
  EXPECT_EQ(arrays->Peaks(3), (std::vector<Peak>{{600.5, 8}}));
  EXPECT_THROW(arrays->Peaks(2), FileError);
  EXPECT_EQ(arrays->Header(2), (SpectrumHeader{"scan=2", 1, 60.0}));
}

// A profile spectrum whose m/z repeat is picked as msconvert's peakPicking
// picks it: (700, 0), (700.5, 10), (700.5, 0) gives the top and a zero
// point the picker pads the signal with.
TEST(SpectrumFile, RepeatedProfileMzArePickedAsMsconvertPicksThem) {
  const auto spectra = OpenProteoWizardSpectra(SpectraFile("bad-values.mzXML", HandWritten));
  EXPECT_EQ(spectra->Peaks(2), (std::vector<Peak>{{700.5, 0}, {700.5, 10}}));
}

// Times of no unit the reader knows are left out, and said once for the
// file, whichever spectra show them and however often they are read.
TEST(SpectrumFileWarnings, SayOnceThatTimesOfNoKnownUnitAreLeftOut) {
  const auto spectra = OpenProteoWizardSpectra(SpectraFile("newer-terms.mzML", HandWritten));
  EXPECT_TRUE(spectra->Warnings().empty());
  for (std::size_t position = 1; position <= spectra->Count(); ++position) {
    spectra->Header(position);
    spectra->Header(position);
  }
  EXPECT_EQ(spectra->Warnings(),
            (std::vector<std::string>{"the scan start time of spectrum scan=3 has no time unit "
                                      "that Kestrin reads, so it and every spectrum like it have "
                                      "no retention time"}));
  const auto durations = OpenProteoWizardSpectra(SpectraFile("durations.mzXML", HandWritten));
  for (std::size_t position = 1; position <= durations->Count(); ++position) {
    durations->Header(position);
  }
  EXPECT_EQ(durations->Warnings(),
            (std::vector<std::string>{"the scan start time of spectrum scan=5, \"later\", does not "
                                      "read as a time, so it and every spectrum like it have no "
                                      "retention time"}));
  const auto timed = OpenProteoWizardSpectra(SpectraFile("centroid.mzXML"));
  timed->Header(1);
  EXPECT_TRUE(timed->Warnings().empty());
}

}  // namespace
}  // namespace kestrin
