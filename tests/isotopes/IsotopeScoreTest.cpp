#include "isotopes/IsotopeScore.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "core/ElementMasses.h"
#include "core/Tolerance.h"
#include "isotopes/Envelope.h"
#include "isotopes/EnvelopeCache.h"

namespace kestrin {
namespace {

const Tolerance TenPpm{.Ppm = 10};

// The score's factor for a deviation of h in relative intensity.
double Tail(double h) { return std::erfc(h / (0.4 * std::sqrt(2.0))); }

// The envelope as a spectrum shows it: each peak at its m/z moved by
// `errorPpm`, its intensity in proportion to its abundance.
std::vector<Peak> Observed(const Envelope& envelope, double errorPpm) {
  std::vector<Peak> observed;
  for (const IsotopePeak& peak : envelope.Peaks) {
    observed.push_back({peak.Mz * (1 + errorPpm / 1e6), peak.Abundance * 1e4});
  }
  return observed;
}

std::vector<std::size_t> Each(std::size_t count) {
  std::vector<std::size_t> indices;
  for (std::size_t i = 0; i < count; ++i) indices.push_back(i);
  return indices;
}

struct PredictedCase {
  const char* Formula;
  double Charge;
  double ErrorPpm;
  friend void PrintTo(const PredictedCase& c, std::ostream* out) {
    *out << c.Formula << " z=" << c.Charge << " " << c.ErrorPpm << " ppm";
  }
};

class EnvelopeObservedAsPredicted : public ::testing::TestWithParam<PredictedCase> {};

TEST_P(EnvelopeObservedAsPredicted, ScoresHighAndMatchesEveryIsotope) {
  EnvelopeCache cache(IonMz::OfIonType);
  const Envelope* envelope = cache.IonEnvelope(ParseFormula(GetParam().Formula), GetParam().Charge);
  ASSERT_NE(envelope, nullptr);
  ASSERT_GE(envelope->Peaks.size(), 3u);
  const std::vector<Peak> observed = Observed(*envelope, GetParam().ErrorPpm);
  const IsotopeFit fit = FitEnvelope(*envelope, 0, observed, 0, TenPpm);
  EXPECT_GE(fit.Score, 0.9);
  EXPECT_EQ(fit.Matched, Each(observed.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Ions, EnvelopeObservedAsPredicted,
    ::testing::Values(PredictedCase{"C6H13O6", 1, 0}, PredictedCase{"C6H13O6", 1, 4},
                      PredictedCase{"C62H105N4O46", 1, -3}, PredictedCase{"C62H106N4O46", 2, 0},
                      PredictedCase{"C62H106N4O46", 2, 5}, PredictedCase{"C50H82N4O39S", 2, -4},
                      PredictedCase{"C94H126N19O23", 1, 2}, PredictedCase{"C94H127N19O23", 2, -6}));

// A peak seen alone, where the M+1 of the formula would stand at 40 % of it
// or more, does not look like that formula.
class LonePeak : public ::testing::TestWithParam<const char*> {};

TEST_P(LonePeak, ScoresAtMostOneHalfWhenItsMPlus1WouldBeTall) {
  EnvelopeCache cache(IonMz::OfIonType);
  const Envelope* envelope = cache.IonEnvelope(ParseFormula(GetParam()), 1);
  ASSERT_NE(envelope, nullptr);
  ASSERT_GE(envelope->Peaks.size(), 2u);
  ASSERT_GE(envelope->Peaks[1].Abundance / envelope->Peaks[0].Abundance, 0.40);
  const std::vector<Peak> observed = {{envelope->Peaks[0].Mz + 0.001, 5000}};
  const IsotopeFit fit = FitEnvelope(*envelope, 0, observed, 0, TenPpm);
  EXPECT_LE(fit.Score, 0.5);
  std::vector<std::size_t> matched(envelope->Peaks.size(), NoPeak);
  matched[0] = 0;
  EXPECT_EQ(fit.Matched, matched);
}

// M+1 over M from just above 0.40 (C36H62O11, 0.4040 with IsoSpec's
// abundances) to 1.1 (the peptide HPYFYAPELLYYANK).
INSTANTIATE_TEST_SUITE_P(Formulas, LonePeak,
                         ::testing::Values("C36H62O11", "C40H66O12", "C62H104N4O46",
                                           "C94H125N19O23"));

TEST(FitEnvelope, GivesOneFormulaTheSameScoreHoweverItWasSummed) {
  // Hex5HexNAc4 + H2O + H, once as one formula, once residue by residue.
  ElementFormula whole = ParseFormula("C62H104N4O46");
  whole.Add(ParseFormula("H"));
  ElementFormula summed = ParseFormula("H");
  summed.Add(ParseFormula("H2O"));
  summed.Add(ParseFormula("C8H13NO5"), 4);
  summed.Add(ParseFormula("C6H10O5"), 5);
  EnvelopeCache cache(IonMz::OfIonType);
  const Envelope* first = cache.IonEnvelope(whole, 1);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(cache.IonEnvelope(summed, 1), first);
  EnvelopeCache another(IonMz::OfIonType);
  const Envelope* second = another.IonEnvelope(summed, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Peaks, first->Peaks);

  // A spectrum that fits it only roughly: intensities off, M+2 missing, a
  // peak between M+1 and M+3.
  const double mono = first->Peaks[0].Mz + 0.004;
  const std::vector<Peak> observed = {{mono - 3.2, 800}, {mono, 1000},        {mono + 1.0035, 640},
                                      {mono + 1.52, 90}, {mono + 3.009, 160}, {mono + 4.011, 20}};
  const IsotopeFit a = FitEnvelope(*first, 0, observed, 1, TenPpm);
  const IsotopeFit b = FitEnvelope(*second, 0, observed, 1, TenPpm);
  EXPECT_EQ(a.Score, b.Score);
  EXPECT_EQ(a.Matched, b.Matched);
  EXPECT_LT(a.Score, 0.9);
}

// Br2 has no isotopologue at M+1 or M+3: a spectrum shows M, M+2 and M+4
// alone, which fit it whole, on whichever of them the target is.
struct DibromineCase {
  std::size_t Anchor;
  std::size_t TargetPeak;
  std::vector<std::size_t> Matched;
  friend void PrintTo(const DibromineCase& c, std::ostream* out) { *out << "M+" << c.Anchor; }
};

class DibromineObserved : public ::testing::TestWithParam<DibromineCase> {};

TEST_P(DibromineObserved, MatchesItsEvenIsotopesAndMissesNoOddOne) {
  const Envelope envelope = MassEnvelope(ParseFormula("Br2"));
  ASSERT_EQ(envelope.Peaks.size(), 5u);
  const std::vector<Peak> observed = {
      {envelope.Peaks[0].Mz, 2569}, {envelope.Peaks[2].Mz, 4999}, {envelope.Peaks[4].Mz, 2431}};
  const IsotopeFit fit =
      FitEnvelope(envelope, GetParam().Anchor, observed, GetParam().TargetPeak, TenPpm);
  EXPECT_GE(fit.Score, 0.999);
  EXPECT_EQ(fit.Matched, GetParam().Matched);
}

INSTANTIATE_TEST_SUITE_P(Anchors, DibromineObserved,
                         ::testing::Values(DibromineCase{0, 0, {0, NoPeak, 1, NoPeak, 2}},
                                           DibromineCase{2, 1, {NoPeak, NoPeak, 1, NoPeak, 2}}));

// A target read as an isotope that no isotopologue reaches: Br2's or NaCl's
// M+1, Br2's M+3, the first peaks of 16000 carbons (none below M+104). The
// spectrum holds the target and every isotope that has an abundance, as
// predicted; none of it counts.
struct ZeroAnchorCase {
  const char* Formula;
  std::size_t Anchor;
  friend void PrintTo(const ZeroAnchorCase& c, std::ostream* out) {
    *out << c.Formula << " M+" << c.Anchor;
  }
};

class AnchorOfNoAbundance : public ::testing::TestWithParam<ZeroAnchorCase> {};

TEST_P(AnchorOfNoAbundance, ScoresZeroAndMatchesNothingElse) {
  const Envelope envelope = MassEnvelope(ParseFormula(GetParam().Formula));
  const std::size_t anchor = GetParam().Anchor;
  ASSERT_LT(anchor, envelope.Peaks.size());
  ASSERT_EQ(envelope.Peaks[anchor].Abundance, 0.0);
  std::vector<Peak> observed;
  std::size_t target = 0;
  for (std::size_t k = 0; k < envelope.Peaks.size(); ++k) {
    const IsotopePeak& peak = envelope.Peaks[k];
    if (k == anchor) {
      target = observed.size();
      observed.push_back({peak.Mz, 1000});
    } else if (peak.Abundance > 0) {
      observed.push_back({peak.Mz, peak.Abundance * 1e4});
    }
  }
  const IsotopeFit fit = FitEnvelope(envelope, anchor, observed, target, TenPpm);
  EXPECT_EQ(fit.Score, 0.0);
  std::vector<std::size_t> matched(envelope.Peaks.size(), NoPeak);
  matched[anchor] = target;
  EXPECT_EQ(fit.Matched, matched);
}

INSTANTIATE_TEST_SUITE_P(Envelopes, AnchorOfNoAbundance,
                         ::testing::Values(ZeroAnchorCase{"Br2", 1}, ZeroAnchorCase{"Br2", 3},
                                           ZeroAnchorCase{"NaCl", 1}, ZeroAnchorCase{"C16000", 0},
                                           ZeroAnchorCase{"C16000", 103}));

// Hex5HexNAc4 + H2O at z = 2, and singly charged formulas of half its mass
// whose monoisotopic m/z lies within 10 ppm of its first peak, 820.29554
// (found by a search over CHNOS formulas with a whole, non-negative
// ring-and-double-bond count).
class DoublyChargedEnvelope : public ::testing::TestWithParam<const char*> {};

TEST_P(DoublyChargedEnvelope, FitsItsOwnChargeBetterThanASinglyChargedReading) {
  EnvelopeCache cache(IonMz::OfIonType);
  const Envelope* doubly = cache.IonEnvelope(ParseFormula("C62H104N4O46"), 2);
  const Envelope* singly = cache.IonEnvelope(ParseFormula(GetParam()), 1);
  ASSERT_NE(doubly, nullptr);
  ASSERT_NE(singly, nullptr);
  const std::vector<Peak> observed = Observed(*doubly, 1);
  ASSERT_LE(std::fabs(singly->Peaks[0].Mz - observed[0].Mz), TenPpm.HalfWidth(observed[0].Mz));

  const double asDoubly = FitEnvelope(*doubly, 0, observed, 0, TenPpm).Score;
  const double asSingly = FitEnvelope(*singly, 0, observed, 0, TenPpm).Score;
  EXPECT_GE(asDoubly, 0.9);
  EXPECT_LT(asSingly, asDoubly);
}

INSTANTIATE_TEST_SUITE_P(HalfMassFormulas, DoublyChargedEnvelope,
                         ::testing::Values(
                             // Half the formula: the same first m/z exactly.
                             "C31H52N2O23",
                             // -0.63 ppm, +0.84 ppm, -1.25 ppm, +1.06 ppm, +4.90 ppm.
                             "C44H44N4O12", "C24H52N8O21S", "C57H36N6O", "C32H56N2O18S2",
                             "C36H52O21"));

// An envelope made by hand: M+1 half the monoisotopic peak, M+2 a tenth,
// M+3 a hundredth, one u apart, at 10 ppm.
const Envelope Handmade{{{1000.0, 1.0}, {1001.003, 0.5}, {1002.006, 0.1}, {1003.009, 0.01}}};

TEST(FitEnvelope, OfTheEnvelopeItselfIsOne) {
  const std::vector<Peak> observed = {
      {1000.0, 1000}, {1001.003, 500}, {1002.006, 100}, {1003.009, 10}};
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 0, TenPpm);
  EXPECT_EQ(fit.Score, 1.0);
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(FitEnvelope, ShiftsTheEnvelopeByTheTargetsOwnError) {
  // Every peak 8 ppm high, at a tolerance of 3 ppm.
  std::vector<Peak> observed;
  for (const IsotopePeak& peak : Handmade.Peaks) {
    observed.push_back({peak.Mz + 0.008, peak.Abundance * 1000});
  }
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 0, Tolerance{.Ppm = 3});
  EXPECT_EQ(fit.Score, 1.0);
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, 1, 2, 3}));
}

