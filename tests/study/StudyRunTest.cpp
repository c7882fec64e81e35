// A generated study found, aligned and filled whole (RunStudy), against
// what is known of each sample: its drift, each glycan's area, the folds
// between the groups, a glycan absent from one group and a faint one that
// some runs miss.
#include "study/StudyJob.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "annotation/CompositionName.h"
#include "annotation/SpectrumSource.h"
#include "core/HitList.h"
#include "core/IonType.h"
#include "core/SearchProgress.h"
#include "core/SearchSettings.h"
#include "files/FormFile.h"
#include "files/GroupFormulaTable.h"
#include "files/RuleFile.h"
#include "files/SampleSheet.h"
#include "study/StudyTables.h"
#include "support/SyntheticDesigns.h"
#include "support/SyntheticRun.h"

namespace kestrin {
namespace {

using testing::SpeciesTruth;
using testing::SyntheticRun;
using testing::SyntheticSpectrum;

// The run's spectra as a spectra file would give them.
class SyntheticSource : public SpectrumSource {
 public:
  // Keeps a reference to the spectra, so the study that owns them must outlive the source.
  SyntheticSource(std::string name, const std::vector<SyntheticSpectrum>& spectra)
      : m_name(std::move(name)), m_spectra(spectra) {}
  const std::string& Name() const override { return m_name; }
  std::size_t Count() const override { return m_spectra.size(); }
  // Positions count from 1, so position 1 is m_spectra[0]. The generated times are in minutes and
  // are handed on in seconds.
  SpectrumHeader Header(std::size_t position) override {
    return {"scan=" + std::to_string(position), 1, m_spectra[position - 1].RetentionMinutes * 60};
  }
  std::vector<Peak> Peaks(std::size_t position) override { return m_spectra[position - 1].Peaks; }

