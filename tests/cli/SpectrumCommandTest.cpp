// kestrin-report --spectrum end to end, on files made by ProteoWizard.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli/ReportCommand.h"
#include "cli/ReportCommandFixture.h"

namespace kestrin {
namespace {

using testing::Ran;
using testing::ReadBytes;

// Rows A (100) and B (1): every ratio up to 2099 is 100a + b in one way.
const char* const TwoGroupForm = "spectra\r\n 1 , 0 , 0 \r\nA, 100 , 20 , 0 \r\nB, 1 , 99 , 0 \r\n";

class SpectrumCommand : public testing::ReportCommandFixture {
 protected:
  void SetUp() override { Write("form.dat", TwoGroupForm); }
  // Copies a spectra file made for the tests into the current folder.
  void Copy(const std::string& name) {
    std::filesystem::copy_file(std::string(KESTRIN_SPECTRA_FILES) + "/" + name, File(name));
  }
};

TEST_F(SpectrumCommand, WritesEachKeptPeaksCombinationsSpectrumBySpectrum) {
  Copy("levels.mzML");
  const Ran ran = Run({"--spectrum", "levels.mzML", "--da", "0.5", "--csv", "out.csv", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Out, "");
  // The MS1 spectra 1, 3 and 4; each spectrum's peaks in increasing m/z.
  EXPECT_EQ(ran.Err, "spectrum 1 of 4\nspectrum 3 of 4\nspectrum 4 of 4\n");
  EXPECT_EQ(ReadBytes(File("out.csv")),
            "spectrum,target_mz,intensity,mz,error_da,error_ppm,A,B,status\r\n"
            "scan=1,201.25,1500,201,0.250000,1243.781,2,1,complete\r\n"
            "scan=1,305.5,250.75,305,0.500000,1639.344,3,5,complete\r\n"
            "scan=1,305.5,250.75,306,-0.500000,-1633.987,3,6,complete\r\n"
            "scan=1,404.125,80,404,0.125000,309.406,4,4,complete\r\n"
            "scan=3,199.875,1000,200,-0.125000,-625.000,2,0,complete\r\n"
            "scan=3,512.0625,3000,512,0.062500,122.070,5,12,complete\r\n"
            "scan=3,512.5,3000,512,0.500000,976.562,5,12,complete\r\n"
            "scan=3,512.5,3000,513,-0.500000,-974.659,5,13,complete\r\n"
            "scan=3,640.25,5,640,0.250000,390.625,6,40,complete\r\n"
            "scan=4,333.3,700.1,333,0.300000,900.901,3,33,complete\r\n");
}

// A profile spectrum without points among others (written by hand, as no
// converter writes one): it has no peak, and the others are searched.
TEST_F(SpectrumCommand, AnEmptyProfileSpectrumHasNoPeaksAndTheOthersAreSearched) {
  std::filesystem::copy_file(std::string(KESTRIN_SPECTRA_DATA) + "/empty-profile.mzXML",
                             File("run.mzXML"));
  const Ran ran = Run({"--spectrum", "run.mzXML", "--da", "0.5", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err, "spectrum 1 of 4\nspectrum 2 of 4\nspectrum 4 of 4\n");
  // Scan 1's profile has its maxima at 600.5 and 601.25; scan 4 is one
  // point of 820.5 above nothing.
  EXPECT_EQ(ran.Out,
            "spectrum,target_mz,intensity,mz,error_da,error_ppm,A,B,status\r\n"
            "scan=1,600.5,90,600,0.500000,833.333,6,0,complete\r\n"
            "scan=1,600.5,90,601,-0.500000,-831.947,6,1,complete\r\n"
            "scan=1,601.25,20,601,0.250000,415.973,6,1,complete\r\n"
            "scan=4,820.5,15,820,0.500000,609.756,8,20,complete\r\n"
            "scan=4,820.5,15,821,-0.500000,-609.013,8,21,complete\r\n");
}

TEST_F(SpectrumCommand, ThirtyTwoBitValuesAreWidenedExactly) {
  Copy("levels-32.mzML");
  // 333.3 and 700.1 as floats are 333.29998779296875 and 700.0999755859375.
  EXPECT_EQ(Run({"--quiet", "--spectrum", "levels-32.mzML", "--scans", "4", "--da", "0.5", "--csv",
                 "-", "form.dat"})
                .Out,
            "spectrum,target_mz,intensity,mz,error_da,error_ppm,A,B,status\r\n"
            "scan=4,333.299987792969,700.0999755859375,333,0.299988,900.864,3,33,complete\r\n");
}

TEST_F(SpectrumCommand, IonTypesGetTheirColumnsAfterTheTarget) {
  Copy("levels.mzML");
  // 333.3 as [M+H]+ is 332 + 1.007276451989, as [M-H]- 334 - 1.007276451989.
  const Ran ran = Run({"--quiet", "--spectrum", "levels.mzML", "--scans", "4", "--da", "0.5",
                       "--ions", "[M+H]+,[M-H]-", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Out,
            "spectrum,target_mz,ion,charge,intensity,mz,error_da,error_ppm,A,B,status\r\n"
            "scan=4,333.3,[M+H]+,1,700.1,333.007276451989,0.292724,879.030,3,32,complete\r\n"
            "scan=4,333.3,[M-H]-,-1,700.1,332.992723548011,0.307276,922.772,3,34,complete\r\n");
}

TEST_F(SpectrumCommand, PeaksStoppedAtFiveHundredHitsGetOneRowAndExitThree) {
  // A (1) up to 700 with B (1000) required: the windows of 350 Da hold 550,
  // 538 and 538 combinations of A alone, and 640.25's holds 410, none listed.
  Write("form.dat", "stops\r\n 1 , 0 , 0 \r\nA, 1 , 700 , 0 \r\nB, 1000 , 1 , 1 \r\n");
  Copy("levels.mzML");
  const Ran ran = Run({"--quiet", "--spectrum", "levels.mzML", "--scans", "3", "--da", "350",
                       "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitStoppedAtCapacity);
  EXPECT_EQ(ran.Err, "");
  EXPECT_EQ(ran.Out,
            "spectrum,target_mz,intensity,mz,error_da,error_ppm,A,B,status\r\n"
            "scan=3,199.875,1000,,,,,,stopped at 500\r\n"
            "scan=3,512.0625,3000,,,,,,stopped at 500\r\n"
            "scan=3,512.5,3000,,,,,,stopped at 500\r\n");
}

TEST_F(SpectrumCommand, TheReadmeExample) {
  for (const char* name : {"serum-glycans.mzML", "permethylated-glycans.dat"}) {
    std::filesystem::copy_file(std::string(KESTRIN_EXAMPLES) + "/" + name, File(name));
  }
  const Ran ran = Run({"--quiet", "--spectrum", "serum-glycans.mzML", "--ppm", "10", "--csv", "-",
                       "permethylated-glycans.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Out,
            "spectrum,target_mz,intensity,mz,error_da,error_ppm,pmHex,pmHexNAc,pmdHex,pmNeuAc,"
            "pmEnd+Na,status\r\n"
            "scan=1,1579.7795,9000,1579.7827,-0.003200,-2.026,5,2,0,0,1,complete\r\n"
            "scan=1,1835.9281,12000,1835.9249,0.003200,1.743,3,4,1,0,1,complete\r\n"
            "scan=1,2070.0391,15000,2070.0353,0.003800,1.836,5,4,0,0,1,complete\r\n"
            "scan=1,2244.1206,18000,2244.1245,-0.003900,-1.738,5,4,1,0,1,complete\r\n"
            "scan=1,2431.2141,35000,2431.209,0.005100,2.098,5,4,0,1,1,complete\r\n"
            "scan=1,2792.3788,1e+05,2792.3827,-0.003900,-1.397,5,4,0,2,1,complete\r\n"
            "scan=1,2966.478,22000,2966.4719,0.006100,2.056,5,4,1,2,1,complete\r\n"
            "scan=1,3602.7741,8000,3602.7825,-0.008400,-2.332,6,5,0,3,1,complete\r\n"
            "scan=2,1579.785,42000,1579.7827,0.002300,1.456,5,2,0,0,1,complete\r\n"
            "scan=2,1783.8862,30000,1783.8825,0.003700,2.074,6,2,0,0,1,complete\r\n"
            "scan=2,1987.979,26000,1987.9823,-0.003300,-1.660,7,2,0,0,1,complete\r\n"
            "scan=2,2192.0866,21000,2192.0821,0.004500,2.053,8,2,0,0,1,complete\r\n"
            "scan=2,2396.177,9500,2396.1819,-0.004900,-2.045,9,2,0,0,1,complete\r\n");
}

// Any number of threads writes the table, the Skyline list and the
// progress lines one thread writes, on both example spectra with isotopes.
TEST_F(SpectrumCommand, AnyNumberOfThreadsWritesWhatOneThreadWrites) {
  for (const char* name : {"native-glycans.mzML", "native-glycans.dat", "serum-glycans.mzML",
                           "permethylated-glycans.dat", "groupformula.txt"}) {
    std::filesystem::copy_file(std::string(KESTRIN_EXAMPLES) + "/" + name, File(name));
  }
  struct Example {
    const char* Spectrum;
    const char* Form;
    const char* Ions;
  };
  for (const Example example :
       {Example{"native-glycans.mzML", "native-glycans.dat", "[M-H]-,[M-2H]2-"},
        Example{"serum-glycans.mzML", "permethylated-glycans.dat", "[M+Na]+,[M+2Na]2+"}}) {
    std::vector<std::string> written;
    for (const char* threads : {"1", "2", "3", "8"}) {
      SCOPED_TRACE(std::string(example.Spectrum) + " on " + threads + " threads");
      const Ran ran = Run({"--threads", threads, "--spectrum", example.Spectrum, "--ppm", "10",
                           "--ions", example.Ions, "--isotopes", "--isotope-errors", "1", "--csv",
                           "out.csv", "--skyline", "skyline.csv", example.Form});
      EXPECT_EQ(ran.Status, ExitComplete);
      const std::vector<std::string> outputs = {ran.Err, ReadBytes(File("out.csv")),
                                                ReadBytes(File("skyline.csv"))};
      if (written.empty()) {
        written = outputs;
      } else {
        EXPECT_EQ(outputs, written);
      }
    }
  }
}

TEST_F(SpectrumCommand, ThreadsAreOneOrMore) {
  Copy("levels.mzML");
  const Ran ran =
      Run({"--threads", "0", "--spectrum", "levels.mzML", "--da", "0.5", "--csv", "-", "form.dat"});
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, "kestrin-report: --threads must be 1 to 1024 (see --help)\n");
}

// The README's example of rules and a Skyline list: the native glycans'
// rank-1 compositions that keep the N-glycan rules. Each m/z is worked out
// from the neutral formula by hand: its monoisotopic mass less |z| H atoms
// (1.007825031898 u each) plus |z| electrons (0.000548579909065 u each),
// over |z|; the spectrum has no retention times.
TEST_F(SpectrumCommand, TheExampleAsASkylineListWithTheNGlycanRules) {
  for (const char* name :
       {"native-glycans.mzML", "native-glycans.dat", "groupformula.txt", "n-glycans.rules"}) {
    std::filesystem::copy_file(std::string(KESTRIN_EXAMPLES) + "/" + name, File(name));
  }
  const Ran ran = Run({"--quiet", "--spectrum", "native-glycans.mzML", "--ppm", "10", "--ions",
                       "[M-H]-,[M-2H]2-", "--isotopes", "--rules", "n-glycans.rules", "--csv",
                       "out.csv", "--skyline", "skyline.csv", "native-glycans.dat"});
  EXPECT_EQ(ran.Status, ExitComplete);
  EXPECT_EQ(ran.Err,
            "kestrin-report: warning: the form counts no group named \"NeuGc\", so the rule "
            "\"NeuAc + NeuGc <= HexNAc - 2\" takes its count as 0\n");
  EXPECT_EQ(
      testing::ReadBytes(File("skyline.csv")),
      "Molecule List Name,Precursor Name,Precursor Formula,Precursor Adduct,Precursor m/z,"
      "Precursor Charge,Explicit Retention Time\r\n"
      "native-glycans.mzML,Hex5HexNAc4NeuAc2H2O1,C84H138N6O62,[M-2H],1110.384226,-2,\r\n"
      "native-glycans.mzML,Hex5HexNAc2H2O1,C46H78N2O36,[M-H],1233.426150,-1,\r\n"
      "native-glycans.mzML,Hex5HexNAc7NeuAc1H2O1,C97H160N8O69,[M-2H],1269.455576,-2,\r\n"
      "native-glycans.mzML,Hex3HexNAc4H2O1,C50H84N4O36,[M-H],1315.479249,-1,\r\n"
      "native-glycans.mzML,Hex3HexNAc4dHex1H2O1,C56H94N4O40,[M-H],1461.537157,-1,\r\n"
      "native-glycans.mzML,Hex3HexNAc6dHex2NeuAc3Sulf1H2O1,C111H181N9O81S,[M-2H],1482.994800,-2,"
      "\r\n"
      "native-glycans.mzML,Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,\r\n"
      "native-glycans.mzML,Hex5HexNAc4Sulf1H2O1,C62H104N4O49S,[M-H],1719.541710,-1,\r\n"
      "native-glycans.mzML,Hex5HexNAc4dHex1H2O1,C68H114N4O50,[M-H],1785.642804,-1,\r\n"
      "native-glycans.mzML,Hex6HexNAc3dHex2H2O1,C72H121N3O54,[M-H],1890.674164,-1,\r\n"
      "native-glycans.mzML,Hex5HexNAc4NeuAc1H2O1,C73H121N5O54,[M-H],1930.680312,-1,\r\n");
}

TEST_F(SpectrumCommand, AnErrorClearsTheProgressLineOnATerminal) {
  Copy("damaged-base64.mzML");
  const Ran ran = Run(
      {"--spectrum", "damaged-base64.mzML", "--da", "0.5", "--csv", "out.csv", "form.dat"}, true);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err,
            "\rspectrum 1 of 4\rspectrum 1 of 4\r               \r"
            "kestrin-report: damaged-base64.mzML: spectrum scan=1: its peaks cannot be decoded, "
            "the base64 or compressed data is damaged ([BinaryDataEncoder::copyBuffer()] Bad "
            "byteCount.)\n");
  EXPECT_FALSE(Exists("out.csv"));
}

// --- every row as a --target run of its peak writes it ---

struct KeptPeak {
  const char* Spectrum;
  const char* Mz;  // the m/z as the file stores it, exactly
  const char* Intensity;
  // The spectrum's time in minutes, four decimals ("" for none); nullptr
  // in a file that gives no spectrum a time, whose table has no rt column.
  const char* Rt = nullptr;
};

struct TargetCase {
  const char* What;
  const char* File;
  std::vector<std::string> Options;  // the selection and the tolerance
  std::vector<KeptPeak> Kept;        // in the order the rows must come
  friend void PrintTo(const TargetCase& c, std::ostream* out) { *out << c.What; }
};

class SpectrumRowsAreTargetRuns : public SpectrumCommand,
                                  public ::testing::WithParamInterface<TargetCase> {
 protected:
  std::vector<std::string> Tolerance() const {
    const std::vector<std::string>& options = GetParam().Options;
    return {options.end() - 2, options.end()};
  }
};

// The CSV rows after the header, without their line ends.
std::vector<std::string> CsvRows(const std::string& csv) {
  std::vector<std::string> rows;
  std::size_t start = csv.find("\r\n") + 2;
  for (std::size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
    rows.push_back(csv.substr(start, end - start));
  }
  return rows;
}

TEST_P(SpectrumRowsAreTargetRuns, ForEveryKeptPeak) {
  Copy(GetParam().File);
  std::vector<std::string> args = {"--quiet", "--spectrum", GetParam().File, "--csv", "-"};
  args.insert(args.end(), GetParam().Options.begin(), GetParam().Options.end());
  args.push_back("form.dat");
  const Ran spectrum = Run(args);
  ASSERT_EQ(spectrum.Status, ExitComplete) << spectrum.Err;

  const bool times = GetParam().Kept.front().Rt != nullptr;
  std::string expected = std::string("spectrum,") + (times ? "rt," : "") +
                         "target_mz,intensity,mz,error_da,error_ppm,A,B,status\r\n";
  for (const KeptPeak& peak : GetParam().Kept) {
    std::vector<std::string> single = {"--quiet", "--target", peak.Mz, "--csv", "-"};
    const std::vector<std::string> tolerance = Tolerance();
    single.insert(single.end(), tolerance.begin(), tolerance.end());
    single.push_back("form.dat");
    const Ran target = Run(single);
    ASSERT_EQ(target.Status, ExitComplete) << peak.Mz;
    // A --target row starts with an empty line and ends its target with an
    // empty label: ",MZ,,rest".
    for (const std::string& row : CsvRows(target.Out)) {
      const std::size_t labelEnd = row.find(',', row.find(',', 1) + 1);
      const std::string mz = row.substr(1, row.find(',', 1) - 1);
      expected += std::string(peak.Spectrum) + "," + (times ? std::string(peak.Rt) + "," : "") +
                  mz + "," + peak.Intensity + row.substr(labelEnd) + "\r\n";
    }
  }
  EXPECT_EQ(spectrum.Out, expected);
}

const std::vector<KeptPeak> LevelOne = {
    {"scan=1", "201.25", "1500"},  {"scan=1", "305.5", "250.75"},  {"scan=1", "404.125", "80"},
    {"scan=3", "199.875", "1000"}, {"scan=3", "512.0625", "3000"}, {"scan=3", "512.5", "3000"},
    {"scan=3", "640.25", "5"},     {"scan=4", "333.3", "700.1"},
};

// msconvert's default: 64-bit m/z, 32-bit intensities.
const std::vector<KeptPeak> LevelOneFloatIntensities = {
    LevelOne[0], LevelOne[1], LevelOne[2], LevelOne[3],
    LevelOne[4], LevelOne[5], LevelOne[6], {"scan=4", "333.3", "700.0999755859375"},
};

// msconvert's mzXML gives the spectrum a time of 0.
const std::vector<KeptPeak> ProfileTops = {{"scan=1", "1000.03", "100", "0.0000"},
                                           {"scan=1", "1000.09", "40", "0.0000"}};

INSTANTIATE_TEST_SUITE_P(
    Files, SpectrumRowsAreTargetRuns,
    ::testing::Values(
        TargetCase{"SixtyFourBit", "levels.mzML", {"--da", "0.5"}, LevelOne},
        TargetCase{"Ppm", "levels.mzML", {"--ppm", "1500"}, LevelOne},
        TargetCase{"ThirtyTwoBit",
                   "levels-32.mzML",
                   {"--da", "0.5"},
                   {LevelOne[0],
                    LevelOne[1],
                    LevelOne[2],
                    LevelOne[3],
                    LevelOne[4],
                    LevelOne[5],
                    LevelOne[6],
                    {"scan=4", "333.29998779296875", "700.0999755859375"}}},
        TargetCase{"Zlib", "levels-zlib.mzML", {"--da", "0.5"}, LevelOneFloatIntensities},
        TargetCase{"NoIndex", "levels-noindex.mzML", {"--da", "0.5"}, LevelOneFloatIntensities},
        TargetCase{"Gzip", "levels-gzip.mzML.gz", {"--da", "0.5"}, LevelOneFloatIntensities},
        TargetCase{"MzXml",
                   "centroid.mzXML",
                   {"--da", "0.5"},
                   {{"scan=1", "1201.5", "20.5", "1.5000"},
                    {"scan=1", "1305.25", "900", "1.5000"},
                    {"scan=2", "1777.75", "12", "2.2500"}}},
        TargetCase{"MgfMs2",
                   "fragments.mgf",
                   {"--ms-level", "2", "--da", "0.5"},
                   // 300.5 seconds; the second spectrum has no time.
                   {{"index=0", "401.25", "120", "5.0083"},
                    {"index=0", "605.5", "80.5", "5.0083"},
                    {"index=1", "704.125", "55", ""}}},
        TargetCase{"MsLevelTwo",
                   "levels.mzML",
                   {"--ms-level", "2", "--da", "0.5"},
                   {{"scan=2", "150.75", "40"}, {"scan=2", "250.5", "60"}}},
        TargetCase{"DamagedSpectrumNotChosen",
                   "damaged-base64.mzML",
                   {"--ms-level", "2", "--da", "0.5"},
                   {{"scan=2", "150.75", "40"}, {"scan=2", "250.5", "60"}}},
        TargetCase{"Scans",
                   "levels.mzML",
                   {"--scans", "4,1-2", "--da", "0.5"},
                   {LevelOne[0], LevelOne[1], LevelOne[2], LevelOne[7]}},
        TargetCase{"MinIntensity",
                   "levels.mzML",
                   {"--min-intensity", "1000", "--da", "0.5"},
                   {LevelOne[0], LevelOne[3], LevelOne[4], LevelOne[5]}},
        TargetCase{"Top",
                   "levels.mzML",
                   {"--top", "2", "--da", "0.5"},
                   {LevelOne[0], LevelOne[1], LevelOne[4], LevelOne[5], LevelOne[7]}},
        TargetCase{"TopTieGoesToTheLowerMz",
                   "levels.mzML",
                   {"--top", "1", "--da", "0.5"},
                   {LevelOne[0], LevelOne[4], LevelOne[7]}},
        TargetCase{"MinIntensityThenTop",
                   "levels.mzML",
                   {"--min-intensity", "1000", "--top", "1", "--da", "0.5"},
                   {LevelOne[0], LevelOne[4]}},
        TargetCase{"ProfileMzXmlIsCentroided", "profile.mzXML", {"--da", "0.5"}, ProfileTops},
        TargetCase{"ProfileMzMlIsCentroided", "profile.mzML", {"--da", "0.5"}, ProfileTops},
        TargetCase{"UndeclaredIsUsedAsItIs",
                   "profile-undeclared.mzML",
                   {"--da", "0.5"},
                   {{"scan=1", "1000", "0"},
                    {"scan=1", "1000.01", "10"},
                    {"scan=1", "1000.02", "60"},
                    {"scan=1", "1000.03", "100"},
                    {"scan=1", "1000.04", "55"},
                    {"scan=1", "1000.05", "8"},
                    {"scan=1", "1000.06", "0"},
                    {"scan=1", "1000.07", "0"},
                    {"scan=1", "1000.08", "12"},
                    {"scan=1", "1000.09", "40"},
                    {"scan=1", "1000.1", "25"},
                    {"scan=1", "1000.11", "0"}}}),
    [](const auto& info) { return std::string(info.param.What); });

// --- errors: one line, exit 2, nothing written ---

struct CommandErrorCase {
  const char* What;
  const char* File;  // copied into the current folder when not null
  std::vector<std::string> Args;
  const char* ErrorLine;
  const char* Form = nullptr;  // replaces the two-group form when not null
  friend void PrintTo(const CommandErrorCase& c, std::ostream* out) { *out << c.What; }
};

class SpectrumCommandError : public SpectrumCommand,
                             public ::testing::WithParamInterface<CommandErrorCase> {};

TEST_P(SpectrumCommandError, WritesNothingAndExitsWithTwo) {
  if (GetParam().File != nullptr) Copy(GetParam().File);
  if (GetParam().Form != nullptr) Write("form.dat", GetParam().Form);
  std::vector<std::string> args = GetParam().Args;
  args.push_back("form.dat");
  const Ran ran = Run(args);
  EXPECT_EQ(ran.Status, ExitFailure);
  EXPECT_EQ(ran.Err, std::string(GetParam().ErrorLine) + "\n");
  EXPECT_EQ(ran.Out, "");
  EXPECT_FALSE(Exists("out.csv"));
  EXPECT_FALSE(Exists("Masses.txt"));
}

// The options of a run on FILE, to which a case adds its own.
std::vector<std::string> On(const char* file, std::vector<std::string> more = {}) {
  std::vector<std::string> args = {"--quiet", "--spectrum", file,     "--da",
                                   "0.5",     "--csv",      "out.csv"};
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SpectrumCommandError,
    ::testing::Values(
        CommandErrorCase{"Missing", nullptr, On("absent.mzML"),
                         "kestrin-report: absent.mzML: cannot open it: No such file or directory"},
        CommandErrorCase{
            "NotSpectra", nullptr, On("form.dat"),
            "kestrin-report: form.dat: ProteoWizard does not recognise its format as a "
            "spectra file (mzML, mzXML, MGF)"},
        CommandErrorCase{"Truncated", "truncated.mzML", On("truncated.mzML"),
                         "kestrin-report: truncated.mzML: the mzML file is damaged or ends too "
                         "early ([SAXParser::parse()] Empty tag at offset 3246.)"},
        CommandErrorCase{"DamagedBase64", "damaged-base64.mzML", On("damaged-base64.mzML"),
                         "kestrin-report: damaged-base64.mzML: spectrum scan=1: its peaks cannot "
                         "be decoded, the base64 or compressed data is damaged "
                         "([BinaryDataEncoder::copyBuffer()] Bad byteCount.)"},
        CommandErrorCase{"DamagedZlib", "damaged-zlib.mzML", On("damaged-zlib.mzML"),
                         "kestrin-report: damaged-zlib.mzML: spectrum scan=1: its peaks cannot be "
                         "decoded, the base64 or compressed data is damaged (zlib error: iostream "
                         "error)"},
        CommandErrorCase{"NoMs1InMgf", "fragments.mgf", On("fragments.mgf"),
                         "kestrin-report: fragments.mgf: it holds no spectrum of MS level 1"},
        CommandErrorCase{"ScansOfAnotherLevel", "levels.mzML", On("levels.mzML", {"--scans", "2"}),
                         "kestrin-report: levels.mzML: it holds no spectrum of MS level 1 at the "
                         "positions --scans gives"},
        CommandErrorCase{"ScansPastTheEnd", "levels.mzML", On("levels.mzML", {"--scans", "5-9"}),
                         "kestrin-report: levels.mzML: it holds no spectrum of MS level 1 at the "
                         "positions --scans gives"},
        CommandErrorCase{"NoPeakLeft", "levels.mzML",
                         On("levels.mzML", {"--min-intensity", "3000.5"}),
                         "kestrin-report: levels.mzML: no peak of the spectra of MS level 1 has an "
                         "intensity of at least 3000.5"},
        CommandErrorCase{"ChargeZero", "levels.mzML", On("levels.mzML"),
                         "kestrin-report: form.dat: The Charge is 0 (\" 0\"): the masses are "
                         "divided by the charge, so it must not be 0.",
                         "t\r\n 0 , 0 , 0 \r\nA, 100 , 2 , 0 \r\n"},
        CommandErrorCase{"CsvInMissingFolder",
                         "levels.mzML",
                         {"--spectrum", "levels.mzML", "--da", "0.5", "--csv", "no/out.csv"},
                         "kestrin-report: no/out.csv: cannot create it: No such file or "
                         "directory"},
        CommandErrorCase{"BadScans", "levels.mzML", On("levels.mzML", {"--scans", "3-1"}),
                         "kestrin-report: --scans: \"3-1\" is not a list of spectrum positions "
                         "such as 1,3-5 (see --help)"},
        CommandErrorCase{"WithTarget", "levels.mzML", On("levels.mzML", {"--target", "200"}),
                         "kestrin-report: --target excludes --spectrum (see --help)"},
        CommandErrorCase{"WithTargets", "levels.mzML", On("levels.mzML", {"--targets", "p.txt"}),
                         "kestrin-report: --targets excludes --spectrum (see --help)"},
        CommandErrorCase{"NoCsv",
                         "levels.mzML",
                         {"--spectrum", "levels.mzML", "--da", "0.5"},
                         "kestrin-report: --spectrum needs --csv or --features for its results "
                         "(see --help)"},
        CommandErrorCase{"NoTolerance",
                         "levels.mzML",
                         {"--spectrum", "levels.mzML", "--csv", "out.csv"},
                         "kestrin-report: --spectrum needs --ppm or --da (see --help)"},
        CommandErrorCase{"TopZero", "levels.mzML", On("levels.mzML", {"--top", "0"}),
                         "kestrin-report: --top must be 1 or more (see --help)"},
        CommandErrorCase{"MsLevelZero", "levels.mzML", On("levels.mzML", {"--ms-level", "0"}),
                         "kestrin-report: --ms-level must be 1 or more (see --help)"},
        CommandErrorCase{"MinIntensityNotANumber", "levels.mzML",
                         On("levels.mzML", {"--min-intensity", "nan"}),
                         "kestrin-report: --min-intensity must be a finite number (see --help)"},
        CommandErrorCase{"FilterWithoutSpectrum",
                         nullptr,
                         {"--top", "3"},
                         "kestrin-report: --top requires --spectrum (see --help)"}),
    [](const auto& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace kestrin
