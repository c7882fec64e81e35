/*
 * Reads ion notations such as "[M+2H]2+" and chemical formulas, and checks the charges, masses,
 * atom counts and error messages that come out. Most checks are tables: a case struct holds a text
 * with its expected result, and INSTANTIATE_TEST_SUITE_P feeds the entries one by one to the
 * fixture's test. Malformed ion types, ion lists and formulas share ErrorCase and
 * ExpectNotationError, which hold the readers to exact wording and position. The closing test
 * joins both sides, building glycan masses from formulas and m/z values from ions. Expected masses
 * rest on the element masses listed below, so changing those means working the numbers out again.
 */
#include "core/IonType.h"

#include <gtest/gtest.h>

#include <cctype>
#include <charconv>
#include <string>
#include <utility>
#include <vector>

#include "core/ElementMasses.h"

namespace kestrin {
namespace {

// The element masses these expectations are worked out from, in u:
//   H 1.007825031898, C 12, N 14.00307400425, O 15.99491461926,
//   Na 22.98976928195, K 38.96370648482, Cl 34.968852694,
//   electron 0.000548579909065.

// A test name from a notation text: "[M+2H]2+" gives "MPlus2H_2Plus".
std::string NameOf(std::string_view text) {
  // GoogleTest takes only letters, digits and underscores in a parameter's name and refuses
  // duplicates within one instantiation. Signs therefore become words, and the closing bracket
  // becomes an underscore that keeps adduct and charge apart: "[M+H2]+" gives "MPlusH2_Plus" but
  // "[M+H]2+" gives "MPlusH_2Plus". Other characters, the opening bracket among them, are dropped.
  std::string name;
  for (const char c : text) {
    // The cast is needed because isalnum is undefined for a negative char.
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
    if (c == '+') name += "Plus";
    if (c == '-') name += "Minus";
    if (c == ']' || c == ',') name += '_';
  }
  // A parameter's name may not be empty, so a text that leaves nothing gets a word instead. Two
  // such texts in one table would clash.
  return name.empty() ? "Empty" : name;
}

// Charge is signed, and AdductMass is in u with the electrons gained or lost already counted, so
// it can be negative. GoogleTest finds PrintTo through the argument's type and shows the notation
// in a failure report instead of raw bytes.
struct IonCase {
  const char* Text;
  int Charge;
  double AdductMass;
  friend void PrintTo(const IonCase& c, std::ostream* out) { *out << c.Text; }
};

class IonTypeValue : public ::testing::TestWithParam<IonCase> {};

TEST_P(IonTypeValue, HasItsChargeAndAdductMass) {
  const IonType ion = ParseIonType(GetParam().Text);
  // The text must come back as it was written, not normalised: "[M+H]1+" keeps its 1 although it
  // equals "[M+H]+" in charge and mass.
  EXPECT_EQ(ion.Text, GetParam().Text);
  EXPECT_EQ(ion.Charge, GetParam().Charge);
  // The expected masses are decimal sums done by hand, while the parser adds doubles, so the last
  // digits may differ. The tolerance of 1e-9 u is still far below the electron's mass of about
  // 5.5e-4 u, so a forgotten or doubled electron fails.
  EXPECT_NEAR(ion.AdductMass, GetParam().AdductMass, 1e-9);
}

// Each expected mass is the signed sum of the terms' atoms less the charge times the electron's
// mass, so a negative charge adds electrons. With no term only the electrons remain: "[M]2-" gives
// 0 + 2 * 0.000548579909065 = 0.001097159818130.
INSTANTIATE_TEST_SUITE_P(
    Notation, IonTypeValue,
    ::testing::Values(
        // H - e = 1.007825031898 - 0.000548579909065
        IonCase{"[M+H]+", 1, 1.007276451988935},
        // 2H - 2e = 2.015650063796 - 0.00109715981813
        IonCase{"[M+2H]2+", 2, 2.014552903977870},
        // 3H - 3e = 3.023475095694 - 0.001645739727195
        IonCase{"[M+3H]3+", 3, 3.021829355966805},
        // A count of 1 written out is the same charge.
        IonCase{"[M+H]1+", 1, 1.007276451988935},
        // Na - e = 22.98976928195 - 0.000548579909065
        IonCase{"[M+Na]+", 1, 22.989220702040935},
        // K - e = 38.96370648482 - 0.000548579909065
        IonCase{"[M+K]+", 1, 38.963157904910935},
        // N + 4H - e = 14.00307400425 + 4.031300127592 - 0.000548579909065
        IonCase{"[M+NH4]+", 1, 18.033825551932935},
        // H + Na - 2e = 1.007825031898 + 22.98976928195 - 0.00109715981813
        IonCase{"[M+H+Na]2+", 2, 23.996497154029870},
        // Water lost: -(2H + O) + H - e = -18.010564683056 + 1.007825031898 - e
        IonCase{"[M-H2O+H]+", 1, -17.003288231067065},
        // -H + e = -1.007825031898 + 0.000548579909065
        IonCase{"[M-H]-", -1, -1.007276451988935},
        // -2H + 2e = -2.015650063796 + 0.00109715981813
        IonCase{"[M-2H]2-", -2, -2.014552903977870},
        // Cl + e = 34.968852694 + 0.000548579909065
        IonCase{"[M+Cl]-", -1, 34.969401273909065},
        // Formate, H + C + 2O + e = 1.007825031898 + 12 + 31.98982923852 + e
        IonCase{"[M+HCOO]-", -1, 44.998202850327065},
        // Acetate, 2C + 3H + 2O + e = 24 + 3.023475095694 + 31.98982923852 + e
        IonCase{"[M+C2H3O2]-", -1, 59.013852914123065},
        // Na - 2H + e = 22.98976928195 - 2.015650063796 + 0.000548579909065
        IonCase{"[M+Na-2H]-", -1, 20.974667798063065},
        // No term: M less one electron, or with two more.
        IonCase{"[M]+", 1, -0.000548579909065}, IonCase{"[M]2-", -2, 0.001097159818130},
        // Neutral terms alone, and a term of no known charge, leave the
        // charge as written. -(2H + O) - e; 2Na - 2e; Fe - 2e.
        IonCase{"[M-H2O]+", 1, -18.011113262965065}, IonCase{"[M+Na2]2+", 2, 45.978441404081870},
        IonCase{"[M+Fe]2+", 2, 55.933838377181870}),
    [](const auto& info) { return NameOf(info.param.Text); });

// The divisor is the size of the charge, so a negative ion also has a positive m/z. For a mass of
// 1000, "[M+2H]2+" gives 1002.014552904 / 2 = 501.007276452 and "[M-2H]2-" gives 997.985447096 / 2
// = 498.992723548.
TEST(IonTypeMz, AddsTheAdductToTheWholeMassThenDividesByTheCharge) {
  const IonType doubly = ParseIonType("[M+2H]2+");
  EXPECT_DOUBLE_EQ(doubly.Mz(1000), (1000 + doubly.AdductMass) / 2);
  const IonType negative = ParseIonType("[M-2H]2-");
  EXPECT_DOUBLE_EQ(negative.Mz(1000), (1000 + negative.AdductMass) / 2);
}

// What serves as the test's name, because Text may be empty or full of signs. It must therefore be
// alphanumeric and unique within its table, though different tables may reuse a name such as
// "Empty".
struct ErrorCase {
  const char* What;
  const char* Text;
  const char* Message;
  friend void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.What; }
};

class IonTypeError : public ::testing::TestWithParam<ErrorCase> {};

// Expects `read` of the case's text to throw NotationError with its message.
template <typename Reader>
void ExpectNotationError(Reader read, const ErrorCase& c) {
  // Only NotationError is caught here. An exception of another type leaves the function and
  // GoogleTest reports it as a failure of the test.
  try {
    read(c.Text);
    // Reached only when the reader returned normally. ADD_FAILURE records the failure, so a text
    // that is wrongly accepted cannot pass unnoticed.
    ADD_FAILURE() << "no error";
  } catch (const NotationError& error) {
    // STREQ compares the characters, where EXPECT_EQ on two C strings would compare pointers.
    EXPECT_STREQ(error.what(), c.Message);
  }
}

TEST_P(IonTypeError, NamesTheTextWhereAndWhy) { ExpectNotationError(ParseIonType, GetParam()); }

// Positions count from 1 within the quoted text, and one past the end means that the text stopped
// too early: "[M+H" has 4 characters and fails at 5. A bad count is reported at its first digit,
// as with the 0 of "[M+H0]+" at 5. A charge that disagrees with the adducts is reported where the
// charge begins: in "[M+CHO2-H2O]+" that is 13, with CHO2 carrying 1- and the water nothing.
INSTANTIATE_TEST_SUITE_P(
    Notation, IonTypeError,
    ::testing::Values(
        ErrorCase{"Empty", "", "the ion type \"\" cannot be read at character 1: expected \"[M\""},
        ErrorCase{"NoBracket", "M+H]+",
                  "the ion type \"M+H]+\" cannot be read at character 1: expected \"[M\""},
        ErrorCase{"SmallM", "[m+H]+",
                  "the ion type \"[m+H]+\" cannot be read at character 2: expected \"M\""},
        ErrorCase{"Dimer", "[2M+H]+",
                  "the ion type \"[2M+H]+\" cannot be read at character 2: multimers such as "
                  "\"2M\" are not supported"},
        ErrorCase{"Decamer", "[10M+Na]+",
                  "the ion type \"[10M+Na]+\" cannot be read at character 2: multimers such as "
                  "\"10M\" are not supported"},
        ErrorCase{"NoSignBeforeATerm", "[MH]+",
                  "the ion type \"[MH]+\" cannot be read at character 3: expected \"+\", \"-\" "
                  "or \"]\""},
        ErrorCase{"BlankInside", "[M + H]+",
                  "the ion type \"[M + H]+\" cannot be read at character 3: expected \"+\", "
                  "\"-\" or \"]\""},
        ErrorCase{"NoClosingBracket", "[M+H",
                  "the ion type \"[M+H\" cannot be read at character 5: expected \"+\", \"-\" "
                  "or \"]\""},
        ErrorCase{"SignAlone", "[M+]+",
                  "the ion type \"[M+]+\" cannot be read at character 4: expected an element "
                  "symbol"},
        ErrorCase{"CountAlone", "[M+2]+",
                  "the ion type \"[M+2]+\" cannot be read at character 5: expected an element "
                  "symbol"},
        ErrorCase{"UnknownElement", "[M+Xx]+",
                  "the ion type \"[M+Xx]+\" cannot be read at character 4: unknown element "
                  "\"Xx\""},
        ErrorCase{"UnknownElementInAFormula", "[M+NH4Q]+",
                  "the ion type \"[M+NH4Q]+\" cannot be read at character 7: unknown element "
                  "\"Q\""},
        ErrorCase{"CountOfZero", "[M+0H]+",
                  "the ion type \"[M+0H]+\" cannot be read at character 4: a count of 0"},
        ErrorCase{"ElementCountOfZero", "[M+H0]+",
                  "the ion type \"[M+H0]+\" cannot be read at character 5: a count of 0"},
        ErrorCase{"CountTooLarge", "[M+99999999999H]+",
                  "the ion type \"[M+99999999999H]+\" cannot be read at character 4: a count "
                  "too large"},
        ErrorCase{"ChargeOfZero", "[M+H]0+",
                  "the ion type \"[M+H]0+\" cannot be read at character 6: a charge of 0"},
        ErrorCase{"ChargeTooLarge", "[M+H]99999999999+",
                  "the ion type \"[M+H]99999999999+\" cannot be read at character 6: a charge "
                  "too large"},
        ErrorCase{"NoCharge", "[M+H]",
                  "the ion type \"[M+H]\" cannot be read at character 6: expected the charge, "
                  "such as \"+\", \"2+\" or \"-\""},
        ErrorCase{"ChargeWithoutSign", "[M+H]2",
                  "the ion type \"[M+H]2\" cannot be read at character 7: expected the charge, "
                  "such as \"+\", \"2+\" or \"-\""},
        // Adducts of known charges that sum to another, and a sum of 0;
        // neutral terms alone and unknown formulas are checked by none.
        ErrorCase{"CarriersOfTheOtherSign", "[M+2H]2-",
                  "the ion type \"[M+2H]2-\" cannot be read at character 7: its adducts carry "
                  "a charge of 2+, not 2-"},
        ErrorCase{"CarriersOfAnotherCount", "[M+H]2+",
                  "the ion type \"[M+H]2+\" cannot be read at character 6: its adducts carry "
                  "a charge of 1+, not 2+"},
        ErrorCase{"CarriersOfAnionsInAnyOrder", "[M+CHO2-H2O]+",
                  "the ion type \"[M+CHO2-H2O]+\" cannot be read at character 13: its adducts "
                  "carry a charge of 1-, not 1+"},
        ErrorCase{"CarriersThatCancel", "[M+Na-H]-",
                  "the ion type \"[M+Na-H]-\" cannot be read at character 9: its adducts "
                  "carry no charge, not 1-"},
        ErrorCase{"SignBeforeTheCount", "[M+2H]+2",
                  "the ion type \"[M+2H]+2\" cannot be read at character 8: expected nothing "
                  "after the charge"}),
    [](const auto& info) { return std::string(info.param.What); });

TEST(IonTypeList, KeepsTheOrderAndDropsBlanksAroundItems) {
  const std::vector<IonType> ions = ParseIonTypes(" [M+H]+ ,\t[M+2H]2+,[M-H]-\t");
  // An assertion that ends the test, since the lines below index three elements and would read
  // past the end of a shorter list.
  ASSERT_EQ(ions.size(), 3u);
  EXPECT_EQ(ions[0].Text, "[M+H]+");
  EXPECT_EQ(ions[1].Text, "[M+2H]2+");
  EXPECT_EQ(ions[1].Charge, 2);
  EXPECT_EQ(ions[2].Text, "[M-H]-");
  EXPECT_EQ(ions[2].Charge, -1);
  // A list without a comma is a list of one.
  EXPECT_EQ(ParseIonTypes("[M+Na]+").size(), 1u);
}

class IonListError : public ::testing::TestWithParam<ErrorCase> {};

// A fault in the list itself quotes the whole list and counts from its start. A fault inside an
// item quotes that item alone and counts from the item's own first character.
TEST_P(IonListError, NamesTheListOrTheItem) { ExpectNotationError(ParseIonTypes, GetParam()); }

// In "[M+H]+,,[M+Na]+" the first item fills 1 to 6 and its comma is 7, so the missing item is
// noticed at the second comma, 8. Blanks are passed over first, which moves the position in
// "BlankItem" to 10. In "BadItem" the unknown symbol stands at 12 in the list but is reported at
// 4, its place within "[M+Xx]+".
INSTANTIATE_TEST_SUITE_P(
    Lists, IonListError,
    ::testing::Values(
        ErrorCase{"Empty", "",
                  "the ion list \"\" cannot be read at character 1: expected an ion type"},
        ErrorCase{"EmptyItem", "[M+H]+,,[M+Na]+",
                  "the ion list \"[M+H]+,,[M+Na]+\" cannot be read at character 8: expected an "
                  "ion type"},
        ErrorCase{"BlankItem", "[M+H]+, \t,[M+Na]+",
                  "the ion list \"[M+H]+, \t,[M+Na]+\" cannot be read at character 10: expected "
                  "an ion type"},
        ErrorCase{"TrailingComma", "[M+H]+,",
                  "the ion list \"[M+H]+,\" cannot be read at character 8: expected an ion "
                  "type"},
        ErrorCase{"BadItem", "[M+H]+, [M+Xx]+",
                  "the ion type \"[M+Xx]+\" cannot be read at character 4: unknown element "
                  "\"Xx\""}),
    [](const auto& info) { return std::string(info.param.What); });

// Formula is also the test's name, unchanged, so an entry must be purely alphanumeric and must not
// repeat another.
struct FormulaCase {
  const char* Formula;
  double Mass;
  friend void PrintTo(const FormulaCase& c, std::ostream* out) { *out << c.Formula; }
};

class FormulaMassValue : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(FormulaMassValue, SumsTheElementsMasses) {
  EXPECT_NEAR(FormulaMass(GetParam().Formula), GetParam().Mass, 1e-9);
}

// These are masses of neutral formulas, with no electron correction. HCOO here plus one electron,
// 44.997654270418 + 0.000548579909065, is the adduct mass expected of "[M+HCOO]-" above.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaMassValue,
    ::testing::Values(
        // 6C + 10H + 5O = 72 + 10.07825031898 + 79.9745730963
        FormulaCase{"C6H10O5", 162.052823415280},
        // 8C + 13H + N + 5O = 96 + 13.101725414674 + 14.00307400425 + 79.9745730963
        FormulaCase{"C8H13NO5", 203.079372515224},
        // 6C + 10H + 4O = 72 + 10.07825031898 + 63.97965847704
        FormulaCase{"C6H10O4", 146.057908796020},
        // 11C + 17H + N + 8O = 132 + 17.133025542266 + 14.00307400425 + 127.95931695408
        FormulaCase{"C11H17NO8", 291.095416500596},
        // 2H + O = 2.015650063796 + 15.99491461926
        FormulaCase{"H2O", 18.010564683056},
        // A symbol may stand more than once: H + C + O + O = C + H + 2O.
        FormulaCase{"HCOO", 44.997654270418}, FormulaCase{"CHO2", 44.997654270418},
        // Two-letter symbols: Na + Cl = 22.98976928195 + 34.968852694
        FormulaCase{"NaCl", 57.95862197595}, FormulaCase{"C", 12}),
    [](const auto& info) { return std::string(info.param.Formula); });

