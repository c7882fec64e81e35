// Annotating with isotopes: the spectra here are made of the envelopes the
// score is fitted to, since what is tested is what the run makes of them
// (which peaks are molecules, which are their isotope peaks, which charge),
// not the envelopes' values (tests/isotopes checks those).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "annotation/Annotation.h"
#include "annotation/ResultSink.h"
#include "annotation/ScoredTarget.h"
#include "annotation/SpectrumTargets.h"
#include "annotation/TargetSource.h"
#include "core/IonType.h"
#include "core/SearchSettings.h"
#include "files/PeakList.h"
#include "isotopes/EnvelopeCache.h"
#include "support/MemorySpectra.h"
#include "support/RecordingHost.h"
#include "support/ResultFixtures.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;
using testing::GlycanForm;
using testing::GlycanFormulas;
using testing::MemorySpectra;

// Each target as the run described it: its m/z, then its best candidate's
// composition, ion, isotope error and rank ("Hex5HexNAc4H2O1 [M-H]- k0 #1"),
// or what it is an isotope peak of ("isotope 2 of 1639.58").
class ScoredSink : public ResultSink {
 public:
  void Add(const ResultPart& part, const PreparedPart*) override {
    ForEachResult(
        part, [](const Target&, const TargetResult&) { ADD_FAILURE() << "not scored"; },
        [&](const Target& target, const ScoredTarget& scored) {
          Targets.push_back(target);
          Scored.push_back(scored);
        });
  }
  void Commit() override {}
  void Discard() override {}

  std::string Described(std::size_t i, const FormState& form) const {
    const ScoredTarget& scored = Scored[i];
    char mz[32];
    std::snprintf(mz, sizeof mz, "%.2f", Targets[i].Mz);
    if (scored.IsotopeOf) {
      char lower[32];
      std::snprintf(lower, sizeof lower, "%.2f", scored.IsotopeOf->LowerMz);
      return std::string(mz) + ": isotope " + std::to_string(scored.IsotopeOf->Isotope) + " of " +
             lower;
    }
    if (scored.Candidates.empty()) return std::string(mz) + ": none";
    const Candidate& best = scored.Candidates.front();
    const TargetResult& search = scored.Searches[best.SearchIndex];
    std::string text = std::string(mz) + ": ";
    const Hit& hit = search.Hits.Slot(best.HitSlot);
    // The form's own count: the searches' settings went with the run.
    for (int k = 0; k < DeriveSearchSettings(form).GroupCount; ++k) {
      if (hit.Counts[k] > 0) text += form.Rows[k].Name + std::to_string(hit.Counts[k]);
    }
    text += " " + (search.Ion != nullptr ? search.Ion->Text : std::string("form"));
    text += " k" + std::to_string(search.IsotopeError) + " #" + std::to_string(best.Rank);
    return text;
  }
  std::vector<std::string> Described(const FormState& form) const {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < Scored.size(); ++i) all.push_back(Described(i, form));
    return all;
  }

  std::vector<Target> Targets;
  std::vector<ScoredTarget> Scored;
};

// The envelope of a neutral formula as an ion type, its tallest peak at
// `height`, the peaks below 1 % of it left out, as a peak picker would
// (Hex5HexNAc4's M+5 is 1.02 % of its M).
std::vector<Peak> EnvelopePeaks(const std::string& formula, const std::string& ionText,
                                double height) {
  const IonType ion = ParseIonType(ionText);
  ElementFormula ionFormula = ParseFormula(formula);
  ionFormula.Add(ion.AdductFormula);
  EnvelopeCache envelopes(IonMz::OfIonType);
  const Envelope& envelope = *envelopes.IonEnvelope(ionFormula, ion.Charge);
  double tallest = 0;
  for (const IsotopePeak& peak : envelope.Peaks) tallest = std::max(tallest, peak.Abundance);
  std::vector<Peak> peaks;
  for (const IsotopePeak& peak : envelope.Peaks) {
    if (peak.Abundance >= 0.01 * tallest)
      peaks.push_back({peak.Mz, height * peak.Abundance / tallest});
  }
  return peaks;
}