 private:
  std::string m_name;
  const std::vector<SyntheticSpectrum>& m_spectra;
};

// Sheet.Samples, Samples and Runs are parallel: index r is the same sample in all three, and in
// the Runs and Fills of the result.
struct Study {
  SampleSheet Sheet;
  std::vector<testing::SyntheticSample> Samples;
  std::vector<SyntheticRun> Runs;
  std::vector<std::string> GroupNames;
  StudySettings Settings;
};

// The example study's design on other random numbers and larger drifts,
// searched as the README searches the example.
Study MakeStudy() {
  Study study;
  testing::SyntheticStudyDesign design = testing::ExampleStudyDesign(3);
  // A fixed seed gives the same study at each run of the tests, so the tolerances below meet the
  // same data.
  design.Seed = 77;
  design.MaxShiftMinutes = 0.25;
  design.MaxStretch = 0.03;
  study.Samples = testing::MakeSyntheticStudy(design);
  for (const testing::SyntheticSample& sample : study.Samples) {
    study.Runs.push_back(testing::MakeSyntheticRun(sample.Design));
    // There is no file behind a sample, so its name also serves as its path; the opener in RunOn
    // finds the spectra by it.
    study.Sheet.Samples.push_back({0, sample.Name, sample.Name, sample.Name, sample.Group});
  }
  study.Sheet.HasGroups = true;

  FormState form;
  const std::string examples = KESTRIN_SOURCE_DIR "/examples/";
  (void)ReadForm(examples + "lc-glycans.dat", form, [](int) {});
  // The form must have been read by now: the settings come from it, and the rules and formulas
  // below need both.
  SearchSettings settings = DeriveSearchSettings(form);
  settings.Rules = std::make_shared<const CountRules>(
      LoadCountRules(examples + "n-glycans.rules", form, settings.GroupCount));
  const GroupFormulas formulas = MatchGroupFormulas(
      LoadGroupFormulaTable(examples + "groupformula.txt"), form, settings, "groupformula.txt");
  AnnotationRequest& search = study.Settings.Request.Search;
  search.Form = form;
  search.TargetTolerance = {.Ppm = 10};
  search.Ions = ParseIonTypes("[M-H]-,[M-2H]2-,[M-3H]3-");
  search.Isotopes = IsotopeRequest{formulas.Rows, 1};
  search.Rules = settings.Rules;
  study.GroupNames = CountedGroupNames(form, settings);
  return study;
}

// Works on a copy of the settings, so that the shared study stays as it is and two calls differ in
// the number of threads alone.
std::optional<StudyResult> RunOn(const Study& study, unsigned threads) {
  StudySettings settings = study.Settings;
  settings.Threads = threads;
  // Each call makes a new source over spectra that are only read. A path that is no sample's name
  // gives null.
  const RunOpener open = [&](const std::string& path) -> std::unique_ptr<SpectrumSource> {
    for (std::size_t r = 0; r < study.Samples.size(); ++r) {
      if (study.Samples[r].Name == path)
        return std::make_unique<SyntheticSource>(path, study.Runs[r].Spectra);
    }
    return nullptr;
  };
  SilentProgress progress;
  return RunStudy(settings, study.Sheet, open, progress);
}

// Builds the text with the program's own function, which takes a Hit, so that it can be compared
// with the composition named in the truth.
std::string Name(const Composition& counts, const std::vector<std::string>& groups) {
  Hit hit;
  hit.Counts = counts;
  std::string name;
  AppendCompositionName(name, hit, groups);
  return name;
}

// The value of an aligned feature in a run, found or filled.
const StudyFeature* ValueIn(const StudyResult& result, const AlignedFeature& aligned,
                            std::size_t run, bool* filled = nullptr) {
  // Found holds an index into the run's features, whereas fills are looked up by the aligned
  // feature's number. The pointer returned points into the result, and null means neither found
  // nor filled. The flag is only ever set to true, so the caller must start it at false.
  if (aligned.Found[run]) return &result.Runs[run].Features[*aligned.Found[run]];
  for (const StudyFill& fill : result.Fills[run]) {
    if (fill.Number == aligned.Number) {
      if (filled != nullptr) *filled = true;
      return &fill.Measured;
    }
  }
  return nullptr;
}

// The example study's species (ExampleStudyDesign): the tetrasialylated
// glycan whose monoisotopic peak is lost, the trisialylated one absent
// from the controls, and a faint one at a tenth in one sample of each
// group. Of the first, only its presence is asked: it is too faint for
// its area.
constexpr std::size_t Tetrasialylated = 7;
constexpr std::size_t AbsentFromControls = 8;
// The tests go through species 0 to 9, so a species added to the design is not tested until this
// grows.
constexpr std::size_t SpeciesCount = 10;

// Generates and searches the study once for the whole suite, since the tests only read the result.
class GeneratedStudy : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The study has to exist first, because RunOn reads it.
    s_study = new Study(MakeStudy());
    s_result = new std::optional<StudyResult>(RunOn(*s_study, 4));
  }
  static void TearDownTestSuite() {
    delete s_result;
    delete s_study;
  }
  static Study* s_study;
  static std::optional<StudyResult>* s_result;

  // The aligned feature holding the true species in every run that has
  // it: its composition, its apex within a few scans of the truth's.
  // Fails when none or several do.
  const AlignedFeature* Of(std::size_t studySpecies) const {
    // Dereferences the optional, so a test must assert that it has a value before it calls Of.
    const StudyResult& result = **s_result;
    const AlignedFeature* match = nullptr;
    for (const AlignedFeature& aligned : result.Alignment.Features) {
      // One run with a matching value is enough here. That the other runs have theirs too is for
      // the test of the areas to assert.
      bool holds = false;
      for (std::size_t r = 0; r < s_study->Samples.size(); ++r) {
        const testing::SyntheticSample& sample = s_study->Samples[r];
        for (std::size_t d = 0; d < sample.Species.size(); ++d) {
          // A sample need not have every species, so d counts within the sample and Species[d]
          // gives the study's index. If a sample has species 0 to 7 and 9, its Truth[8] is that of
          // species 9.
          if (sample.Species[d] != studySpecies) continue;
          const SpeciesTruth& truth = s_study->Runs[r].Truth[d];
          const StudyFeature* value = ValueIn(result, aligned, r);
          // Apex and truth are both in the run's own time, so the drift does not widen the
          // comparison. The limit of 0.1 minutes is 6 seconds.
          holds = holds || (value != nullptr && value->RtApex &&
                            Name(aligned.Counts, s_study->GroupNames) == truth.Composition &&
                            std::fabs(*value->RtApex - truth.ApexMinutes) < 0.1);
        }
      }
      if (!holds) continue;
      // ASSERT macros need a function returning void, so a second match is recorded by EXPECT and
      // the loop goes on; the last match is the one returned.
      EXPECT_EQ(match, nullptr) << "species " << studySpecies << " is two aligned features";
      match = &aligned;
    }
    EXPECT_NE(match, nullptr) << "species " << studySpecies << " is no aligned feature";
    return match;
  }
};