class FormulaMassError : public ::testing::TestWithParam<ErrorCase> {};

// The counts are read by the same rules, under the same errors.
TEST_P(FormulaMassError, NamesTheFormulaWhereAndWhy) {
  // FormulaMass is called with a text here and with an ElementFormula in FormulaCounts, so the
  // lambda settles which argument is meant. ParseFormula can be passed by name.
  ExpectNotationError([](std::string_view text) { return FormulaMass(text); }, GetParam());
  ExpectNotationError(ParseFormula, GetParam());
}

// Unlike the blanks around list items, a blank in a formula is an error, reported at its own
// position. An unknown symbol is reported at its first letter and a bad count at its first digit:
// the 0 of "CH0" is character 3.
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaMassError,
    ::testing::Values(
        ErrorCase{"Empty", "",
                  "the formula \"\" cannot be read at character 1: expected an element symbol"},
        ErrorCase{"SmallLetterFirst", "h2o",
                  "the formula \"h2o\" cannot be read at character 1: expected an element "
                  "symbol"},
        ErrorCase{"Blank", "C6 H10",
                  "the formula \"C6 H10\" cannot be read at character 3: expected an element "
                  "symbol"},
        ErrorCase{"StrayCharacter", "C6H1x",
                  "the formula \"C6H1x\" cannot be read at character 5: expected an element "
                  "symbol"},
        // A capital and a small letter are one symbol: "Co" is cobalt, not C and O.
        ErrorCase{"Cobalt", "Co",
                  "the formula \"Co\" cannot be read at character 1: unknown element \"Co\""},
        ErrorCase{"CountOfZero", "CH0",
                  "the formula \"CH0\" cannot be read at character 3: a count of 0"},
        ErrorCase{"CountTooLarge", "C99999999999",
                  "the formula \"C99999999999\" cannot be read at character 2: a count too "
                  "large"}),
    [](const auto& info) { return std::string(info.param.What); });