// A run of a form (the glycan form by default) over one spectrum. The results point at the
// request's ion types, which live as long as the run.
struct GlycanRun {
  GlycanRun(const std::string& ions, int isotopeErrors)
      : GlycanRun(GlycanForm(), GlycanFormulas(isotopeErrors), ions) {}
  GlycanRun(FormState form, IsotopeRequest formulas, const std::string& ions)
      : Request(testing::RequestOf(std::move(form), {.Ppm = 10}, ParseIonTypes(ions),
                                   std::move(formulas))) {}

  void Annotated(std::vector<Peak> peaks) {
    MemorySpectra spectra({{{"scan=1", 1}, std::move(peaks)}});
    SpectrumTargets source(spectra, {});
    testing::RecordingHost progress;
    ASSERT_EQ(Annotate(Request, source, {&Sink}, progress), AnnotationOutcome::Complete);
  }

  AnnotationRequest Request;
  ScoredSink Sink;
};

// Hex5HexNAc4 with its water, C62H104N4O46.
const std::string G2 = "C62H104N4O46";

TEST(AnnotateWithIsotopes, TheIsotopePeaksOfAMoleculeAreRecognisedAndNotSearched) {
  GlycanRun run("[M-H]-", 0);
  run.Annotated(EnvelopePeaks(G2, "[M-H]-", 80000));
  const ScoredSink& sink = run.Sink;
  EXPECT_THAT(sink.Described(GlycanForm()),
              ElementsAre("1639.58: Hex5HexNAc4H2O1 [M-H]- k0 #1", "1640.59: isotope 1 of 1639.58",
                          "1641.59: isotope 2 of 1639.58", "1642.59: isotope 3 of 1639.58",
                          "1643.60: isotope 4 of 1639.58", "1644.60: isotope 5 of 1639.58"));
  EXPECT_GE(*sink.Scored[0].Candidates.front().Score, 0.9);
  for (std::size_t i = 1; i < sink.Scored.size(); ++i) {
    EXPECT_TRUE(sink.Scored[i].Searches.empty());
    EXPECT_TRUE(sink.Scored[i].Candidates.empty());
  }
}

// A run keeps the compositions it meets by their place among the form's
// combinations when they are few enough, and by their counts otherwise:
// the glycan form, and one whose maxima make 6 million combinations, find
// the same molecule and the same isotope peaks.
TEST(AnnotateWithIsotopes, FormsOfFewAndOfMillionsOfCombinationsRecogniseTheSameMolecule) {
  FormState wide = GlycanForm();
  wide.Rows[0].MaxCount = "500";
  wide.Rows[1].MaxCount = "300";
  for (const FormState& form : {GlycanForm(), wide}) {
    GlycanRun run(form, GlycanFormulas(), "[M-H]-");
    run.Annotated(EnvelopePeaks(G2, "[M-H]-", 80000));
    EXPECT_THAT(
        run.Sink.Described(form),
        ElementsAre("1639.58: Hex5HexNAc4H2O1 [M-H]- k0 #1", "1640.59: isotope 1 of 1639.58",
                    "1641.59: isotope 2 of 1639.58", "1642.59: isotope 3 of 1639.58",
                    "1643.60: isotope 4 of 1639.58", "1644.60: isotope 5 of 1639.58"))
        << form.Rows[0].MaxCount;
  }
}

TEST(AnnotateWithIsotopes, AnEnvelopeWhoseMonoisotopicPeakIsLostIsFoundThroughAnIsotopeError) {
  std::vector<Peak> peaks = EnvelopePeaks(G2, "[M-H]-", 80000);
  peaks.erase(peaks.begin());
  {
    // Without isotope errors, the M+1 peak is no composition of these groups.
    GlycanRun run("[M-H]-", 0);
    run.Annotated(peaks);
    EXPECT_EQ(run.Sink.Described(0, GlycanForm()), "1640.59: none");
  }
  GlycanRun run("[M-H]-", 1);
  run.Annotated(peaks);
  const ScoredSink& sink = run.Sink;
  EXPECT_THAT(sink.Described(GlycanForm()),
              ElementsAre("1640.59: Hex5HexNAc4H2O1 [M-H]- k1 #1", "1641.59: isotope 2 of 1640.59",
                          "1642.59: isotope 3 of 1640.59", "1643.60: isotope 4 of 1640.59",
                          "1644.60: isotope 5 of 1640.59"));
  // The lower isotope that is missing is not held against it.
  EXPECT_GE(*sink.Scored[0].Candidates.front().Score, 0.9);
  const TargetResult& search = sink.Scored[0].Searches[sink.Scored[0].Candidates[0].SearchIndex];
  EXPECT_NEAR(search.SearchedMz, 1640.588 - 1.0033548, 0.001);
}

