/*
 * Turns forms filled in by hand into search settings and compares the numbers with expected ones.
 * A FormState holds texts; DeriveSearchSettings reads its masses and maxima and returns group
 * counts, floored maxima and the number of combinations. CheckSearchLimits then takes the same
 * form together with the settings derived from it, and gives back a message naming the field at
 * fault, or no value when the form is within the limits.
 */
#include "core/SearchSettings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fills rows from 0 on and leaves the rest at their defaults. k is not checked, so a caller may
// pass no more masses than the form has rows.
FormState WithMasses(std::initializer_list<const char*> masses) {
  FormState state;
  int k = 0;
  for (const char* mass : masses) state.Rows[k++].Mass = mass;
  return state;
}

TEST(DeriveSearchSettings, InitialForm) {
  const SearchSettings s = DeriveSearchSettings(FormState{});
  EXPECT_EQ(s.GroupCount, 1);
  EXPECT_THAT(s.MaxCounts, ElementsAre(2, 0, 0, 0, 0, 0, 0, 0));
  // A maximum of 2 means counts 0, 1 and 2, hence 3 combinations; the rows of maximum 0 multiply
  // by 1.
  EXPECT_EQ(s.TotalCombinations, 3);
  EXPECT_EQ(s.VariedCount, 1);
  EXPECT_EQ(s.ChargeValue, 1);
  EXPECT_EQ(s.LowValue, 100);
  EXPECT_EQ(s.HighValue, 500);
  EXPECT_THAT(s.MassValues, ElementsAre(100, 0, 0, 0, 0, 0, 0, 0));
}

struct GroupCountCase {
  std::vector<const char*> Masses;
  int Expected;
  friend void PrintTo(const GroupCountCase& c, std::ostream* out) {
    for (const char* mass : c.Masses) *out << '"' << mass << "\" ";
  }
};

class GroupCountTest : public ::testing::TestWithParam<GroupCountCase> {};