// The counts of a formula, written element by element in the table's
// symbols: {"C", 6}, {"H", 10}, ...
using Counts = std::vector<std::pair<std::string, int>>;

// Looks each symbol up in the element table and adds its count there, so the order of the pairs
// does not matter and negative counts work for lost atoms. Symbols must be spelled as in the
// table, because one that matches no entry adds nothing.
ElementFormula FormulaOf(const Counts& counts) {
  ElementFormula formula;
  for (const auto& [symbol, count] : counts) {
    for (std::size_t i = 0; i < ElementTableSize; ++i) {
      if (ElementSymbolAt(i) == symbol) formula.Counts[i] += count;
    }
  }
  return formula;
}

// Elements may be listed in any order. Hill is the one canonical text that the counts must be
// written back as, which often differs from Text.
struct HillCase {
  const char* Text;
  Counts Elements;
  const char* Hill;
};

class FormulaCounts : public ::testing::TestWithParam<HillCase> {};

TEST_P(FormulaCounts, AreReadAndWrittenInHillOrder) {
  const ElementFormula formula = ParseFormula(GetParam().Text);
  EXPECT_EQ(formula, FormulaOf(GetParam().Elements));
  EXPECT_EQ(HillFormulaText(formula), GetParam().Hill);
  // The mass computed from the counts must agree with the mass computed from the text. The
  // tolerance allows for sums of doubles that may be taken in a different order.
  EXPECT_NEAR(FormulaMass(formula), FormulaMass(GetParam().Text), 1e-9);
}