TEST(FitEnvelope, HoldsAMatchedIsotopesIntensityDifferenceAgainstIt) {
  const std::vector<Peak> observed = {
      {1000.0, 1000}, {1001.003, 800}, {1002.006, 100}, {1003.009, 10}};
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 0, TenPpm);
  EXPECT_DOUBLE_EQ(fit.Score, Tail(0.3));
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, 1, 2, 3}));
}

// The envelope of Handmade with M+2 of height H, observed without M+2.
struct MissingCase {
  double Height;
  double Score;
};

class MissingIsotope : public ::testing::TestWithParam<MissingCase> {};

TEST_P(MissingIsotope, CostsOnlyFromTwoPercentOfTheAnchor) {
  const Envelope envelope{
      {{1000.0, 1.0}, {1001.003, 0.5}, {1002.006, GetParam().Height}, {1003.009, 0.01}}};
  const std::vector<Peak> observed = {{1000.0, 1000}, {1001.003, 500}, {1003.009, 10}};
  const IsotopeFit fit = FitEnvelope(envelope, 0, observed, 0, TenPpm);
  EXPECT_DOUBLE_EQ(fit.Score, GetParam().Score);
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, 1, NoPeak, 2}));
}

INSTANTIATE_TEST_SUITE_P(Heights, MissingIsotope,
                         ::testing::Values(MissingCase{0.005, 1.0}, MissingCase{0.0199, 1.0},
                                           MissingCase{0.02, Tail(0.02)},
                                           MissingCase{0.1, Tail(0.1)},
                                           MissingCase{0.6, Tail(0.6)}));

