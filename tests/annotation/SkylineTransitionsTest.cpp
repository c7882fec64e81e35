#include "annotation/SkylineTransitions.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/IonType.h"
#include "files/FileError.h"
#include "support/ResultFixtures.h"
#include "support/TempDir.h"

namespace kestrin {
namespace {

using testing::AddScored;
using testing::AddSearch;
using testing::GlycanForm;
using testing::GlycanFormulas;
using testing::GroupNames;
using testing::ReadBytes;
using testing::ResultOf;
using testing::TempDir;
using testing::WriteBytes;

const std::string Header =
    "Molecule List Name,Precursor Name,Precursor Formula,Precursor Adduct,Precursor m/z,"
    "Precursor Charge,Explicit Retention Time\r\n";

// The glycan form and a counted group X that has no formula.
FormState FormWithX() {
  FormState form = GlycanForm();
  form.Rows[5] = {"X", "0.0001", "1", "0"};
  return form;
}

// The expected m/z below are worked out by hand from the AME2020 masses (H
// 1.007825031898, C 12, N 14.00307400425, O 15.99491461926, Na
// 22.98976928195) and the electron's 0.000548579909065 u:
//   Hex5HexNAc4 with water, C62H104N4O46, M = 1640.592171820352
//     [M-H]-   (M - H + e) / 1        = 1639.5848953683...
//     [M+Na]+  (M + Na - e) / 1       = 1663.5813925223...
//   Hex5HexNAc4NeuAc2 with water, C84H138N6O62, M = 2222.783004821544
//     [M-2H]2- (M - 2 H + 2 e) / 2    = 1110.3842259587...
// The hits' own ratios, from the form's rounded masses, are set apart from
// these, so that a row shows which one it was written from.
//
// Counts of Hex, HexNAc, dHex, NeuAc, H2O and X.
constexpr std::array<std::int16_t, MaxGroups> G2 = {5, 4, 0, 0, 1};
constexpr std::array<std::int16_t, MaxGroups> G2WithX = {5, 4, 0, 0, 1, 1};
constexpr std::array<std::int16_t, MaxGroups> G2WithoutWater = {5, 4, 0, 0, 0};
constexpr std::array<std::int16_t, MaxGroups> S2 = {5, 4, 0, 2, 1};
constexpr std::array<std::int16_t, MaxGroups> G1 = {4, 4, 0, 0, 1};

TEST(SkylineAdduct, DropsTheChargeThatTheAdductsChargeCarriersGive) {
  const struct {
    const char* Ion;
    const char* Adduct;
  } cases[] = {
      {"[M-H]-", "[M-H]"},
      {"[M+Na]+", "[M+Na]"},
      {"[M-2H]2-", "[M-2H]"},
      {"[M+H+Na]2+", "[M+H+Na]"},
      {"[M+2Na-H]+", "[M+2Na-H]"},
      {"[M-H2O+H]+", "[M-H2O+H]"},
      {"[M+NH4]+", "[M+NH4]"},
      {"[M+Cl]-", "[M+Cl]"},
      {"[M+HCOO]-", "[M+HCOO]"},
      // Skyline knows no charge of these terms, and takes the written one.
      {"[M+C2H3O2]-", "[M+C2H3O2]-"},
      {"[M+Na2]2+", "[M+Na2]2+"},
      {"[M]+", "[M]+"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SkylineAdduct(ParseIonType(c.Ion)), c.Adduct) << c.Ion;
  }
}

TEST(SkylineTransitions, WithIsotopesListsEachTargetsCandidatesOfRankOne) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  const FormState form = FormWithX();
  const std::vector<IonType> ions = ParseIonTypes("[M-H]-,[M-2H]2-");
  SkylineTransitions list(path, "glycans, run 2.txt", GroupNames(form),
                          GlycanFormulas().GroupFormulas);

  // Peaks of a peak list, which have no retention time.
  ScoredTarget scored;
  scored.Searches.push_back(
      ResultOf(form, SearchOutcome::Completed, {{1639.5834, G2}, {1477.5306, G1}}, &ions[0]));
  scored.Searches.push_back(ResultOf(form, SearchOutcome::Completed, {{1110.3830, S2}}, &ions[1]));
  scored.Searches[1].IsotopeError = 1;
  scored.Searches.push_back(ResultOf(form, SearchOutcome::StoppedAtCapacity, {}, &ions[1]));
  scored.Candidates = {{0, 1, ParseFormula("C62H104N4O46"), 0.95, "0.950", 1},
                       {1, 1, ParseFormula("C84H138N6O62"), 0.95, "0.950", 1},
                       {0, 2, ParseFormula("C56H94N4O41"), 0.5, "0.500", 3}};
  AddScored(list, {1639.58, "1", "", 1, 5000, 0}, scored);

  ScoredTarget isotope;
  isotope.IsotopeOf = IsotopePeakOf{1, 1639.58};
  AddScored(list, {1640.59, "2", "", 2, 4000, 1}, isotope);

