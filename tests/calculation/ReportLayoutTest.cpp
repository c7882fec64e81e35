// The report's byte layout, written from hand-built hits.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <sstream>

#include "calculation/ReportWriter.h"
#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/HitList.h"
#include "core/SearchSettings.h"
#include "files/LineWriter.h"

namespace kestrin {
namespace {

Hit MakeHit(double ratio, std::array<std::int16_t, MaxGroups> counts) { return Hit{ratio, counts}; }

const std::array<std::int16_t, MaxGroups> Zeros{};

// The bytes the report writer writes for the form and the hits.
std::string Results(const FormState& state, const HitList& hits) {
  std::ostringstream out;
  LineWriter writer(out);
  WriteReportResults(writer, state, DeriveSearchSettings(state), hits);
  return out.str();
}

std::string Header(const FormState& state) {
  std::ostringstream out;
  LineWriter writer(out);
  WriteReportHeader(writer, state, DeriveSearchSettings(state));
  return out.str();
}

const std::string ResultsPreamble =
    "The total number of nonzero combinations found in the range is ";
const std::string Note =
    "Combinations with less than minimum numbers specified will not be displayed\r\n\r\n";

TEST(ReportLayout, LongRatiosStandAloneAndNineCharactersFitColumnTen) {
  FormState state;
  HitList hits;
  hits.Store(MakeHit(185.08003, {1, 2, 0, 0, 0, 0, 0, 0}));
  hits.Store(MakeHit(1234.567, Zeros));
  hits.Store(MakeHit(-12.5, {3, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Results(state, hits),
            ResultsPreamble + " 3\r\n" + Note +
                "Mass     A                                                   \r\n"
                // " 185.08003" is ten characters: past column 10, so the line
                // ends and the counts continue from column 10.
                " 185.08003\r\n"
                "          1       2     0       0       0       0       0     0\r\n"
                // " 1234.567" ends in column 9: the first count follows at once.
                " 1234.567 0       0     0       0       0       0       0     0\r\n"
                "-12.5     3       0     0       0       0       0       0     0\r\n");
}

TEST(ReportLayout, LongNamesBreakTheTableHeader) {
  FormState state;
  const char* names[] = {"Glucosamine", "Sixsix", "C", "D", "E", "F", "Seven77", "Last group"};
  for (int k = 0; k < MaxGroups; ++k) state.Rows[k].Name = names[k];
  EXPECT_EQ(Results(state, HitList{}),
            ResultsPreamble + " 0\r\n" + Note +
                // "Glucosamine" runs past column 18: the line ends there and
                // row 1's name starts in column 18 of a new line. "Sixsix"
                // fills its six columns and runs into row 2's name; "Seven77"
                // passes column 62, so "Last group" starts a line of its own.
                "Mass     Glucosamine\r\n"
                "                 SixsixC       D       E       F       Seven77\r\n"
                "                                                             Last group\r\n");
}

TEST(ReportLayout, MinimumCountsAndZeroRatiosHideRowsButCount) {
  FormState state;
  state.Rows[0] = {"A", "10", "3", "1.5"};
  state.Rows[1] = {"B", "1", "3", "0"};
  state.Rows[2] = {"", "", "", "9"};  // beyond the counted groups: not tested
  HitList hits;
  hits.Store(MakeHit(0, Zeros));
  hits.Store(MakeHit(11, {1, 1, 0, 0, 0, 0, 0, 0}));
  hits.Store(MakeHit(21, {2, 1, 0, 0, 0, 0, 0, 0}));
  hits.Store(MakeHit(3, {0, 3, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Results(state, hits),
            ResultsPreamble + " 4\r\n" + Note +
                "Mass     A       B                                           \r\n"
                " 21       2       1     0       0       0       0       0     0\r\n");
}

TEST(ReportLayout, HeaderQuotesTheFormAsTypedForEachCountedGroup) {
  FormState state;
  state.IonDescription = "  my ion, 2+ ";
  state.Charge = "2.0";
  state.LowMass = "1,5";
  state.HighMass = " 900";
  state.Rows[0] = {"Hex", "162.0528", "12.7", "x"};
  state.Rows[1] = {"", "203.0794", "8", ""};
  EXPECT_EQ(Header(state),
            "Ion description:    my ion, 2+ \r\n"
            "The total number of possible groups= 2\r\n"
            "The charge of the molecule is 2.0\r\n"
            "The number of combinations is  117\r\n"
            "Nonzero combinations in the range \r\n"
            "     low mass = 1,5 to high mass =  900 will be displayed\r\n"
            "Maximum number of Hex groups is  12\r\n"
            "Minimum number of Hex groups is  x\r\n"
            "Maximum number of  groups is  8\r\n"
            "Minimum number of  groups is  \r\n");
}

TEST(ReportLayout, HeaderStatesEachRuleAfterTheMinimumCounts) {
  FormState state;
  state.Rows[0] = {"Hex", "162.0528", "12", "0"};
  state.Rows[1] = {"HexNAc", "203.0794", "8", "2"};
  state.Rows[2] = {"pm+Na", "22.98922", "1", "0"};
  SearchSettings settings = DeriveSearchSettings(state);
  auto rules = std::make_shared<CountRules>();
  for (const char* text : {"hexnac >= 2", "2*Hex<=3 HexNAc+1", "\"PM+NA\" = 1"}) {
    rules->push_back(ParseCountRule(text, state, settings.GroupCount));
  }
  settings.Rules = std::move(rules);
  std::ostringstream out;
  LineWriter writer(out);
  WriteReportHeader(writer, state, settings);
  EXPECT_EQ(out.str(),
            "Ion description:  Ion 1\r\n"
            "The total number of possible groups= 3\r\n"
            "The charge of the molecule is 1\r\n"
            "The number of combinations is  234\r\n"
            "Nonzero combinations in the range \r\n"
            "     low mass = 100 to high mass = 500 will be displayed\r\n"
            "Maximum number of Hex groups is  12\r\n"
            "Minimum number of Hex groups is  0\r\n"
            "Maximum number of HexNAc groups is  8\r\n"
            "Minimum number of HexNAc groups is  2\r\n"
            "Maximum number of pm+Na groups is  1\r\n"
            "Minimum number of pm+Na groups is  0\r\n"
            "Rule: HexNAc >= 2\r\n"
            "Rule: 2 Hex <= 3 HexNAc + 1\r\n"
            "Rule: \"pm+Na\" = 1\r\n");
}

}  // namespace
}  // namespace kestrin