TEST(FitEnvelope, MultipliesTheCostsOfSeveralMissingIsotopes) {
  const std::vector<Peak> observed = {{1000.0, 1000}};
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 0, TenPpm);
  EXPECT_DOUBLE_EQ(fit.Score, Tail(0.5) * Tail(0.1));
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, NoPeak, NoPeak, NoPeak}));
}

TEST(FitEnvelope, HoldsAPeakBetweenTheIsotopesAgainstIt) {
  // Half a u above M+1: a doubly charged ion's M+1 would stand there.
  const std::vector<Peak> observed = {
      {1000.0, 1000}, {1001.003, 500}, {1001.5, 200}, {1002.006, 100}, {1003.009, 10}};
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 0, TenPpm);
  EXPECT_DOUBLE_EQ(fit.Score, Tail(0.2));
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(FitEnvelope, HoldsAPeakJustOutsideAnIsotopesToleranceAgainstIt) {
  // 20 ppm above M+1: M+1 is missing, and the peak lies between isotopes.
  const std::vector<Peak> observed = {{1000.0, 1000}, {1001.023, 500}, {1002.006, 100}};
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 0, TenPpm);
  EXPECT_DOUBLE_EQ(fit.Score, Tail(0.5) * Tail(0.5));
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, NoPeak, 2, NoPeak}));
}