// A reading at isotope error k says the envelope's first k positions hold
// no peak: a peak at one of them is the envelope's own, and the target is
// its isotope peak, not a molecule of its own. Each case takes peaks away
// from Hex5HexNAc4's envelope or lowers them to a fifth, so that the peaks
// below the target do not fit well enough to claim it as their isotope
// peak, and reads the envelope with up to two isotope errors.
TEST(AnnotateWithIsotopes, AnIsotopeErrorIsReadOnlyWhereThePeaksBelowTheTargetAreMissing) {
  enum class Change { Kept, Lowered, Removed };
  struct Case {
    const char* Name;
    Change Monoisotopic;
    Change FirstIsotope;
    std::vector<std::string> Described;
  };
  const std::vector<Case> cases = {
      {"the monoisotopic peak present but low: its M+1 is no molecule",
       Change::Lowered,
       Change::Kept,
       {"1639.58: Hex5HexNAc4H2O1 [M-H]- k0 #1", "1640.59: none", "1641.59: none", "1642.59: none",
        "1643.60: none", "1644.60: none"}},
      {"the monoisotopic peak missing: its M+1 is read at isotope error 1",
       Change::Removed,
       Change::Kept,
       {"1640.59: Hex5HexNAc4H2O1 [M-H]- k1 #1", "1641.59: isotope 2 of 1640.59",
        "1642.59: isotope 3 of 1640.59", "1643.60: isotope 4 of 1640.59",
        "1644.60: isotope 5 of 1640.59"}},
      {"the M+1 present but low: the M+2 is no molecule at isotope error 2",
       Change::Removed,
       Change::Lowered,
       {"1640.59: Hex5HexNAc4H2O1 [M-H]- k1 #1", "1641.59: none", "1642.59: none", "1643.60: none",
        "1644.60: none"}},
      // The monoisotopic peak, without its M+1, reads better as the M+2 of
      // a lighter glycan, whose lower positions hold no peak.
      {"the monoisotopic peak present, the M+1 missing: the M+2 is no molecule at isotope error 2",
       Change::Kept,
       Change::Removed,
       {"1639.58: Hex3HexNAc2dHex1NeuAc2H2O1 [M-H]- k2 #1", "1641.59: none", "1642.59: none",
        "1643.60: none", "1644.60: none"}},
      {"both missing: the M+2 is read at isotope error 2",
       Change::Removed,
       Change::Removed,
       {"1641.59: Hex5HexNAc4H2O1 [M-H]- k2 #1", "1642.59: isotope 3 of 1641.59",
        "1643.60: isotope 4 of 1641.59", "1644.60: isotope 5 of 1641.59"}},
  };
  for (const Case& c : cases) {
    std::vector<Peak> peaks = EnvelopePeaks(G2, "[M-H]-", 80000);
    for (const std::size_t k : {std::size_t{1}, std::size_t{0}}) {
      const Change change = k == 0 ? c.Monoisotopic : c.FirstIsotope;
      if (change == Change::Lowered) peaks[k].Intensity /= 5;
      if (change == Change::Removed) peaks.erase(peaks.begin() + static_cast<std::ptrdiff_t>(k));
    }
    GlycanRun run("[M-H]-", 2);
    run.Annotated(peaks);
    EXPECT_EQ(run.Sink.Described(GlycanForm()), c.Described) << c.Name;
  }
}

