#include "spectra/MzmlTermEditor.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>

#include "spectra/FileWindowBuffer.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

// The terms the tests' library knows; any other is newer than it.
bool Known(std::string_view accession) {
  static const std::set<std::string_view> known = {"MS:1000016", "MS:1000514", "MS:1000516",
                                                   "MS:1000519", "MS:1000523", "UO:0000031"};
  return known.count(accession) != 0;
}

std::string Blanks(std::string_view text) { return std::string(text.size(), ' '); }

constexpr std::string_view Software =
    R"(<cvParam cvRef="MS" accession="MS:1003145" name="ThermoRawFileParser" value=""/>)";
constexpr std::string_view NewerAccession = R"(accession="MS:1003145")";
constexpr std::string_view Time =
    R"(<cvParam cvRef="MS" accession="MS:1000016" name="scan start time" value="1.5" unitCvRef="UO" unitName="minute"/>)";
constexpr std::string_view NewerUnit =
    R"(<userParam name="charge states" value="1-8" unitAccession="UO:9999999"/>)";
constexpr std::string_view NewerUnitAttribute = R"(unitAccession="UO:9999999")";
constexpr std::string_view ChargeArray =
    R"(<binaryDataArray encodedLength="4"><cvParam accession="MS:1000519"/><cvParam accession="MS:1000516"/><binary>AQID</binary></binaryDataArray>)";
constexpr std::string_view MzArray =
    R"(<binaryDataArray encodedLength="4"><cvParam accession="MS:1000523"/><cvParam accession="MS:1000514"/><binary>AAAA</binary></binaryDataArray>)";
constexpr std::string_view IntegerMzArray =
    R"(<binaryDataArray encodedLength="4"><cvParam accession="MS:1000519"/><cvParam accession="MS:1000514"/><binary>AQID</binary></binaryDataArray>)";
constexpr std::string_view GroupArray =
    R"(<binaryDataArray encodedLength="4"><referenceableParamGroupRef ref="g"/><cvParam accession="MS:1003090"/><binary>AAAA</binary></binaryDataArray>)";

const std::string FirstSpectrum = R"(<spectrum index="0" id="scan=1">)";
const std::string SecondSpectrum = R"(<spectrum index="1" id="scan=2">)";

// A fragment of mzML with one case of each edit, and what the editor makes
// of it, written out.
const std::string Input = "<software>" + std::string(Software) + "</software>\n" +
                          std::string(NewerUnit) + "\n" + FirstSpectrum + "\n" + std::string(Time) +
                          "\n" + std::string(ChargeArray) + "\n" + std::string(MzArray) + "\n" +
                          std::string(GroupArray) + "\n</spectrum>\n" + SecondSpectrum + "\n" +
                          std::string(IntegerMzArray) + "\n</spectrum>\n";

std::string Edited() {
  std::string software(Software);
  software.replace(software.find(NewerAccession), NewerAccession.size(), Blanks(NewerAccession));
  std::string unit(NewerUnit);
  unit.replace(unit.find(NewerUnitAttribute), NewerUnitAttribute.size(),
               Blanks(NewerUnitAttribute));
  // The accession, the value and the unit's accession, then blanks to the
  // tag's end.
  std::string time = R"(<cvParam accession="MS:1000016" value="1.5" unitAccession="UO:0000031")";
  time += std::string(Time.size() - time.size() - 2, ' ') + "/>";
  return "<software>" + software + "</software>\n" + unit + "\n" + FirstSpectrum + "\n" + time +
         "\n" + Blanks(ChargeArray) + "\n" + std::string(MzArray) + "\n" + std::string(GroupArray) +
         "\n</spectrum>\n" + SecondSpectrum + "\n" + Blanks(IntegerMzArray) + "\n</spectrum>\n";
}

// Windows as large as the file, and smaller than it though as large as its
// longest tag, so that tags and arrays are cut at many places.
class MzmlTermEditorWindows : public ::testing::TestWithParam<std::size_t> {};

TEST_P(MzmlTermEditorWindows, BlanksNewerTermsAndOtherArraysAndNamesUnitsWithoutMovingAByte) {
  const testing::TempDir folder;
  const std::string path = folder.File("fragment.mzML");
  testing::WriteBytes(path, Input);
  MzmlTermEditor editor(Known, "the library");
  FileWindowStream stream(path, GetParam(), &editor);
  const std::string read{std::istreambuf_iterator<char>(stream), {}};
  EXPECT_EQ(read, Edited());
  const auto first = static_cast<std::int64_t>(Input.find(FirstSpectrum));
  const auto second = static_cast<std::int64_t>(Input.find(SecondSpectrum));
  EXPECT_EQ(editor.Problem(first), std::nullopt);
  // At the spectrum's tag or at the line's end before it.
  EXPECT_EQ(editor.Problem(second - 1), editor.Problem(second));
  EXPECT_EQ(editor.Problem(second),
            "its m/z array is stored as 32-bit integers (MS:1000519), which the library cannot "
            "decode");
}

INSTANTIATE_TEST_SUITE_P(Sizes, MzmlTermEditorWindows,
                         ::testing::Values(std::size_t{1} << 20, 200, 160, 128));

// A seek back to a spectrum is edited again as it was the first time.
TEST(MzmlTermEditor, EditsASpectrumReadAgainAlike) {
  const testing::TempDir folder;
  const std::string path = folder.File("fragment.mzML");
  testing::WriteBytes(path, Input);
  MzmlTermEditor editor(Known, "the library");
  FileWindowStream stream(path, 128, &editor);
  const std::string whole{std::istreambuf_iterator<char>(stream), {}};
  stream.clear();
  const std::size_t first = Input.find(FirstSpectrum);
  stream.seekg(static_cast<std::streamoff>(first));
  const std::string again{std::istreambuf_iterator<char>(stream), {}};
  EXPECT_EQ(again, Edited().substr(first));
}

}  // namespace
}  // namespace kestrin