// A count of 1 is left unwritten. "C2H6ONa" has carbon, so C and H lead and Na precedes O, giving
// "C2H6NaO". "HPO3" has none, so H, O and P simply follow the alphabet, giving "HO3P".
INSTANTIATE_TEST_SUITE_P(
    Formulas, FormulaCounts,
    ::testing::Values(
        HillCase{"C62H104N4O46", {{"C", 62}, {"H", 104}, {"N", 4}, {"O", 46}}, "C62H104N4O46"},
        // A symbol that stands twice adds up; C and H lead, the others follow
        // alphabetically.
        HillCase{"HCOO", {{"H", 1}, {"C", 1}, {"O", 2}}, "CHO2"},
        HillCase{"OSC2H6", {{"C", 2}, {"H", 6}, {"O", 1}, {"S", 1}}, "C2H6OS"},
        HillCase{"C2H6ONa", {{"C", 2}, {"H", 6}, {"O", 1}, {"Na", 1}}, "C2H6NaO"},
        // Without carbon every element is alphabetical, H included.
        HillCase{"H2O", {{"H", 2}, {"O", 1}}, "H2O"},
        HillCase{"NaCl", {{"Na", 1}, {"Cl", 1}}, "ClNa"},
        HillCase{"SO3", {{"S", 1}, {"O", 3}}, "O3S"},
        HillCase{"HPO3", {{"H", 1}, {"P", 1}, {"O", 3}}, "HO3P"}),
    [](const auto& info) { return NameOf(info.param.Text); });