// Blank text, "0.0" and "abc" read as a zero mass and end the groups, while 0.01 and -3 do not.
// Masses after the end are ignored: "57", "", "71" gives 1.
TEST_P(GroupCountTest, EndsAtTheFirstZeroMassAfterRowZero) {
  const FormState state = [&] {
    FormState s;
    for (size_t k = 0; k < GetParam().Masses.size(); ++k) s.Rows[k].Mass = GetParam().Masses[k];
    return s;
  }();
  EXPECT_EQ(DeriveSearchSettings(state).GroupCount, GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Masses, GroupCountTest,
    ::testing::Values(GroupCountCase{{"57", "", "71"}, 1},
                      GroupCountCase{{"", "1", "2", "3", "4", "5", "6", "7"}, 8},
                      GroupCountCase{{"1", "2", "3", "0", "4", "5", "6", "7"}, 3},
                      GroupCountCase{{"1", "0.0", "3", "4", "5", "6", "7", "8"}, 1},
                      GroupCountCase{{"1", "abc", "3", "4", "5", "6", "7", "8"}, 1},
                      GroupCountCase{{"1", " ", "3", "4", "5", "6", "7", "8"}, 1},
                      GroupCountCase{{"1", "2", "3", "4", "5", "6", "7", "0.01"}, 8},
                      GroupCountCase{{"1", "-3", "3", "4", "5", "6", "7", "8"}, 8}));

TEST(DeriveSearchSettings, MaximaAreFlooredAndEmptyIsZero) {
  FormState state = WithMasses({"1", "1", "1", "1"});
  state.Rows[0].MaxCount = "2.9";
  state.Rows[1].MaxCount = "2";
  state.Rows[2].MaxCount = "";
  // Floored, not truncated: -0.5 becomes -1, not 0.
  state.Rows[3].MaxCount = "-0.5";
  EXPECT_THAT(DeriveSearchSettings(state).MaxCounts, ElementsAre(2, 2, 0, -1, 0, 0, 0, 0));
}

TEST(DeriveSearchSettings, TotalCombinationsGoesBeyond32Bits) {
  FormState state = WithMasses({"1", "2", "3", "4"});
  // Four rows of 256 counts make 256^4 = 2^32, one more than an unsigned 32-bit number holds.
  for (int k = 0; k < 4; ++k) state.Rows[k].MaxCount = "255";
  EXPECT_EQ(DeriveSearchSettings(state).TotalCombinations, 4294967296.0);
}

TEST(DeriveSearchSettings, AZeroMaximumEndsTheVariedRowsButNotTheProduct) {
  FormState state = WithMasses({"1", "2", "3", "4"});
  state.Rows[0].MaxCount = "2";
  // Floors to 0: the row adds a factor of 1 and ends the varied rows, yet rows 2 and 3 still
  // multiply by 4 and 5, which makes 60.
  state.Rows[1].MaxCount = "0.5";
  state.Rows[2].MaxCount = "3";
  state.Rows[3].MaxCount = "4";
  const SearchSettings s = DeriveSearchSettings(state);
  EXPECT_EQ(s.VariedCount, 1);
  EXPECT_EQ(s.TotalCombinations, 3 * 1 * 4 * 5);
}

TEST(DeriveSearchSettings, RowZeroIsVariedEvenWithAZeroMaximum) {
  FormState state;
  state.Rows[0].MaxCount = "0";
  state.Rows[1].MaxCount = "3";
  EXPECT_EQ(DeriveSearchSettings(state).VariedCount, 2);
}

struct LimitCase {
  const char* What;
  FormState State;
  const char* MessagePart;  // nullptr: within the limits
  friend void PrintTo(const LimitCase& c, std::ostream* out) { *out << c.What; }
};

// The form is within the limits before the change, so a message comes from what the case itself
// changes. A plain function pointer is taken, so a case's lambda can capture nothing.
FormState Changed(void (*change)(FormState&)) {
  FormState state = WithMasses({"100", "50"});
  state.Rows[1].MaxCount = "3";
  change(state);
  return state;
}

class SearchLimitsTest : public ::testing::TestWithParam<LimitCase> {};

TEST_P(SearchLimitsTest, NamesTheFieldThatBreaksThem) {
  const LimitCase& c = GetParam();
  const auto message = CheckSearchLimits(c.State, DeriveSearchSettings(c.State));
  if (c.MessagePart == nullptr) {
    // The message is read only when the expectation fails, that is, when there is one.
    EXPECT_FALSE(message.has_value()) << *message;
  } else {
    ASSERT_TRUE(message.has_value());
    EXPECT_THAT(*message, HasSubstr(c.MessagePart));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, SearchLimitsTest,
    ::testing::Values(
        LimitCase{"initial", FormState{}, nullptr},
        LimitCase{"largest", Changed([](FormState& s) { s.Rows[1].MaxCount = "32766"; }), nullptr},
        LimitCase{"charge 0", Changed([](FormState& s) { s.Charge = "0"; }), "Charge is 0"},
        LimitCase{"charge text", Changed([](FormState& s) { s.Charge = "abc"; }), "Charge is 0"},
        LimitCase{"40000", Changed([](FormState& s) { s.Rows[1].MaxCount = "40000"; }),
                  "Maximum Number of row 2 is 40000"},
        LimitCase{"32767", Changed([](FormState& s) { s.Rows[0].MaxCount = "32767"; }),
                  "Maximum Number of row 1 (A) is 32767"},
        LimitCase{"negative", Changed([](FormState& s) { s.Rows[1].MaxCount = "-1"; }),
                  "row 2 is-1"},
        LimitCase{"beyond 16 bits", Changed([](FormState& s) { s.Rows[0].MaxCount = "1e10"; }),
                  "row 1 (A) is 10000000000"},
        // Row 2 is neither counted (row 2's mass is empty) nor varied (row 2
        // is the first zero maximum... after row 1), so its maximum is unused.
        LimitCase{"unused row", Changed([](FormState& s) {
                    // An empty maximum reads as 0 and ends the varied rows here, so the 40000
                    // after it is not reached.
                    s.Rows[2].MaxCount = "";
                    s.Rows[3].MaxCount = "40000";
                  }),
                  nullptr},
        // A varied row beyond the counted groups is still counted by the search.
        LimitCase{"varied, not counted",
                  Changed([](FormState& s) { s.Rows[2].MaxCount = "99999"; }), "row 3 is 99999"}),
    [](const auto& info) {
      std::string name = info.param.What;
      for (char& c : name) {
        // GoogleTest wants letters, digits and underscores in a test name: "beyond 16 bits"
        // becomes "beyond_16_bits". No two cases may end up with the same name.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace kestrin