Study* GeneratedStudy::s_study = nullptr;
std::optional<StudyResult>* GeneratedStudy::s_result = nullptr;

TEST_F(GeneratedStudy, EachGlycanIsOneAlignedFeatureWhoseAreasAreTheTruthsInEveryRunThatHasIt) {
  ASSERT_TRUE(s_result->has_value());
  const StudyResult& result = **s_result;
  for (std::size_t species = 0; species < SpeciesCount; ++species) {
    if (species == Tetrasialylated) continue;
    const AlignedFeature* aligned = Of(species);
    // Of has already recorded the failure; going on lets the other species be checked.
    if (aligned == nullptr) continue;
    for (std::size_t r = 0; r < s_study->Samples.size(); ++r) {
      const testing::SyntheticSample& sample = s_study->Samples[r];
      for (std::size_t d = 0; d < sample.Species.size(); ++d) {
        if (sample.Species[d] != species) continue;
        // Starts anew for each run, because ValueIn never sets it back to false.
        bool filled = false;
        const StudyFeature* value = ValueIn(result, *aligned, r, &filled);
        ASSERT_NE(value, nullptr) << sample.Name << " species " << species;
        const double truth = s_study->Runs[r].Truth[d].Area;
        // A filled area may be off by twice as much as a found one: for a truth of 1000, 800 to
        // 1200 against 900 to 1100.
        EXPECT_NEAR(value->Area, truth, (filled ? 0.2 : 0.1) * truth)
            << sample.Name << " species " << species;
      }
    }
  }
}

TEST_F(GeneratedStudy, TheGroupsRatiosAreTheTruthsAndTheGlycanAbsentFromTheControlsIsEmptyThere) {
  ASSERT_TRUE(s_result->has_value());
  const StudyResult& result = **s_result;
  const std::size_t samples = s_study->Samples.size();
  for (std::size_t species = 0; species < SpeciesCount; ++species) {
    if (species == Tetrasialylated || species == AbsentFromControls) continue;
    const AlignedFeature* aligned = Of(species);
    if (aligned == nullptr) continue;
    // Sums over each group, index 0 for the controls and 1 for all other samples. Dividing sums
    // instead of means is harmless, as the group sizes enter both ratios alike.
    double found[2] = {0, 0}, truth[2] = {0, 0};
    for (std::size_t r = 0; r < samples; ++r) {
      const int group = s_study->Samples[r].Group == "control" ? 0 : 1;
      const testing::SyntheticSample& sample = s_study->Samples[r];
      for (std::size_t d = 0; d < sample.Species.size(); ++d) {
        if (sample.Species[d] == species) truth[group] += s_study->Runs[r].Truth[d].Area;
      }
      if (const StudyFeature* value = ValueIn(result, *aligned, r)) found[group] += value->Area;
    }
    // The tolerance is relative to the true ratio: a fold of 2 may come out from 1.8 to 2.2.
    EXPECT_NEAR(found[1] / found[0], truth[1] / truth[0], 0.1 * truth[1] / truth[0])
        << "species " << species;
  }
  // The trisialylated glycan, of the cases only: at most 2 % of its cases'
  // mean in any control.
  const AlignedFeature* aligned = Of(AbsentFromControls);
  ASSERT_NE(aligned, nullptr);
  double cases = 0;
  // Relies on the design listing the controls first and as many cases after them: of six samples,
  // runs 3 to 5 are the cases. The same half is the divisor of the mean below.
  for (std::size_t r = samples / 2; r < samples; ++r) cases += ValueIn(result, *aligned, r)->Area;
  for (std::size_t r = 0; r < samples / 2; ++r) {
    // No value at all is a good outcome for a control; only a value that was filled or found there
    // has to be small.
    if (const StudyFeature* value = ValueIn(result, *aligned, r)) {
      EXPECT_LT(value->Area, 0.02 * cases / static_cast<double>(samples / 2));
    }
  }
}