// 2147483647 is the largest 32-bit signed integer, so each count is acceptable alone and only the
// running total for C overflows. The error is reported at the second C, character 12, after one
// letter and ten digits.
TEST(FormulaCounts, BeyondTheRangeOfInt32AreRefused) {
  ExpectNotationError(ParseFormula,
                      {"Overflow", "C2147483647C",
                       "the formula \"C2147483647C\" cannot be read at character 12: more "
                       "atoms of C than Kestrin can count"});
}

// Counts are net and signed over all terms: in "[M-H2O+H]+" hydrogen is -2 + 1 = -1 and oxygen -1.
// Electrons are not atoms, so "[M]+" has an empty formula although its adduct mass is not zero.
TEST(IonTypeAdducts, HoldTheirTermsAtoms) {
  EXPECT_EQ(ParseIonType("[M-H]-").AdductFormula, FormulaOf({{"H", -1}}));
  EXPECT_EQ(ParseIonType("[M+2H]2+").AdductFormula, FormulaOf({{"H", 2}}));
  EXPECT_EQ(ParseIonType("[M+HCOO]-").AdductFormula, FormulaOf({{"C", 1}, {"H", 1}, {"O", 2}}));
  EXPECT_EQ(ParseIonType("[M+H+Na]2+").AdductFormula, FormulaOf({{"H", 1}, {"Na", 1}}));
  EXPECT_EQ(ParseIonType("[M-H2O+H]+").AdductFormula, FormulaOf({{"H", -1}, {"O", -1}}));
  EXPECT_EQ(ParseIonType("[M]+").AdductFormula, ElementFormula{});
}

