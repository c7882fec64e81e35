/*
 * Checks the exact text of the two study tables against one small study built in memory. The
 * fixture's constructor fills a sheet, runs, an alignment and fills, and hands them to the table
 * functions through pointers in one input. A sample's area comes either from its run, by the index
 * the alignment holds, or from its fills. Both tests read the same data, so their areas must
 * agree.
 */
#include "study/StudyTables.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files/SampleSheet.h"
#include "study/StudyFixtures.h"

namespace kestrin {
namespace {

using testing::Counts;

StudyFeature Feature(const Composition& counts, const char* formula, std::optional<double> apex,
                     double area, std::optional<double> score, std::optional<double> error,
                     std::vector<std::size_t> ions) {
  StudyFeature feature;
  feature.Counts = counts;
  feature.Formula = ParseFormula(formula);
  // The second value falls by one per ion index: -1 for ion 0 and -2 for ion 1, matching the
  // charges in the fixture's ion texts.
  for (const std::size_t ion : ions) feature.Ions.push_back({ion, -1 - static_cast<int>(ion), {}});
  feature.RtApex = apex;
  feature.Area = area;
  feature.IsotopeScore = score;
  feature.ErrorPpm = error;
  return feature;
}

AlignedFeature Aligned(std::size_t number, const Composition& counts, const char* formula,
                       std::optional<double> apex, std::vector<std::optional<std::size_t>> found) {
  AlignedFeature aligned;
  aligned.Number = number;
  aligned.Counts = counts;
  aligned.Formula = ParseFormula(formula);
  aligned.RtApex = apex;
  aligned.Found = std::move(found);
  return aligned;
}

// Two samples: the first finds both features, the second the first and is
// filled with the second; a third feature has no value anywhere.
class StudyTables : public ::testing::Test {
 protected:
  StudyTables() {
    m_sheet.HasGroups = true;
    // The comma in the second group makes the long table quote that field, while the space in "s
    // 2" needs no quotes.
    m_sheet.Samples = {{2, "s1", "s1.mzML", "s1.mzML", "a"},
                       {3, "s 2", "s2.mzML", "s2.mzML", "b,c"}};
    m_runs.resize(2);
    m_runs[0].Features = {
        Feature(Counts(5, 4), "C34H56N2O26", 10.25, 300, 0.875, -1.25, {0, 1}),
        Feature(Counts(3, 2), "C22H36N2O16", 12.5, 100, 0.5, 2, {1}),
    };
    m_runs[1].Features = {Feature(Counts(5, 4), "C34H56N2O26", 10.75, 150, 0.875, -1.25, {0})};
    // The last argument has one entry per sample, in sheet order: an index into that run's
    // features, or nothing where the run did not find it. Feature 2 is at index 1 in the first run
    // and missing from the second.
    m_alignment.Features = {
        Aligned(1, Counts(5, 4), "C34H56N2O26", 10.5, {0u, 0u}),
        Aligned(2, Counts(3, 2), "C22H36N2O16", 12.5, {1u, std::nullopt}),
        Aligned(3, Counts(1, 1), "C14H23NO10", std::nullopt, {std::nullopt, std::nullopt}),
    };
    // One list per sample, the first empty. The 2 is the aligned feature's number, not an index,
    // as the expected row for "s 2" shows.
    m_fills = {
        {}, {{2, Feature(Counts(3, 2), "C22H36N2O16", 13, 50, std::nullopt, std::nullopt, {1})}}};
    m_input.Sheet = &m_sheet;
    m_input.GroupNames = {"Hex", "HexNAc"};
    m_input.IonTexts = {"[M-H]-", "[M-2H]2-"};
    m_input.Runs = &m_runs;
    m_input.Alignment = &m_alignment;
    m_input.Fills = &m_fills;
  }

  SampleSheet m_sheet;
  std::vector<StudyRun> m_runs;
  StudyAlignment m_alignment;
  std::vector<std::vector<StudyFill>> m_fills;
  StudyTableInput m_input;
};

TEST_F(StudyTables, TheLongTableHasARowPerSampleAndFeatureWithAValue) {
  // Relative abundance is the area's percentage of its sample's total, filled areas included: 300
  // of 400 gives 75.000, and 150 of 200 gives 75.000 again. Each row shows the sample's own apex,
  // such as 10.2500.
  EXPECT_EQ(StudyTableText(m_input),
            "sample,group,feature,Hex,HexNAc,composition,formula,ions,rt_apex,area,"
            "relative_abundance,isotope_score,error_ppm,source\r\n"
            "s1,a,1,5,4,Hex5HexNAc4,C34H56N2O26,[M-H]-;[M-2H]2-,10.2500,300,75.000,0.875,"
            "-1.250,found\r\n"
            "s1,a,2,3,2,Hex3HexNAc2,C22H36N2O16,[M-2H]2-,12.5000,100,25.000,0.500,2.000,found\r\n"
            "s 2,\"b,c\",1,5,4,Hex5HexNAc4,C34H56N2O26,[M-H]-,10.7500,150,75.000,0.875,-1.250,"
            "found\r\n"
            "s 2,\"b,c\",2,3,2,Hex3HexNAc2,C22H36N2O16,[M-2H]2-,13.0000,50,25.000,,,filled\r\n");
}

TEST_F(StudyTables, TheMatrixHasARowPerFeatureAndAColumnPerSampleThatAgreesWithTheLongTable) {
  // The apex here is the aligned one, 10.5000, rather than either sample's. Feature 3 keeps its
  // row with empty cells, though the long table leaves it out.
  EXPECT_EQ(StudyMatrixText(m_input),
            "feature,Hex,HexNAc,composition,formula,rt_apex,s1,s 2\r\n"
            "1,5,4,Hex5HexNAc4,C34H56N2O26,10.5000,300,150\r\n"
            "2,3,2,Hex3HexNAc2,C22H36N2O16,12.5000,100,50\r\n"
            "3,1,1,Hex1HexNAc1,C14H23NO10,,,\r\n");
}

}  // namespace
}  // namespace kestrin
