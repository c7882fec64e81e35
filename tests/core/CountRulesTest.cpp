#include "core/CountRules.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/ElementMasses.h"

namespace kestrin {
namespace {

// A glycan form: five counted groups, one of them with a name that needs
// quotes, and a sixth row that is not counted.
FormState GlycanForm() {
  FormState form;
  const char* const names[] = {"Hex", "HexNAc", "NeuAc", "dHex", "pmEnd+Na", "Ghost"};
  for (int k = 0; k < 6; ++k) form.Rows[k].Name = names[k];
  return form;
}
constexpr int GlycanGroups = 5;

using Coefficients = std::array<std::int64_t, MaxGroups>;

struct ReadCase {
  const char* Text;
  Coefficients Expected;  // left side less right side, by row
  std::int64_t Constant;
  RuleRelation Relation;
  const char* Stated;  // as a report states it
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.Text; }

class RuleReading : public ::testing::TestWithParam<ReadCase> {};

TEST_P(RuleReading, GivesItsTermsAndItsText) {
  const ReadCase& c = GetParam();
  const CountRule rule = ParseCountRule(c.Text, GlycanForm(), GlycanGroups);
  EXPECT_EQ(rule.Coefficients, c.Expected);
  EXPECT_EQ(rule.Constant, c.Constant);
  EXPECT_EQ(rule.Relation, c.Relation);
  EXPECT_EQ(rule.Text, c.Stated);
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleReading,
    ::testing::Values(
        ReadCase{"NeuAc + dHex <= HexNAc - 2",
                 {0, -1, 1, 1, 0},
                 2,
                 RuleRelation::AtMost,
                 "NeuAc + dHex <= HexNAc - 2"},
        ReadCase{"neuac+DHEX<=hexnac-2",
                 {0, -1, 1, 1, 0},
                 2,
                 RuleRelation::AtMost,
                 "NeuAc + dHex <= HexNAc - 2"},
        ReadCase{"Hex >= 3", {1}, -3, RuleRelation::AtLeast, "Hex >= 3"},
        ReadCase{"dHex < HexNAc", {0, -1, 0, 1}, 0, RuleRelation::Below, "dHex < HexNAc"},
        ReadCase{"2 NeuAc > Hex", {-1, 0, 2}, 0, RuleRelation::Above, "2 NeuAc > Hex"},
        ReadCase{"2*NeuAc = 3 * Hex", {-3, 0, 2}, 0, RuleRelation::Equal, "2 NeuAc = 3 Hex"},
        ReadCase{"2NeuAc=Hex", {-1, 0, 2}, 0, RuleRelation::Equal, "2 NeuAc = Hex"},
        ReadCase{"\"pmEnd+Na\" = 1", {0, 0, 0, 0, 1}, -1, RuleRelation::Equal, "\"pmEnd+Na\" = 1"},
        ReadCase{"\"hex\" + \"PMEND+NA\" >= 1",
                 {1, 0, 0, 0, 1},
                 -1,
                 RuleRelation::AtLeast,
                 "Hex + \"pmEnd+Na\" >= 1"},
        ReadCase{"-Hex + 4 >= -2 - HexNAc",
                 {-1, 1},
                 6,
                 RuleRelation::AtLeast,
                 "-Hex + 4 >= -2 - HexNAc"},
        ReadCase{"+Hex <= +5", {1}, -5, RuleRelation::AtMost, "Hex <= 5"},
        // A group named twice adds up; the text keeps each term.
        ReadCase{"Hex + Hex - 3 Hex = 0", {-1}, 0, RuleRelation::Equal, "Hex + Hex - 3 Hex = 0"},
        ReadCase{"\tHex\t>=\t0 Hex ", {1}, 0, RuleRelation::AtLeast, "Hex >= 0 Hex"}),
    [](const ::testing::TestParamInfo<ReadCase>& info) {
      return "Case" + std::to_string(info.index);
    });

struct ErrorCase {
  const char* Text;
  const char* Message;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.Text; }

class RuleError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(RuleError, NamesTheRuleTheCharacterAndTheCause) {
  try {
    ParseCountRule(GetParam().Text, GlycanForm(), GlycanGroups);
    FAIL() << "read without an error";
  } catch (const NotationError& error) {
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RuleError,
    ::testing::Values(
        ErrorCase{"", "the rule \"\" cannot be read at character 1: the rule is empty"},
        ErrorCase{"   ", "the rule \"   \" cannot be read at character 1: the rule is empty"},
        ErrorCase{"Hex",
                  "the rule \"Hex\" cannot be read at character 4: it has no comparison: "
                  "<=, >=, <, > or = belongs here"},
        ErrorCase{"Hex 2 >= 1",
                  "the rule \"Hex 2 >= 1\" cannot be read at character 5: expected +, -, <=, >=, "
                  "<, > or ="},
        ErrorCase{"Hex != 1",
                  "the rule \"Hex != 1\" cannot be read at character 5: expected +, "
                  "-, <=, >=, <, > or ="},
        ErrorCase{"Hex >= 1 >= 0",
                  "the rule \"Hex >= 1 >= 0\" cannot be read at character 10: "
                  "expected +, - or the end of the rule"},
        ErrorCase{"Hex == 1",
                  "the rule \"Hex == 1\" cannot be read at character 6: expected a "
                  "group name or a whole number"},
        ErrorCase{"Hex >=",
                  "the rule \"Hex >=\" cannot be read at character 7: the rule ends "
                  "where a group name or a whole number belongs"},
        ErrorCase{"Hex + >= 1",
                  "the rule \"Hex + >= 1\" cannot be read at character 7: expected "
                  "a group name or a whole number"},
        ErrorCase{"Hex >= 1.5",
                  "the rule \"Hex >= 1.5\" cannot be read at character 9: expected "
                  "+, - or the end of the rule"},
        ErrorCase{"2 * >= Hex",
                  "the rule \"2 * >= Hex\" cannot be read at character 5: expected "
                  "a group name after \"*\""},
        ErrorCase{"Hex * 2 >= 1",
                  "the rule \"Hex * 2 >= 1\" cannot be read at character 5: "
                  "expected +, -, <=, >=, <, > or ="},
        // Rules that name only groups the form does not count, row 6
        // beyond the counted groups among them; without quotes, pmEnd+Na
        // is two names.
        ErrorCase{"Ghost = 0",
                  "the rule \"Ghost = 0\" cannot be read at character 1: it names "
                  "no counted group: no counted group is named \"Ghost\""},
        ErrorCase{"pmEnd+Na = 1",
                  "the rule \"pmEnd+Na = 1\" cannot be read at character 1: "
                  "it names no counted group: no counted group is named "
                  "\"pmEnd\" or \"Na\""},
        ErrorCase{"Fuc + NeuGc + fuc <= Sulf",
                  "the rule \"Fuc + NeuGc + fuc <= Sulf\" cannot be read at character 1: it "
                  "names no counted group: no counted group is named \"Fuc\", \"NeuGc\" or "
                  "\"Sulf\""},
        ErrorCase{"\"pmEnd+Na = 1",
                  "the rule \"\"pmEnd+Na = 1\" cannot be read at character 1: "
                  "the quoted name has no closing \""},
        ErrorCase{"\"\" = 1",
                  "the rule \"\"\" = 1\" cannot be read at character 1: the quoted name is empty"},
        ErrorCase{"3 >= 2",
                  "the rule \"3 >= 2\" cannot be read at character 1: it names no counted group"},
        ErrorCase{"Hex <= 1000001",
                  "the rule \"Hex <= 1000001\" cannot be read at character 8: "
                  "a number of a rule is at most 1000000"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) {
      return "Case" + std::to_string(info.index);
    });

// Groups a form leaves out have no count but 0: the shipped rules name
// NeuGc, which many forms do not count. The rule keeps their names, for the
// warning and the report.
TEST(RuleReading, GroupsTheFormDoesNotCountAreZero) {
  const CountRule rule =
      ParseCountRule("NeuAc + NeuGc + neugc <= HexNAc - 2 + \"2-AB\"", GlycanForm(), GlycanGroups);
  EXPECT_EQ(rule.Coefficients, (Coefficients{0, -1, 1}));
  EXPECT_EQ(rule.Constant, 2);
  EXPECT_EQ(rule.UncountedNames, (std::vector<std::string>{"NeuGc", "2-AB"}));
  EXPECT_EQ(rule.Text, "NeuAc + NeuGc + neugc <= HexNAc - 2 + \"2-AB\"");
}

TEST(RuleErrors, ANameOfTwoCountedGroupsIsAmbiguous) {
  FormState form = GlycanForm();
  form.Rows[3].Name = "hex";
  try {
    ParseCountRule("HEX >= 1", form, GlycanGroups);
    FAIL() << "read without an error";
  } catch (const NotationError& error) {
    EXPECT_STREQ(error.what(),
                 "the rule \"HEX >= 1\" cannot be read at character 1: \"HEX\" names more than "
                 "one counted group (rows 1 and 4)");
  }
}

TEST(RuleErrors, NumbersThatAddUpBeyondTheBoundAreRefused) {
  // Coefficients and constants stay within 10^9, so that a rule's value
  // over the largest counts fits in 64 bits: Hex + 1000 times 1000000 Hex
  // crosses it at the last term.
  std::string text = "Hex";
  for (int i = 0; i < 1000; ++i) text += "+1000000 Hex";
  text += ">=0";
  try {
    ParseCountRule(text, GlycanForm(), GlycanGroups);
    FAIL() << "read without an error";
  } catch (const NotationError& error) {
    EXPECT_EQ(error.Reason(), "the rule's numbers add up to more than 1000000000");
    EXPECT_EQ(error.Offset(), std::size_t{3 + 999 * 12 + 9});  // the name of the last term
  }
}

struct KeepCase {
  const char* Rule;
  std::array<int, MaxGroups> Counts;
  bool Kept;
};

void PrintTo(const KeepCase& c, std::ostream* out) { *out << c.Rule; }

class RuleKeeping : public ::testing::TestWithParam<KeepCase> {};

TEST_P(RuleKeeping, ComparesBothSides) {
  const CountRule rule = ParseCountRule(GetParam().Rule, GlycanForm(), GlycanGroups);
  EXPECT_EQ(rule.KeptBy(GetParam().Counts), GetParam().Kept);
}

// Each comparison on both sides of its bound, and at it.
INSTANTIATE_TEST_SUITE_P(
    Counts, RuleKeeping,
    ::testing::Values(KeepCase{"NeuAc <= HexNAc - 2", {5, 4, 2}, true},
                      KeepCase{"NeuAc <= HexNAc - 2", {5, 4, 3}, false},
                      KeepCase{"NeuAc <= HexNAc - 2", {5, 3, 0}, true},
                      KeepCase{"Hex >= 3", {3}, true}, KeepCase{"Hex >= 3", {2}, false},
                      KeepCase{"dHex < HexNAc", {0, 2, 0, 1}, true},
                      KeepCase{"dHex < HexNAc", {0, 2, 0, 2}, false},
                      KeepCase{"2 NeuAc > Hex", {3, 0, 2}, true},
                      KeepCase{"2 NeuAc > Hex", {4, 0, 2}, false},
                      KeepCase{"\"pmEnd+Na\" = 1", {0, 0, 0, 0, 1}, true},
                      KeepCase{"\"pmEnd+Na\" = 1", {0, 0, 0, 0, 0}, false},
                      KeepCase{"\"pmEnd+Na\" = 1", {0, 0, 0, 0, 2}, false},
                      // The largest counts with the largest numbers stay exact.
                      KeepCase{"1000000 Hex - 1000000 HexNAc = 0", {32767, 32767}, true},
                      KeepCase{"1000000 Hex - 1000000 HexNAc = 0", {32767, 32766}, false}));

}  // namespace
}  // namespace kestrin