  // With no intensity nothing is scored, and a composition of X is first.
  ScoredTarget unscored;
  unscored.Searches.push_back(
      ResultOf(form, SearchOutcome::Completed, {{1639.5835, G2WithX}}, &ions[0]));
  unscored.Candidates = {{0, 1, std::nullopt, std::nullopt, "", 1}};
  AddScored(list, {1639.58, "3", "", 3}, unscored);

  list.Commit();
  EXPECT_EQ(ReadBytes(path),
            Header +
                "\"glycans, run 2.txt\",Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,\r\n"
                "\"glycans, run 2.txt\",Hex5HexNAc4NeuAc2H2O1,C84H138N6O62,[M-2H],1110.384226,-2,"
                "\r\n");
  EXPECT_EQ(list.LeftOut(), 1u);
}

TEST(SkylineTransitions, WithoutIsotopesListsEveryListedHitOfCompletedSearchesOnce) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  const FormState form = FormWithX();
  const std::vector<IonType> ions = ParseIonTypes("[M-H]-,[M+Na]+");
  SkylineTransitions list(path, "run.mzML", GroupNames(form), GlycanFormulas().GroupFormulas);

  // Scan 3 was taken at 754.2 s, 12.57 minutes; scan 8 at 1234.5 s.
  const Target first{1639.58, "scan=3", "5000", 0, 5000, 0, 754.2};
  // Without its water, Hex5HexNAc4 holds less than the minimum; a ratio of
  // 0 is never listed.
  AddSearch(list, first,
            ResultOf(form, SearchOutcome::Completed,
                     {{1621.5728, G2WithoutWater}, {1639.5834, G2}, {0, G1}, {1639.5835, G2WithX}},
                     &ions[0]));
  AddSearch(list, first, ResultOf(form, SearchOutcome::Completed, {{1663.5816, G2}}, &ions[1]));
  AddSearch(list, {1477.53, "scan=3", "700", 0, 700, 1, 754.2},
            ResultOf(form, SearchOutcome::StoppedAtCapacity, {{1477.5306, G1}}, &ions[0]));
  // The same precursor at another peak of the spectrum, and in a later one.
  AddSearch(list, {1639.59, "scan=3", "800", 0, 800, 2, 754.2},
            ResultOf(form, SearchOutcome::Completed, {{1639.5834, G2}}, &ions[0]));
  AddSearch(list, {1639.58, "scan=8", "3000", 0, 3000, 0, 1234.5},
            ResultOf(form, SearchOutcome::Completed, {{1639.5834, G2}}, &ions[0]));

  list.Commit();
  EXPECT_EQ(ReadBytes(path),
            Header +
                "run.mzML,Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,12.5700\r\n"
                "run.mzML,Hex5HexNAc4H2O1,C62H104N4O46,[M+Na],1663.581393,1,12.5700\r\n"
                "run.mzML,Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,20.5750\r\n");
  EXPECT_EQ(list.LeftOut(), 1u);
}

TEST(SkylineTransitions, AFileIsReplacedOnlyOnCommitAndLeftAsItWasOtherwise) {
  TempDir dir;
  const std::string path = dir.File("list.csv");
  WriteBytes(path, "old list\r\n");
  const FormState form = GlycanForm();
  const std::vector<IonType> ions = ParseIonTypes("[M-H]-");
  const auto addOne = [&](SkylineTransitions& list) {
    AddSearch(list, {1639.58, "1", "", 1},
              ResultOf(form, SearchOutcome::Completed, {{1639.5834, G2}}, &ions[0]));
  };
  {
    SkylineTransitions list(path, "run.mzML", GroupNames(form), GlycanFormulas().GroupFormulas);
    addOne(list);
    list.Discard();
  }
  {
    // Destroyed without Commit: the run failed.
    SkylineTransitions list(path, "run.mzML", GroupNames(form), GlycanFormulas().GroupFormulas);
    addOne(list);
  }
  EXPECT_EQ(ReadBytes(path), "old list\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()),
                          std::filesystem::directory_iterator()),
            1);

  SkylineTransitions list(path, "run.mzML", GroupNames(form), GlycanFormulas().GroupFormulas);
  addOne(list);
  EXPECT_EQ(ReadBytes(path), "old list\r\n");
  list.Commit();
  EXPECT_EQ(ReadBytes(path),
            Header + "run.mzML,Hex5HexNAc4H2O1,C62H104N4O46,[M-H],1639.584895,-1,\r\n");
}

TEST(SkylineTransitions, AListThatCannotBeMadeIsRefusedAtOnce) {
  TempDir dir;
  const std::string path = dir.File("no-such-folder/list.csv");
  try {
    SkylineTransitions list(path, "run.mzML", GroupNames(GlycanForm()),
                            GlycanFormulas().GroupFormulas);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.Path(), path);
  }
}

}  // namespace
}  // namespace kestrin