// Splits at every comma without regard to quotes, so it suits only tables whose fields contain
// none.
std::vector<std::vector<std::string>> Rows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream in(csv);
  for (std::string line; std::getline(in, line);) {
    // getline stops at \n and leaves the \r of the line end on the last field.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    // getline gives no field after a final comma: "a,b," yields two. The empty third is added so
    // that the columns can be indexed.
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

TEST_F(GeneratedStudy, TheTableAndTheMatrixGiveTheSameAreasAndOneThreadGivesWhatFourDo) {
  ASSERT_TRUE(s_result->has_value());
  const StudyResult& result = **s_result;
  StudyTableInput input;
  // The input mostly points into the study and the result, which must therefore live until the
  // texts are made.
  input.Sheet = &s_study->Sheet;
  input.GroupNames = s_study->GroupNames;
  for (const IonType& ion : s_study->Settings.Request.Search.Ions)
    input.IonTexts.push_back(ion.Text);
  input.Runs = &result.Runs;
  input.Alignment = &result.Alignment;
  input.Fills = &result.Fills;
  const auto table = Rows(StudyTableText(input));
  const auto matrix = Rows(StudyMatrixText(input));
  const std::size_t groups = s_study->GroupNames.size();
  // The long table's area by sample and feature: sample, group, feature,
  // the groups, composition, formula, ions, rt_apex, area; the matrix's
  // samples after feature, the groups, composition, formula, rt_apex.
  std::map<std::pair<std::string, std::string>, std::string> areas;
  // Row 0 is the header. With four groups, columns 3 to 6 hold their counts and the area is column
  // 11; in the matrix the first sample is then column 8.
  for (std::size_t i = 1; i < table.size(); ++i) {
    areas[{table[i][0], table[i][2]}] = table[i][groups + 7];
  }
  std::size_t cells = 0;
  for (std::size_t i = 1; i < matrix.size(); ++i) {
    for (std::size_t s = 0; s < s_study->Sheet.Samples.size(); ++s) {
      const std::string& cell = matrix[i][groups + 4 + s];
      const auto row = areas.find({s_study->Sheet.Samples[s].Name, matrix[i][0]});
      // Compares the texts, so both tables must also write a number alike. A sample without a row
      // in the long table must have an empty cell.
      EXPECT_EQ(cell, row == areas.end() ? "" : row->second) << matrix[i][0] << " " << s;
      cells += cell.empty() ? 0 : 1;
    }
  }
  // The loop looks up only what the matrix has. Equal totals show that the long table has no
  // further row.
  EXPECT_EQ(cells, table.size() - 1);

  // The results are compared with == down to the last bit of each number, so nothing may depend on
  // the order in which threads finish.
  const std::optional<StudyResult> one = RunOn(*s_study, 1);
  ASSERT_TRUE(one.has_value());
  input.Runs = &one->Runs;
  input.Alignment = &one->Alignment;
  input.Fills = &one->Fills;
  EXPECT_TRUE(one->Runs == result.Runs && one->Alignment == result.Alignment &&
              one->Fills == result.Fills);
}

}  // namespace
}  // namespace kestrin