TEST(FitEnvelope, MatchesTheNearestOfTwoPeaksOnAnIsotopeAndIgnoresTheOther) {
  const std::vector<Peak> observed = {
      {1000.0, 1000}, {1001.001, 500}, {1001.009, 900}, {1002.006, 100}, {1003.009, 10}};
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 0, TenPpm);
  EXPECT_EQ(fit.Score, 1.0);
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{0, 1, 3, 4}));
}

TEST(FitEnvelope, IgnoresPeaksOutsideTheEnvelopesSpan) {
  // The span runs from the target to M+2, the last isotope of at least 2 %:
  // peaks below the target, between M+2 and M+3 (1 %) and past M+3 are
  // another ion's.
  const std::vector<Peak> observed = {{998.5, 700},    {999.0, 300},    {1000.0, 1000},
                                      {1001.003, 500}, {1002.006, 100}, {1002.5, 400},
                                      {1003.009, 10},  {1003.5, 250},   {1005.0, 900}};
  const IsotopeFit fit = FitEnvelope(Handmade, 0, observed, 2, TenPpm);
  EXPECT_EQ(fit.Score, 1.0);
  EXPECT_EQ(fit.Matched, (std::vector<std::size_t>{2, 3, 4, 6}));
}

// With the target on an isotope above the monoisotopic one, the isotopes
// below it are neither matched nor missed, and heights are relative to the
// anchor's: the isotope two above the anchor is a tenth of it (and a
// sixteenth of the monoisotopic peak).
class IsotopeErrorAnchor : public ::testing::TestWithParam<std::size_t> {};

