// The run's description: each setting's text, its limits, and what no
// composition can keep.
#include "annotation/AnnotationJob.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/SearchSettings.h"

namespace kestrin {
namespace {

// A job with every setting away from its default.
AnnotationJob EverySettingSet() {
  // Threads is not set here, and the table of expected texts has an empty one for it.
  AnnotationJob job;
  job.Ppm = 2.5;
  job.Da = 0.005;
  job.IonsText = "[M-H]-,[M-2H]2-";
  job.Isotopes = IsotopeScoring::On;
  job.IsotopeErrors = 2;
  job.GroupMassTablePath = "/t/groupmass.txt";
  job.FormulaTablePath = "/t/groupformula.txt";
  job.Selection.MsLevel = 2;
  // A range whose two ends are equal is written as one number, so these two give "1,3-5".
  job.Selection.Scans = std::vector<PositionRange>{{1, 1}, {3, 5}};
  job.Selection.MinIntensity = -1.5;
  job.Selection.Top = 40;
  job.RulesPath = "/t/rules.txt";
  job.RuleTexts = {"Hex >= 3", "NeuAc <= 2"};
  job.MinScore = 0.5;
  job.Recalibrate = MassRecalibration::On;
  return job;
}

TEST(AnnotationJob, EachSettingsTextReadsBackAndADefaultJobHasNone) {
  const AnnotationJob set = EverySettingSet();
  // Listed in the order of RunSettings, because the loop below pairs the two by index. A new
  // setting needs its entry at the same place.
  const std::vector<std::pair<std::string_view, std::string>> expected = {
      {"ppm", "2.5"},
      {"da", "0.005"},
      {"ions", "[M-H]-,[M-2H]2-"},
      {"isotopes", "1"},
      {"isotope-errors", "2"},
      {"ms-level", "2"},
      {"scans", "1,3-5"},
      {"min-intensity", "-1.5"},
      {"top", "40"},
      {"table", "/t/groupmass.txt"},
      {"formulas", "/t/groupformula.txt"},
      {"rules", "/t/rules.txt"},
      {"rule", "Hex >= 3\nNeuAc <= 2"},
      {"min-score", "0.5"},
      {"recalibrate", "1"},
      // No output depends on the threads: no command line gives them.
      {"threads", ""}};
  // Stops the test when the sizes differ, since the loop would otherwise index past the end of the
  // shorter list.
  ASSERT_EQ(RunSettings().size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const RunSetting& setting = RunSettings()[i];
    SCOPED_TRACE(std::string(setting.Option));
    EXPECT_EQ(setting.Option, expected[i].first);
    EXPECT_EQ(setting.Text(set), expected[i].second);
    EXPECT_EQ(setting.Text(AnnotationJob{}), "");
    // The text goes into a fresh job and is written out again, so a setting whose Read and Text
    // disagree shows up even if each looks right alone. Nothing returned from Read means the text
    // was taken.
    AnnotationJob read;
    EXPECT_EQ(setting.Read(read, setting.Text(set)), std::nullopt);
    EXPECT_EQ(setting.Text(read), expected[i].second);
    // An empty text gives the default back.
    EXPECT_EQ(setting.Read(read, ""), std::nullopt);
    EXPECT_EQ(setting.Text(read),
              setting.Option == "isotopes" ? "" : setting.Text(AnnotationJob{}));
    // Compares addresses: the lookup must give the entry in RunSettings itself, not an equal copy.
    EXPECT_EQ(FindRunSetting(setting.Option), &setting);
  }
  EXPECT_EQ(FindRunSetting("nonsense"), nullptr);
}

struct ProblemCase {
  const char* Option;
  const char* Text;
  // Empty for a text that is accepted.
  std::string Message;  // the problem as kestrin-report names the option
};

class SettingProblemOf : public ::testing::TestWithParam<ProblemCase> {};

TEST_P(SettingProblemOf, NamesTheOptionAndTheCause) {
  const ProblemCase& c = GetParam();
  const RunSetting* setting = FindRunSetting(c.Option);
  ASSERT_NE(setting, nullptr);
  AnnotationJob job;
  std::string message;
  // A problem may come from either of two steps: Read, which sees the text alone, or CheckJob,
  // which sees the whole job and is asked only when Read took the text. If neither objects, the
  // message stays empty.
  if (const auto cause = setting->Read(job, c.Text)) {
    message = ProblemText({setting, *cause}, "--" + std::string(c.Option));
  } else if (const auto problem = CheckJob(job)) {
    // Every other setting still has its default, so the problem must be laid to the one just read.
    EXPECT_EQ(problem->Setting, setting);
    message = ProblemText(*problem, "--" + std::string(c.Option));
  }
  EXPECT_EQ(message, c.Message);
}

// Limits are tried on both sides where they matter: 3 isotope errors pass and 4 do not, and a
// minimum score of 1 passes and 1.5 does not. Spaces around a number are accepted, and so is an
// exponent in a whole number, as in 1e12. Characters are counted from 1, which puts the Q of
// "[M+Q]+" at 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingProblemOf,
    ::testing::Values(ProblemCase{"ppm", " 10 ", ""}, ProblemCase{"ppm", "0", ""},
                      ProblemCase{"ppm", "ten", "--ppm must be a number, not \"ten\""},
                      ProblemCase{"da", "-0.1", "--da must be 0 or more"},
                      ProblemCase{"da", "inf", "--da must be 0 or more"},
                      ProblemCase{"ppm", "1,5", "--ppm must be a number, not \"1,5\""},
                      ProblemCase{"isotope-errors", "3", ""},
                      ProblemCase{"isotope-errors", "4", "--isotope-errors must be 0 to 3"},
                      ProblemCase{"isotope-errors", "1.5",
                                  "--isotope-errors must be a whole number, not \"1.5\""},
                      ProblemCase{"ms-level", "0", "--ms-level must be 1 or more"},
                      ProblemCase{"top", "0", "--top must be 1 or more"},
                      ProblemCase{"top", "1e12", ""},
                      ProblemCase{"min-intensity", "nan",
                                  "--min-intensity must be a finite number"},
                      ProblemCase{"min-intensity", "-5", ""}, ProblemCase{"min-score", "1", ""},
                      ProblemCase{"min-score", "1.5", "--min-score must be 0 to 1"},
                      ProblemCase{"min-score", "-0.1", "--min-score must be 0 to 1"},
                      ProblemCase{"threads", "0", "--threads must be 1 to 1024"},
                      ProblemCase{"threads", "1025", "--threads must be 1 to 1024"},
                      ProblemCase{"scans", "3-1",
                                  "--scans: \"3-1\" is not a list of spectrum positions such as "
                                  "1,3-5"},
                      ProblemCase{"ions", "[M+Q]+",
                                  "--ions: the ion type \"[M+Q]+\" cannot be read at character "
                                  "4: unknown element \"Q\""}));

// A form of Hex 0 to 9 and HexNAc 2 to 7 (minimum 1.5 counts from 2).
SearchSettings HexHexNAc(std::vector<CountRule> rules) {
  // The last two texts of a row are its maximum and its minimum count, in that order.
  FormState form;
  form.Rows[0] = {"Hex", "162.0528", "9", "0"};
  form.Rows[1] = {"HexNAc", "203.0794", "7", "1.5"};
  SearchSettings settings = DeriveSearchSettings(form);
  settings.Rules = std::make_shared<const CountRules>(std::move(rules));
  return settings;
}

// The rule compares hex × Hex + hexNAc × HexNAc + constant with 0, so a limit goes in with its
// sign turned: Hex >= 9 is Rule(1, 0, -9, AtLeast). The text is what the expected message quotes.
CountRule Rule(std::int64_t hex, std::int64_t hexNAc, std::int64_t constant,
               RuleRelation relation) {
  CountRule rule;
  rule.Coefficients[0] = hex;
  rule.Coefficients[1] = hexNAc;
  rule.Constant = constant;
  rule.Relation = relation;
  rule.Text = "the rule";
  return rule;
}

TEST(NothingToFind, IsAFormWithoutMassesOrARuleNoCountsWithinTheRangesKeep) {
  FormState cleared;  // as Clear Form leaves it
  for (GroupRow& row : cleared.Rows) row = {"", "", "", "0"};
  EXPECT_EQ(NothingToFind(DeriveSearchSettings(cleared)),
            "The form counts no group: its first row has no mass, so no composition can be "
            "found.");
  EXPECT_EQ(NothingToFind(HexHexNAc({})), std::nullopt);
  const std::string none = "No composition within the form's counts keeps the rule \"the rule\".";
  struct Case {
    const char* Name;
    CountRule Rule;
    bool Found;
  };
  // Most relations are tried just inside and just outside what the counts can reach; Hex + HexNAc
  // runs from 2 to 16. The odd case needs more than such bounds: 2 Hex - 2 HexNAc - 1 runs from
  // -15 to 13, which spans 0 without ever being 0. Its neighbour with -2 is kept, for example, by
  // Hex 3 and HexNAc 2.
  const std::vector<Case> cases = {
      // Hex - 9 >= 0 at Hex 9; Hex - 10 >= 0 never.
      {"AtLeastKeptAtTheMaximum", Rule(1, 0, -9, RuleRelation::AtLeast), true},
      {"AtLeastBeyondTheMaximum", Rule(1, 0, -10, RuleRelation::AtLeast), false},
      // HexNAc < 2 never: its counts start at 2, the minimum 1.5 rounded up.
      {"BelowTheMinimum", Rule(0, 1, -2, RuleRelation::Below), false},
      {"AtMostAtTheMinimum", Rule(0, 1, -2, RuleRelation::AtMost), true},
      // Hex + HexNAc > 16 never (9 + 7).
      {"AboveTheSumOfTheMaxima", Rule(1, 1, -16, RuleRelation::Above), false},
      {"AboveBelowTheSumOfTheMaxima", Rule(1, 1, -15, RuleRelation::Above), true},
      // 2 Hex = 2 HexNAc + 1: always even against odd.
      {"EqualToAnOddNumberOfAnEvenSum", Rule(2, -2, -1, RuleRelation::Equal), false},
      {"EqualWithinTheRange", Rule(2, -2, -2, RuleRelation::Equal), true},
      {"EqualBeyondTheRange", Rule(1, 1, -17, RuleRelation::Equal), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto problem = NothingToFind(HexHexNAc({c.Rule}));
    EXPECT_EQ(problem, c.Found ? std::nullopt : std::optional<std::string>(none));
  }
}

TEST(SameSearch, ComparesWhatTheFormsSearchNotHowTheirTextsAreWritten) {
  FormState typed;
  typed.Rows[0] = {"Hex", "162.0528", "9", "0"};
  FormState read = typed;
  // The space does not change the number read, and the ion description does not count as part of
  // the search, so the forms still match.
  read.Rows[0].MaxCount = " 9";
  read.IonDescription = "another description";
  EXPECT_TRUE(SameSearch(typed, read));
  read.Rows[0].MaxCount = " 3";
  EXPECT_FALSE(SameSearch(typed, read));
  // Starts again from the first form, so that the name is the only difference. Mass and counts are
  // equal, yet the new name alone makes it another search.
  read = typed;
  read.Rows[0].Name = "Hexose";
  EXPECT_FALSE(SameSearch(typed, read));
}

}  // namespace
}  // namespace kestrin