// Two decimals, as published tables round.
std::string Rounded(double mass) {
  char buffer[64];
  // to_chars writes no terminating null, so the returned end pointer is what delimits the text.
  // Fixed format keeps trailing zeros, which the string comparisons below depend on, as in
  // "945.30".
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, mass, std::chars_format::fixed, 2).ptr;
  return std::string(buffer, end);
}

TEST(PublishedGlycanMasses, AgreeWithTheTablesToTheirTwoDecimals) {
  // The first four are residues, sugars less the water lost when they are linked: C6H10O5 is
  // C6H12O6 without H2O. A whole glycan therefore needs one water added once, however many
  // residues it has.
  const double hex = FormulaMass("C6H10O5");
  const double hexNAc = FormulaMass("C8H13NO5");
  const double dHex = FormulaMass("C6H10O4");
  const double neuAc = FormulaMass("C11H17NO8");
  const double water = FormulaMass("H2O");

  const double core = 3 * hex + 2 * hexNAc + water;  // Hex3HexNAc2, the N-glycan core
  // 3 * 162.052823 + 2 * 203.079373 + 18.010565 = 910.327780, which rounds to 910.33.
  EXPECT_EQ(Rounded(core), "910.33");
  EXPECT_EQ(Rounded(ParseIonType("[M+H]+").Mz(core)), "911.34");
  // The unrounded core mass goes into Mz, so rounding happens once, at the end: (910.327780 +
  // 2.014553) / 2 = 456.171166.
  EXPECT_EQ(Rounded(ParseIonType("[M+2H]2+").Mz(core)), "456.17");
  EXPECT_EQ(Rounded(ParseIonType("[M+Na]+").Mz(core)), "933.32");
  EXPECT_EQ(Rounded(ParseIonType("[M+Cl]-").Mz(core)), "945.30");

  // Hex5HexNAc4dHex1NeuAc2, a core-fucosylated disialylated biantennary glycan.
  EXPECT_EQ(Rounded(5 * hex + 4 * hexNAc + dHex + 2 * neuAc + water), "2368.84");
}

}  // namespace
}  // namespace kestrin