TEST(AnnotateWithIsotopes, ADoublyChargedEnvelopeIsReadAsDoublyCharged) {
  // Hex5HexNAc4NeuAc2 with its water, as [M-2H]2-: its peaks half a unit
  // apart. Its first peak's singly charged readings (Hex1HexNAc1dHex1NeuAc2
  // with water as [M-H]- lies 0.005 ppm from it) must rank below.
  GlycanRun run("[M-H]-,[M-2H]2-", 0);
  run.Annotated(EnvelopePeaks("C84H138N6O62", "[M-2H]2-", 45000));
  const ScoredSink& sink = run.Sink;
  const std::vector<std::string> described = sink.Described(GlycanForm());
  ASSERT_GE(described.size(), 4u);
  EXPECT_EQ(described[0], "1110.38: Hex5HexNAc4NeuAc2H2O1 [M-2H]2- k0 #1");
  EXPECT_EQ(described[1], "1110.89: isotope 1 of 1110.38");
  EXPECT_EQ(described[2], "1111.39: isotope 2 of 1110.38");
  const ScoredTarget& first = sink.Scored[0];
  const double doubly = *first.Candidates.front().Score;
  int singlyCharged = 0;
  for (const Candidate& candidate : first.Candidates) {
    if (first.Searches[candidate.SearchIndex].Ion->Charge == -1) {
      ++singlyCharged;
      EXPECT_LT(*candidate.Score, doubly);
      EXPECT_GT(candidate.Rank, 1);
    }
  }
  EXPECT_GE(singlyCharged, 1);
}

TEST(AnnotateWithIsotopes, CandidatesOfOneFormulaScoreAlikeAndShareTheirRank) {
  // Leu and Ile are one formula: every composition of n residues of either
  // is the same ion.
  FormState form;
  form.Charge = "1";
  form.Rows[0] = {"Leu", "113.08406", "3", "0"};
  form.Rows[1] = {"Ile", "113.08406", "3", "0"};
  form.Rows[2] = {"H2O", "18.01056", "1", "1"};
  IsotopeRequest formulas;
  formulas.GroupFormulas[0] = ParseFormula("C6H11NO");
  formulas.GroupFormulas[1] = ParseFormula("C6H11NO");
  formulas.GroupFormulas[2] = ParseFormula("H2O");
  GlycanRun run(form, formulas, "[M+H]+");
  run.Annotated(EnvelopePeaks("C18H35N3O4", "[M+H]+", 1000));
  const std::vector<Candidate>& candidates = run.Sink.Scored[0].Candidates;
  ASSERT_EQ(candidates.size(), 4u);  // Leu3, Leu2Ile, LeuIle2, Ile3
  for (const Candidate& candidate : candidates) {
    EXPECT_EQ(*candidate.Score, *candidates[0].Score);
    EXPECT_EQ(candidate.Rank, 1);
  }
}

TEST(AnnotateWithIsotopes, CandidatesOfOneFormulaAreCountedAsSuch) {
  // NeuAc + Hex and NeuGc + dHex are both C17H27NO13: Hex5HexNAc4NeuAc1 with
  // water is also Hex4HexNAc4dHex1NeuGc1 with water, and nothing else of
  // these groups lies within 10 ppm of it.
  FormState form = GlycanForm();
  form.Rows[5] = {"NeuGc", "307.0903", "2", "0"};
  IsotopeRequest formulas = GlycanFormulas();
  formulas.GroupFormulas[5] = ParseFormula("C11H17NO9");
  GlycanRun pairs(form, formulas, "[M-H]-");
  pairs.Annotated(EnvelopePeaks("C73H121N5O54", "[M-H]-", 50000));
  const std::vector<Candidate>& candidates = pairs.Sink.Scored[0].Candidates;
  ASSERT_EQ(candidates.size(), 2u);
  for (const Candidate& candidate : candidates) {
    EXPECT_EQ(HillFormulaText(*candidate.Formula), "C73H121N5O54");
    EXPECT_EQ(candidate.SameFormula, 1);
    EXPECT_EQ(candidate.Rank, 1);
  }
  // Alone, a candidate has none of its formula.
  GlycanRun run("[M-H]-", 0);
  run.Annotated(EnvelopePeaks(G2, "[M-H]-", 80000));
  EXPECT_EQ(run.Sink.Scored[0].Candidates.front().SameFormula, 0);
}

