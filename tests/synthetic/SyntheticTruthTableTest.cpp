/*
 * Checks the tab-separated truth tables as whole texts, headers and empty fields included.
 * TwoSpecies pairs a design with a truth filled in by hand, so the expected text does not depend
 * on how MakeSyntheticRun works out areas or times. One test writes it as a single run's table,
 * the other as a study sample's rows under a header written separately.
 */
#include "support/SyntheticTruthTable.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrin::testing {
namespace {

// Two species of FreeNGlycanGroups, the second with its peaks all lost;
// the truth written by hand, not made.
struct Fixture {
  SyntheticRunDesign Design;
  SyntheticRun Run;
};

Fixture TwoSpecies() {
  Fixture fixture;
  fixture.Design.Groups = FreeNGlycanGroups();
  fixture.Design.Species = {
      {{5, 4, 0, 1, 0, 1},
       {{ParseIonType("[M-H]-"), 0.3}, {ParseIonType("[M-2H]2-"), 0.7}},
       {3.6, 0.06, 1.5},
       2.5e4},
      {{7, 6, 1, 4, 0, 1}, {{ParseIonType("[M-3H]3-"), 1}}, {4.8, 0.1, 1.4}, 10}};
  SpeciesTruth first;
  // Counted from 0 here; the table's species column counts from 1.
  first.Species = 0;
  first.Composition = "Hex5HexNAc4NeuAc1H2O1";
  first.Formula = ParseFormula("C73H121N5O54");
  first.SameFormula = {{4, 4, 1, 0, 1, 1}};
  first.ApexMinutes = 3.6;
  first.StartMinutes = 3.4;
  first.EndMinutes = 3.916667;
  first.Scans = 32;
  first.Area = 25060.46;
  // The nearest double lies just below 133757.55, so one decimal gives 133757.5 and not 133757.6.
  first.Height = 133757.55;
  first.RelativeAbundance = 100;
  // Start, end, scans, area and height stay unset: the table leaves the two times empty and writes
  // zeros for the rest, while the apex, known from the design, is still given.
  SpeciesTruth second;
  second.Species = 1;
  second.Composition = "Hex7HexNAc6dHex1NeuAc4H2O1";
  second.Formula = ParseFormula("C140H228N10O102");
  second.ApexMinutes = 4.8;
  fixture.Run.Truth = {first, second};
  return fixture;
}

TEST(SyntheticTruthTableTest, ARunsTruthIsOneRowASpecies) {
  const Fixture fixture = TwoSpecies();
  std::ostringstream out;
  WriteRunTruth(out, fixture.Design, fixture.Run);
  EXPECT_EQ(
      out.str(),
      "species\tcomposition\tformula\tions\tcharges\tapex\tstart\tend\tscans\tarea\theight\t"
      "relative_abundance\tsame_formula\n"
      "1\tHex5HexNAc4NeuAc1H2O1\tC73H121N5O54\t[M-H]-;[M-2H]2-\t-1;-2\t3.6000\t3.4000\t3.9167\t"
      "32\t25060.5\t133757.5\t100.0000\tHex4HexNAc4dHex1NeuGc1H2O1\n"
      "2\tHex7HexNAc6dHex1NeuAc4H2O1\tC140H228N10O102\t[M-3H]3-\t-3\t4.8000\t\t\t0\t0.0\t0.0\t"
      "0.0000\t\n");
}

TEST(SyntheticTruthTableTest, AStudysTruthNamesTheSampleAndTheStudysGlycan) {
  const Fixture fixture = TwoSpecies();
  SyntheticSample sample;
  sample.Name = "case2";
  sample.Group = "case";
  sample.Design = fixture.Design;
  // Indices into the study's species, from 0: the rows must show glycans 4 and 8, not the run's
  // own 1 and 2.
  sample.Species = {3, 7};
  std::ostringstream out;
  WriteStudyTruthHeader(out);
  WriteStudyTruthRows(out, sample, fixture.Run);
  EXPECT_EQ(
      out.str(),
      "sample\tgroup\tglycan\tcomposition\tformula\tions\tcharges\tapex\tstart\tend\tscans\t"
      "area\theight\trelative_abundance\tsame_formula\n"
      "case2\tcase\t4\tHex5HexNAc4NeuAc1H2O1\tC73H121N5O54\t[M-H]-;[M-2H]2-\t-1;-2\t3.6000\t"
      "3.4000\t3.9167\t32\t25060.5\t133757.5\t100.0000\tHex4HexNAc4dHex1NeuGc1H2O1\n"
      "case2\tcase\t8\tHex7HexNAc6dHex1NeuAc4H2O1\tC140H228N10O102\t[M-3H]3-\t-3\t4.8000\t\t\t0\t"
      "0.0\t0.0\t0.0000\t\n");
}

}  // namespace
}  // namespace kestrin::testing
