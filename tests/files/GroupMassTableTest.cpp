#include "files/GroupMassTable.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "core/FormState.h"
#include "files/FileError.h"
#include "support/TempDir.h"

namespace kestrin {

void PrintTo(const GroupMassEntry& entry, std::ostream* out) {
  *out << "{\"" << entry.Name << "\", \"" << entry.Mass << "\"}";
}

namespace {

using testing::CurrentDirectory;
using testing::TempDir;
using testing::WriteBytes;

struct LoadCase {
  const char* Name;
  std::string Bytes;
  std::vector<GroupMassEntry> Expected;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const LoadCase& c, std::ostream* out) { *out << c.Name; }
};

class GroupMassTableLoad : public ::testing::TestWithParam<LoadCase> {};

TEST_P(GroupMassTableLoad, ReadsTheEntries) {
  std::istringstream in(GetParam().Bytes);
  EXPECT_EQ(LoadGroupMassTable(in, "groupmass.txt").Entries, GetParam().Expected);
}

const LoadCase LoadCases[] = {
    {"EmptyFile", "", {}},
    {"OneEntryPerLine",
     "Hex,162.0528\r\nHexNAc,203.0794\r\n",
     {{"Hex", "162.0528"}, {"HexNAc", "203.0794"}}},
    {"LastLineWithoutLineEnd", "Hex,162.0528", {{"Hex", "162.0528"}}},
    {"LfLineEnds", "Hex,162.0528\ndHex,146.0579\n", {{"Hex", "162.0528"}, {"dHex", "146.0579"}}},
    {"BlanksAroundFieldsDropped", "  Hex ,  162.0528  \r\n", {{"Hex", "162.0528"}}},
    {"QuotedMassLosesQuotes", "Hex, \"162.0528\" \r\n", {{"Hex", "162.0528"}}},
    {"QuotedNameKeepsBlanksAndComma", "\" Na, K \",22.99\r\n", {{" Na, K ", "22.99"}}},
    {"MassTextKeptAsWritten", "Hex,162.05 Da\r\n", {{"Hex", "162.05 Da"}}},
    {"EmptyName", ",18.0106\r\n", {{"", "18.0106"}}},
    {"EmptyMass", "Hex,\r\n", {{"Hex", ""}}},
    {"NameWithoutMassDropped", "Hex,162.0528\r\nFuc\r\n", {{"Hex", "162.0528"}}},
    {"NameWithoutMassAtFileEndDropped", "Hex,162.0528\r\nFuc", {{"Hex", "162.0528"}}},
    {"OnlyANameGivesNoEntry", "Hex\r\n", {}},
    {"EmptyLineAfterLastEntryDropped", "Hex,162.0528\r\n\r\n", {{"Hex", "162.0528"}}},
    {"EmptyLineShiftsThePairing", "A,1\r\n\r\nB,2\r\n", {{"A", "1"}, {"", "B"}}},
    {"ThreeFieldsShiftThePairing", "A,1,x\r\nB,2\r\nC,3\r\n", {{"A", "1"}, {"x", "B"}, {"2", "C"}}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GroupMassTableLoad, ::testing::ValuesIn(LoadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// "G1,1\r\nG2,2\r\n..." with `count` entries.
std::string NumberedTable(int count) {
  std::string bytes;
  for (int i = 1; i <= count; ++i) {
    bytes += "G" + std::to_string(i) + "," + std::to_string(i) + "\r\n";
  }
  return bytes;
}

TEST(GroupMassTableCapacity, KeepsTheFirstHundredEntries) {
  for (const int count : {100, 101, 150}) {
    SCOPED_TRACE(std::to_string(count) + " entries in the file");
    std::istringstream in(NumberedTable(count));
    const GroupMassTable table = LoadGroupMassTable(in, "groupmass.txt");
    ASSERT_EQ(table.Entries.size(), 100u);
    EXPECT_EQ(table.Entries.front(), (GroupMassEntry{"G1", "1"}));
    EXPECT_EQ(table.Entries.back(), (GroupMassEntry{"G100", "100"}));

    // The hundredth entry takes part in lookups; the 101st does not.
    FormState state;
    state.Rows[0].Name = "g100";
    state.Rows[1].Name = "G101";
    state.Rows[1].Mass = "5";
    ApplyGroupMasses(table, state);
    EXPECT_EQ(state.Rows[0].Mass, "100");
    EXPECT_EQ(state.Rows[1].Mass, "5");
  }
}

TEST(GroupMassTableFailure, MissingFileIsAnOpenError) {
  TempDir dir;
  const std::string path = dir.File("groupmass.txt");
  try {
    (void)LoadGroupMassTable(path);
    FAIL() << "loaded a missing file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Open);
    EXPECT_EQ(error.Path(), path);
    EXPECT_EQ(std::string(error.what()), path + ": cannot open it: No such file or directory");
  }
}

TEST(GroupMassTableFailure, BinaryFileIsNotText) {
  TempDir dir;
  const std::string path = dir.File("groupmass.txt");
  WriteBytes(path, std::string("Hex,162\r\n\0\0\0", 12));
  try {
    (void)LoadGroupMassTable(path);
    FAIL() << "loaded a binary file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::NotText);
    EXPECT_EQ(error.Path(), path);
  }
}

TEST(GroupMassTableLoadDefault, ReadsGroupmassTxtInTheCurrentDirectory) {
  TempDir dir;
  WriteBytes(dir.File("groupmass.txt"), "Hex,162.0528\r\n");
  const CurrentDirectory inDir(dir.Path());
  EXPECT_EQ(LoadGroupMassTable().Entries, (std::vector<GroupMassEntry>{{"Hex", "162.0528"}}));
}

struct ApplyCase {
  const char* Name;
  std::vector<GroupMassEntry> Table;
  // Names and masses of rows 0 to 7 before, and masses expected after.
  std::vector<std::string> Names;
  std::vector<std::string> MassesBefore;
  std::vector<std::string> MassesAfter;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const ApplyCase& c, std::ostream* out) { *out << c.Name; }
};

class GroupMassTableApply : public ::testing::TestWithParam<ApplyCase> {};

TEST_P(GroupMassTableApply, SetsTheMassesOfMatchingRows) {
  const ApplyCase& c = GetParam();
  FormState state;
  for (int r = 0; r < MaxGroups; ++r) {
    state.Rows[r].Name = c.Names[r];
    state.Rows[r].Mass = c.MassesBefore[r];
    state.Rows[r].MaxCount = "1";
  }
  FormState expected = state;
  for (int r = 0; r < MaxGroups; ++r) expected.Rows[r].Mass = c.MassesAfter[r];
  ApplyGroupMasses(GroupMassTable{c.Table}, state);
  EXPECT_EQ(state, expected);
}

const ApplyCase ApplyCases[] = {
    {"EmptyTableChangesNothing",
     {},
     {"Hex", "", "", "", "", "", "", ""},
     {"1", "", "", "", "", "", "", ""},
     {"1", "", "", "", "", "", "", ""}},
    {"CaseIgnoredBothWays",
     {{"hexnac", "203.0794"}, {"HEX", "162.0528"}},
     {"HexNAc", "hex", "HEX", "hEx", "", "", "", ""},
     {"1", "2", "3", "4", "", "", "", ""},
     {"203.0794", "162.0528", "162.0528", "162.0528", "", "", "", ""}},
    {"LaterEntryWins",
     {{"Hex", "1"}, {"HEX", "2"}, {"dHex", "3"}},
     {"hex", "", "", "", "", "", "", ""},
     {"9", "", "", "", "", "", "", ""},
     {"2", "", "", "", "", "", "", ""}},
    {"EveryMatchingRowIsSet",
     {{"Hex", "162.0528"}},
     {"Hex", "A", "B", "C", "D", "hex", "E", "F"},
     {"1", "2", "3", "4", "5", "6", "7", "8"},
     {"162.0528", "2", "3", "4", "5", "162.0528", "7", "8"}},
    {"EmptyNameEntryMatchesEmptyNames",
     {{"", "18.0106"}, {"Hex", "162.0528"}},
     {"Hex", "", "NeuAc", "", "", "", "", ""},
     {"1", "", "291.0954", "7", "", "", "", ""},
     {"162.0528", "18.0106", "291.0954", "18.0106", "18.0106", "18.0106", "18.0106", "18.0106"}},
    {"EmptyNamesUntouchedWithoutEmptyEntry",
     {{"Hex", "162.0528"}},
     {"Hex", "", "", "", "", "", "", ""},
     {"1", "5", "", "", "", "", "", ""},
     {"162.0528", "5", "", "", "", "", "", ""}},
    {"BlanksInNamesMatter",
     {{"Hex", "162.0528"}, {" dHex", "146.0579"}},
     {"Hex ", " Hex", "dHex", " dHex", "", "", "", ""},
     {"1", "2", "3", "4", "", "", "", ""},
     {"1", "2", "3", "146.0579", "", "", "", ""}},
    {"EmptyMassEmptiesTheRow",
     {{"Hex", ""}},
     {"A", "Hex", "", "", "", "", "", ""},
     {"1", "162", "", "", "", "", "", ""},
     {"1", "", "", "", "", "", "", ""}},
    {"MassTextCopiedUnchanged",
     {{"Hex", "162.05 Da"}},
     {"Hex", "", "", "", "", "", "", ""},
     {"1", "", "", "", "", "", "", ""},
     {"162.05 Da", "", "", "", "", "", "", ""}},
};

INSTANTIATE_TEST_SUITE_P(Cases, GroupMassTableApply, ::testing::ValuesIn(ApplyCases),
                         [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace kestrin
