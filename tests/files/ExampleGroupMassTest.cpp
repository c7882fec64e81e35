// The groupmass.txt shipped in examples/, as the table loader reads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <set>
#include <string>

#include "core/ElementMasses.h"
#include "files/GroupMassTable.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

const std::string ExampleTable =
    (std::filesystem::path(KESTRIN_SOURCE_DIR) / "examples" / "groupmass.txt").string();

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

TEST(ExampleGroupMass, EveryLineIsOneEntryAllAreLoadedAndNoNameRepeats) {
  const std::string bytes = testing::ReadBytes(ExampleTable);
  const GroupMassTable table = LoadGroupMassTable(ExampleTable);
  ASSERT_FALSE(table.Entries.empty());
  const auto lines = std::count(bytes.begin(), bytes.end(), '\n');
  EXPECT_EQ(std::count(bytes.begin(), bytes.end(), ','), lines);
  EXPECT_EQ(static_cast<long>(table.Entries.size()), lines);
  EXPECT_LE(table.Entries.size(), static_cast<size_t>(MaxTableEntries));
  // Rows match names without regard to case, so two names that differ only
  // in case would hide one of the masses.
  std::set<std::string> names;
  for (const GroupMassEntry& entry : table.Entries) {
    EXPECT_TRUE(names.insert(LowerAscii(entry.Name)).second) << entry.Name;
  }
}

// An entry whose mass is worked out from an element formula.
struct FormulaEntry {
  const char* Name;
  const char* Formula;
  friend void PrintTo(const FormulaEntry& e, std::ostream* out) { *out << e.Name; }
};

class ExampleGroupMassFormula : public ::testing::TestWithParam<FormulaEntry> {};

TEST_P(ExampleGroupMassFormula, IsTheFormulasMassToTheDigitsWritten) {
  const GroupMassTable table = LoadGroupMassTable(ExampleTable);
  const auto entry =
      std::find_if(table.Entries.begin(), table.Entries.end(),
                   [](const GroupMassEntry& e) { return e.Name == GetParam().Name; });
  ASSERT_NE(entry, table.Entries.end()) << GetParam().Name << " is not in the table";
  const std::size_t point = entry->Mass.find('.');
  ASSERT_NE(point, std::string::npos) << entry->Mass;
  const int decimals = static_cast<int>(entry->Mass.size() - point - 1);
  char buffer[64];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, FormulaMass(GetParam().Formula),
                                 std::chars_format::fixed, decimals)
                       .ptr;
  EXPECT_EQ(entry->Mass, std::string(buffer, end)) << GetParam().Formula;
}

// The formulas, and what each entry stands for in a form.
INSTANTIATE_TEST_SUITE_P(
    Derivatised, ExampleGroupMassFormula,
    ::testing::Values(
        // Permethylated residues: every free OH of a residue in a chain (a
        // sialic acid's COOH too) and the NH of an N-acyl group carries CH3
        // instead of H.
        FormulaEntry{"pmHex", "C9H16O5"},       // Hex C6H10O5, 3 OH
        FormulaEntry{"pmHexNAc", "C11H19NO5"},  // HexNAc C8H13NO5, 2 OH and NH
        FormulaEntry{"pmdHex", "C8H14O4"},      // dHex C6H10O4, 2 OH
        FormulaEntry{"pmNeuAc", "C16H27NO8"},   // NeuAc C11H17NO8, 3 OH, COOH and NH
        FormulaEntry{"pmNeuGc", "C17H29NO9"},   // NeuGc C11H17NO9, 4 OH, COOH and NH
        // The two ends of a chain, in place of H2O: reduced (H2O + H2),
        // permethylated (H2O, both H as CH3), reduced and permethylated
        // (H2O + H2, three H as CH3: the alditol has one OH more).
        FormulaEntry{"RedEnd", "H4O"}, FormulaEntry{"pmEnd", "C2H6O"},
        FormulaEntry{"pmRedEnd", "C3H10O"},
        // Reducing-end labels by reductive amination, in place of H2O: the
        // amine condenses with the aldehyde (- H2O) and the imine is reduced
        // (+ H2), so the ends weigh H2O + label - H2O + H2 = label + H2.
        FormulaEntry{"2-AB", "C7H10N2O"},   // 2-aminobenzamide C7H8N2O
        FormulaEntry{"2-AA", "C7H9NO2"},    // 2-aminobenzoic acid C7H7NO2
        FormulaEntry{"ProA", "C13H23N3O"},  // procainamide C13H21N3O
        FormulaEntry{"PA", "C5H8N2"}),      // 2-aminopyridine C5H6N2
    [](const auto& info) {
      std::string name = info.param.Name;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

}  // namespace
}  // namespace kestrin