TEST_P(IsotopeErrorAnchor, LeavesTheIsotopesBelowItAside) {
  const std::size_t anchor = GetParam();
  std::vector<IsotopePeak> peaks = {{1001.003, 0.5}, {1002.006, 0.25}, {1003.009, 0.05}};
  if (anchor == 2) peaks.insert(peaks.begin(), IsotopePeak{1000.0, 0.3});
  peaks.insert(peaks.begin(), IsotopePeak{999.0, 0.8});
  const Envelope envelope{peaks};
  ASSERT_EQ(envelope.Peaks[anchor].Mz, 1001.003);

  // Below the target, one peak on the M-1 position and one off it.
  const std::vector<Peak> observed = {
      {999.0, 1600}, {999.6, 300}, {1001.003, 1000}, {1003.009, 100}};
  const IsotopeFit fit = FitEnvelope(envelope, anchor, observed, 2, TenPpm);
  EXPECT_DOUBLE_EQ(fit.Score, Tail(0.5));
  std::vector<std::size_t> matched(envelope.Peaks.size(), NoPeak);
  matched[anchor] = 2;
  matched[anchor + 2] = 3;
  EXPECT_EQ(fit.Matched, matched);
}

INSTANTIATE_TEST_SUITE_P(Anchors, IsotopeErrorAnchor, ::testing::Values(1u, 2u));

// Handmade read with its M+2 on a target at 1002.008 (2 ppm high, the
// envelope shifted by as much), the peaks below it as each case has them.
struct BelowAnchorCase {
  const char* Name;
  std::vector<Peak> Below;  // in increasing m/z, all below the target
  Tolerance Within;
  bool Holds;
};

class PeakBelowAnchor : public ::testing::TestWithParam<BelowAnchorCase> {};

TEST_P(PeakBelowAnchor, IsAPeakOfIntensityWithinTheToleranceOfALowerIsotope) {
  std::vector<Peak> observed = GetParam().Below;
  observed.push_back({1002.008, 1000});
  const std::size_t target = observed.size() - 1;
  EXPECT_EQ(HoldsPeakBelowAnchor(Handmade, 2, observed, 1002.008, target, GetParam().Within),
            GetParam().Holds);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PeakBelowAnchor,
    ::testing::Values(
        BelowAnchorCase{"none", {}, TenPpm, false},
        BelowAnchorCase{"on M", {{1000.002, 10}}, TenPpm, true},
        BelowAnchorCase{"on M+1", {{1001.005, 10}}, TenPpm, true},
        // 1000.002 is the shifted monoisotopic position: 9 ppm off it is
        // within, 11 ppm off is not.
        BelowAnchorCase{"9 ppm below M", {{1000.002 - 0.009, 10}}, TenPpm, true},
        BelowAnchorCase{"11 ppm above M", {{1000.002 + 0.011, 10}}, TenPpm, false},
        BelowAnchorCase{"between M and M+1", {{1000.5, 900}}, TenPpm, false},
        BelowAnchorCase{"a baseline point of intensity 0 on M", {{1000.002, 0}}, TenPpm, false},
        // Wide enough that the target itself lies within it of M+1.
        BelowAnchorCase{"only the target within 1.1 Da of M+1", {}, Tolerance{.Da = 1.1}, false},
        BelowAnchorCase{
            "another peak within 1.1 Da of M+1", {{1000.9, 5}}, Tolerance{.Da = 1.1}, true}),
    [](const ::testing::TestParamInfo<BelowAnchorCase>& info) {
      std::string name;
      for (const char c : std::string(info.param.Name)) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      return name;
    });

// Below the first isotope there is nothing to hold.
TEST(PeakBelowAnchor, OfTheMonoisotopicPeakIsNone) {
  const std::vector<Peak> observed = {{999.0, 500}, {1000.0, 1000}};
  EXPECT_FALSE(HoldsPeakBelowAnchor(Handmade, 0, observed, 1000.0, 1, Tolerance{.Da = 2}));
}

}  // namespace
}  // namespace kestrin