TEST(AnnotateWithIsotopes, AGroupWithoutAFormulaLeavesItsCompositionsUnscoredAndLast) {
  FormState form = GlycanForm();
  form.Rows[5] = {"X", "0.0001", "1", "0"};  // counted, with no formula
  GlycanRun run(form, GlycanFormulas(), "[M-H]-");
  run.Annotated(EnvelopePeaks(G2, "[M-H]-", 80000));
  const std::vector<Candidate>& candidates = run.Sink.Scored[0].Candidates;
  ASSERT_EQ(candidates.size(), 2u);  // with and without X, 0.0001 apart
  EXPECT_TRUE(candidates[0].Score.has_value());
  EXPECT_EQ(candidates[0].Rank, 1);
  EXPECT_FALSE(candidates[1].Formula.has_value());
  EXPECT_FALSE(candidates[1].Score.has_value());
  EXPECT_EQ(candidates[1].Rank, 2);
}

TEST(AnnotateWithIsotopes, APeakListIsReadInIncreasingMzWhateverItsOrder) {
  const std::vector<Peak> envelope = EnvelopePeaks(G2, "[M-H]-", 80000);
  // M+2, then M, then M+1, on lines 1 to 3.
  std::vector<ListedPeak> peaks = {{1, envelope[2].Mz, "", envelope[2].Intensity},
                                   {2, envelope[0].Mz, "", envelope[0].Intensity},
                                   {3, envelope[1].Mz, "", envelope[1].Intensity}};
  ListedTargets source = PeakListTargets(peaks);
  ScoredSink sink;
  testing::RecordingHost progress;
  const AnnotationRequest request =
      testing::RequestOf(GlycanForm(), {.Ppm = 10}, ParseIonTypes("[M-H]-"), GlycanFormulas());
  ASSERT_EQ(Annotate(request, source, {&sink}, progress), AnnotationOutcome::Complete);
  EXPECT_THAT(sink.Described(GlycanForm()),
              ElementsAre("1641.59: isotope 2 of 1639.58", "1639.58: Hex5HexNAc4H2O1 [M-H]- k0 #1",
                          "1640.59: isotope 1 of 1639.58"));
  EXPECT_THAT(progress.Counts, ElementsAre(ProgressCount{ProgressUnit::Targets, 1, 3},
                                           ProgressCount{ProgressUnit::Targets, 2, 3},
                                           ProgressCount{ProgressUnit::Targets, 3, 3}));
}

// A composition's formula: each counted group's times its count. A loss
// group (a table's "-H2O") takes atoms away; losing more than the rest
// holds leaves no molecule and no formula, as does a counted group without
// a formula.
TEST(CompositionFormula, SumsTheGroupsAndRefusesWhatIsNoMolecule) {
  std::array<std::optional<ElementFormula>, MaxGroups> formulas{};
  formulas[0] = ParseFormula("C6H10O5");   // Hex
  formulas[1] = ParseFormula("C8H13NO5");  // HexNAc
  ElementFormula water;
  water.Add(ParseFormula("H2O"), -1);
  formulas[2] = water;  // a water lost
  const auto of = [&](std::array<std::int16_t, MaxGroups> counts) {
    return CompositionFormula(Hit{1, counts}, 4, formulas);
  };
  EXPECT_EQ(of({5, 4, 0}), ParseFormula("C62H102N4O45"));
  EXPECT_EQ(of({1, 0, 1}), ParseFormula("C6H8O4"));
  EXPECT_EQ(of({0, 0, 1}), std::nullopt);                // H-2 O-1
  EXPECT_EQ(of({1, 0, 6}), std::nullopt);                // O-1
  EXPECT_EQ(of({1, 0, 0, 0}), ParseFormula("C6H10O5"));  // row 4, without a formula, counts 0
  EXPECT_EQ(of({1, 0, 0, 1}), std::nullopt);
}

}  // namespace
}  // namespace kestrin
