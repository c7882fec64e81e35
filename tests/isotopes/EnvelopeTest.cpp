#include "isotopes/Envelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "core/ElementMasses.h"
#include "isotopes/EnvelopeCache.h"

namespace kestrin {
namespace {

// The expected envelopes below were worked out apart from IsoSpec's code and
// from Kestrin: each element's isotope distribution convolved over the count
// of each isotope (in 80-digit decimal arithmetic), grouped by the count of
// extra neutrons, each group's mass the abundance-weighted mean of its
// isotopologues'. Kestrin takes the isotope masses and abundances as IsoSpec
// holds them, so the data are IsoSpec 2.2.1's own table, elem_table_mass and
// elem_table_probability in IsoSpec++/element_tables.cpp (repository
// MatteoLacki/IsoSpec; for these elements the same values as the installed
// library's). Mass in u, then abundance (written there to 60 decimals, all
// of which were used):
//   1H 1.00782503227 0.999884290164, 2H 2.01410177819 0.000115709836;
//   12C 12 0.989211941850, 13C 13.0033548352 0.010788058150;
//   14N 14.0030740042 0.996358014568, 15N 15.0001088994 0.003641985432;
//   16O 15.9949146202 0.997567609730, 17O 16.9991317576 0.000380998476,
//   18O 17.9991596137 0.002051391794;
//   32S 31.9720711741 0.949850011999, 33S 32.9714589101 0.007519398448,
//   34S 33.96786703 0.042520598352, 36S 35.9670812 0.000109991201;
//   23Na 22.989769282 1; 35Cl 34.96885273 0.757594848103,
//   37Cl 36.96590264 0.242405151897; 79Br 78.9183381 0.506898896177,
//   81Br 80.9162901 0.493101103823.
// IUPAC 2009 differs: 13C 1.07 % (IsoSpec 1.0788 %), 2H 0.0115 %, 15N 0.364 %, 34S 4.25 %.
struct ReferencePeak {
  double Mass;      // u
  double Relative;  // abundance over the reference peak's; 0: no isotopologue
};

constexpr double MassTolerance = 1e-5;
constexpr double RelativeTolerance = 1e-4;

// Every peak of `envelope` against `expected`, abundances relative to the
// peak at `reference`. A peak that no isotopologue reaches must be exactly 0.
void ExpectPeaks(const Envelope& envelope, const std::vector<ReferencePeak>& expected,
                 std::size_t reference) {
  ASSERT_EQ(envelope.Peaks.size(), expected.size());
  const double referenceAbundance = envelope.Peaks[reference].Abundance;
  for (std::size_t k = 0; k < expected.size(); ++k) {
    const IsotopePeak& peak = envelope.Peaks[k];
    EXPECT_NEAR(peak.Mz, expected[k].Mass, MassTolerance) << "M+" << k;
    if (expected[k].Relative == 0) {
      EXPECT_EQ(peak.Abundance, 0.0) << "M+" << k;
    } else {
      EXPECT_NEAR(peak.Abundance / referenceAbundance, expected[k].Relative, RelativeTolerance)
          << "M+" << k;
    }
  }
}

// Each case lists the whole envelope, to its last peak of at least 10^-3 of
// its tallest, abundances relative to the monoisotopic peak.
struct EnvelopeCase {
  const char* Name;
  const char* Formula;
  double MonoisotopicShare;  // of all molecules
  std::vector<ReferencePeak> Peaks;
  friend void PrintTo(const EnvelopeCase& c, std::ostream* out) { *out << c.Formula; }
};

class MassEnvelopeOf : public ::testing::TestWithParam<EnvelopeCase> {};

TEST_P(MassEnvelopeOf, MatchesTheConvolutionOfIsoSpecsTable) {
  const EnvelopeCase& expected = GetParam();
  const Envelope envelope = MassEnvelope(ParseFormula(expected.Formula));
  ASSERT_FALSE(envelope.Peaks.empty());
  EXPECT_NEAR(envelope.Peaks[0].Abundance, expected.MonoisotopicShare, RelativeTolerance);
  ExpectPeaks(envelope, expected.Peaks, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Molecules, MassEnvelopeOf,
    ::testing::Values(
        EnvelopeCase{"Glucose",
                     "C6H12O6",
                     0.9221192315,
                     {{180.0633881, 1.0}, {181.0668302, 0.0691145}, {182.0680104, 0.0143694}}},
        // Hex5HexNAc4 with one water.
        EnvelopeCase{"Hex5HexNAc4",
                     "C62H104N4O46",
                     0.4443472533,
                     {{1640.5921719, 1.0},
                      {1641.5954683, 0.7203791},
                      {1642.5981305, 0.3503494},
                      {1643.6008087, 0.1277625},
                      {1644.6033653, 0.0388261},
                      {1645.6058995, 0.0101801},
                      {1646.6083881, 0.0023752}}},
        // Hex3HexNAc4 with one water and SO3: C18H30O15 + C32H52N4O20 + H2O + SO3.
        EnvelopeCase{"SulfatedHex3HexNAc4",
                     "C50H84N4O39S",
                     0.4901331202,
                     {{1396.4433401, 1.0},
                      {1397.4465556, 0.5924390},
                      {1398.4475800, 0.2974221},
                      {1399.4494109, 0.1065291},
                      {1400.4509796, 0.0327830},
                      {1401.4528058, 0.0085724},
                      {1402.4546215, 0.0020000}}},
        // HPYFYAPELLYYANK, a tryptic peptide of bovine serum albumin, whose
        // M+1 is taller than its monoisotopic peak.
        EnvelopeCase{"TrypticPeptide",
                     "C94H125N19O23",
                     0.3136778352,
                     {{1887.9195714, 1.0},
                      {1888.9225781, 1.1178371},
                      {1889.9254558, 0.6663576},
                      {1890.9282475, 0.2793007},
                      {1891.9309769, 0.0918762},
                      {1892.9336587, 0.0251510},
                      {1893.9363028, 0.0059407},
                      {1894.9389164, 0.0012406}}},
        // No isotopologue of these has an odd count of extra neutrons: M+1
        // (and Br2's M+3) has no abundance and stands at the lightest mass
        // plus k 13C spacings (1.0033548 u), and the envelope goes on to the
        // peaks beyond, Br2's M+2 its tallest.
        EnvelopeCase{"Dibromine",
                     "Br2",
                     0.2569464909,
                     {{157.8366762, 1.0},
                      {158.8400310, 0},
                      {159.8346282, 1.9455600},
                      {160.8467406, 0},
                      {161.8325802, 0.9463009}}},
        EnvelopeCase{"SodiumChloride",
                     "NaCl",
                     0.7575948481,
                     {{57.9586220, 1.0}, {58.9619768, 0}, {59.9556719, 0.3199667}}}),
    [](const ::testing::TestParamInfo<EnvelopeCase>& info) { return info.param.Name; });

// Averagine of 30 kDa: its monoisotopic peak is 2.7e-7 of the tallest, M+18,
// and the rising side stays below 10^-3 of it up to M+4; the envelope starts
// at the monoisotopic peak all the same and ends with M+37, its last peak of
// at least 10^-3. At this size the isotopologues the envelope leaves out
// (below 10^-7 of the most probable one) move the masses of the last peaks:
// from M+32 on, the full fine structure's masses differ from these by 1.1e-5
// to 1.1e-4 u. So this reference keeps, as the envelope does, only the
// isotopologues of at least 10^-7 of the most probable one (all 162206 of
// them, enumerated as products of each element's configurations, with
// IsoSpec's table above), grouped by the count of extra neutrons.
// Abundances are relative to the tallest peak.
TEST(MassEnvelope, OfALargeMoleculeKeepsItsRisingSide) {
  const Envelope envelope = MassEnvelope(ParseFormula("C1333H2095N367O399S11"));
  ASSERT_EQ(envelope.Peaks.size(), 38u);
  ExpectPeaks(
      envelope,
      {{29980.1853185, 2.6666e-07}, {29981.1881854, 4.3627e-06}, {29982.1910067, 3.6003e-05},
       {29983.1937849, 1.9998e-04}, {29984.1965224, 8.4010e-04}, {29985.1992214, 0.0028474},
       {29986.2018836, 0.0081085},  {29987.2045115, 0.0199504},  {29988.2071066, 0.0432874},
       {29989.2096708, 0.0841243},  {29990.2122057, 0.1482339},  {29991.2147128, 0.2391813},
       {29992.2171936, 0.3562802},  {29993.2196494, 0.4932828},  {29994.2220815, 0.6384827},
       {29995.2244911, 0.7764390},  {29996.2268794, 0.8909254},  {29997.2292476, 0.9682556},
       {29998.2315965, 1.0000000},  {29999.2339273, 0.9843667},  {30000.2362409, 0.9259990},
       {30001.2385382, 0.8344402},  {30002.2408199, 0.7218477},  {30003.2430870, 0.6006343},
       {30004.2453402, 0.4815739},  {30005.2475803, 0.3726588},  {30006.2498080, 0.2787441},
       {30007.2520240, 0.2018106},  {30008.2542290, 0.1416051},  {30009.2564238, 0.0964093},
       {30010.2586092, 0.0637583},  {30011.2607859, 0.0409984},  {30012.2629554, 0.0256569},
       {30013.2651186, 0.0156390},  {30014.2672774, 0.0092914},  {30015.2694342, 0.0053837},
       {30016.2715942, 0.0030431},  {30017.2737613, 0.0016781}},
      18);
  EXPECT_NEAR(envelope.Peaks[18].Abundance / 0.0871216658, 1.0, RelativeTolerance);
}

// 16000 carbons: peak k is the one isotopologue of k 13C atoms, of mass
// 192000 + k * 1.0033548352 u and binomial abundance. The tallest is M+172,
// 3.05 % of the molecules; M+104 is the first of at least 10^-7 of it
// (M+103 is 8.1e-8) and M+222 the last of at least 10^-3 (M+223 is 9.7e-4).
// The monoisotopic peak, 10^-75 of the molecules, and the others below M+104
// have no isotopologue kept, an abundance of 0 and k IsotopeSpacing over the
// lightest (within 4e-6 u of the same mass). From 150 13C atoms on
// the excess over the lightest is more than k + 0.5 u (150.503), which must
// not move an isotopologue to another peak.
TEST(MassEnvelope, OfManyCarbonsHasOnePeakPerCountOf13C) {
  constexpr double Carbons = 16000;
  constexpr double Heavy = 0.010788058149533084;  // 13C, IsoSpec's
  constexpr double Light = 0.9892119418504669;    // 12C, IsoSpec's
  constexpr std::size_t Tallest = 172;
  constexpr std::size_t FirstKept = 104;
  constexpr std::size_t Peaks = 223;
  // Binomial terms over the tallest's, each from its neighbour's:
  // P(k + 1) / P(k) = (n - k) / (k + 1) * Heavy / Light.
  std::vector<double> relative(Peaks);
  relative[Tallest] = 1;
  for (std::size_t k = Tallest; k > 0; --k) {
    const double at = static_cast<double>(k);
    relative[k - 1] = relative[k] * at / (Carbons - at + 1) * Light / Heavy;
  }
  for (std::size_t k = Tallest; k + 1 < Peaks; ++k) {
    const double at = static_cast<double>(k);
    relative[k + 1] = relative[k] * (Carbons - at) / (at + 1) * Heavy / Light;
  }

  const Envelope envelope = MassEnvelope(ParseFormula("C16000"));
  ASSERT_EQ(envelope.Peaks.size(), Peaks);
  const double tallest = envelope.Peaks[Tallest].Abundance;
  EXPECT_NEAR(tallest / 0.0305358677, 1.0, RelativeTolerance);
  for (std::size_t k = 0; k < Peaks; ++k) {
    const IsotopePeak& peak = envelope.Peaks[k];
    EXPECT_NEAR(peak.Mz, 192000 + static_cast<double>(k) * 1.0033548352, MassTolerance)
        << "M+" << k;
    if (k < FirstKept) {
      EXPECT_EQ(peak.Abundance, 0.0) << "M+" << k;
    } else {
      EXPECT_NEAR(peak.Abundance / tallest, relative[k], RelativeTolerance) << "M+" << k;
    }
  }
}

TEST(MassEnvelope, OfAFormulaOfMoreThanTheAtomLimitHasNoPeak) {
  EXPECT_TRUE(MassEnvelope(ParseFormula("C19999H2")).Peaks.empty());
  EXPECT_FALSE(MassEnvelope(ParseFormula("C19999H1")).Peaks.empty());
}

// Glucose's peaks as ions: the mass envelope's, each m/z from its mass.
class IonEnvelopeOfGlucose : public ::testing::TestWithParam<double> {};

TEST_P(IonEnvelopeOfGlucose, LosesZElectronsWhenAskedTo) {
  const double z = GetParam();
  const ElementFormula glucose = ParseFormula("C6H12O6");
  const Envelope neutral = MassEnvelope(glucose);
  EnvelopeCache withElectrons(IonMz::OfIonType);
  EnvelopeCache withoutElectrons(IonMz::OfFormCharge);
  const Envelope* ion = withElectrons.IonEnvelope(glucose, z);
  const Envelope* ratio = withoutElectrons.IonEnvelope(glucose, z);
  ASSERT_NE(ion, nullptr);
  ASSERT_NE(ratio, nullptr);
  ASSERT_EQ(ion->Peaks.size(), neutral.Peaks.size());
  ASSERT_EQ(ratio->Peaks.size(), neutral.Peaks.size());
  for (std::size_t k = 0; k < neutral.Peaks.size(); ++k) {
    const IsotopePeak& peak = neutral.Peaks[k];
    EXPECT_EQ(ion->Peaks[k],
              (IsotopePeak{(peak.Mz - z * ElectronMass) / std::fabs(z), peak.Abundance}))
        << "M+" << k;
    EXPECT_EQ(ratio->Peaks[k], (IsotopePeak{peak.Mz / std::fabs(z), peak.Abundance})) << "M+" << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Charges, IonEnvelopeOfGlucose, ::testing::Values(1.0, -2.0));

TEST(IonEnvelope, IsComputedOncePerFormulaAndCharge) {
  EnvelopeCache cache(IonMz::OfIonType);
  const Envelope* first = cache.IonEnvelope(ParseFormula("C6H12O6"), 1);
  EXPECT_EQ(cache.IonEnvelope(ParseFormula("H12O6C6"), 1), first);
  EXPECT_EQ(cache.Size(), 1u);
  const Envelope* doubly = cache.IonEnvelope(ParseFormula("C6H12O6"), 2);
  EXPECT_NE(doubly, first);
  EXPECT_NE(cache.IonEnvelope(ParseFormula("C6H12O6"), -1), first);
  EXPECT_NE(cache.IonEnvelope(ParseFormula("C6H13O6"), 1), first);
  EXPECT_EQ(cache.Size(), 4u);
  EXPECT_EQ(cache.IonEnvelope(ParseFormula("C6H12O6"), 1), first);
  EXPECT_EQ(cache.IonEnvelope(ParseFormula("C6H12O6"), 2), doubly);
  EXPECT_EQ(cache.Size(), 4u);
  // Counts far apart, whose low bytes agree, are different ions.
  const Envelope* light = cache.IonEnvelope(ParseFormula("C12H44"), 1);
  const Envelope* heavy = cache.IonEnvelope(ParseFormula("C12H300"), 1);
  ASSERT_NE(light, nullptr);
  ASSERT_NE(heavy, nullptr);
  EXPECT_NE(light, heavy);
  EXPECT_GT(heavy->Peaks.front().Mz, light->Peaks.front().Mz + 250);
}

TEST(IonEnvelope, OfMoreAtomsThanComputedIsNoneAndNotKept) {
  EnvelopeCache cache(IonMz::OfIonType);
  EXPECT_NE(cache.IonEnvelope(ParseFormula("H20000"), 1), nullptr);
  EXPECT_EQ(cache.IonEnvelope(ParseFormula("H20001"), 1), nullptr);
  EXPECT_EQ(cache.IonEnvelope(ParseFormula("C70000"), 1), nullptr);
  EXPECT_EQ(cache.Size(), 1u);
}

// Threads asking at once for the same ions, in different orders, each get
// the one envelope the cache keeps of each, the one a lone caller gets.
TEST(IonEnvelope, ThreadsAskingAtOnceShareOneEnvelopeEach) {
  std::vector<ElementFormula> ions;
  for (int carbons = 1; carbons <= 40; ++carbons) {
    ions.push_back(ParseFormula("C" + std::to_string(carbons) + "H12O6"));
  }
  EnvelopeCache alone(IonMz::OfIonType);
  EnvelopeCache shared(IonMz::OfIonType);
  constexpr int Threads = 4;
  std::vector<std::vector<const Envelope*>> got(Threads, std::vector<const Envelope*>(ions.size()));
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < Threads; ++t) {
      threads.emplace_back([&, t] {
        for (std::size_t n = 0; n < ions.size(); ++n) {
          const std::size_t i = t % 2 == 0 ? n : ions.size() - 1 - n;
          got[static_cast<std::size_t>(t)][i] = shared.IonEnvelope(ions[i], -1);
        }
      });
    }
  }
  EXPECT_EQ(shared.Size(), ions.size());
  for (std::size_t i = 0; i < ions.size(); ++i) {
    const Envelope* lone = alone.IonEnvelope(ions[i], -1);
    ASSERT_NE(got[0][i], nullptr);
    EXPECT_EQ(got[0][i]->Peaks, lone->Peaks) << i;
    for (int t = 1; t < Threads; ++t)
      EXPECT_EQ(got[static_cast<std::size_t>(t)][i], got[0][i]) << i;
  }
}

TEST(IonEnvelope, IsNoneForAFormulaThatIsNoMolecule) {
  EnvelopeCache cache(IonMz::OfIonType);
  EXPECT_EQ(cache.IonEnvelope(ElementFormula{}, 1), nullptr);
  // Glucose less O7 is one oxygen short.
  ElementFormula loss = ParseFormula("C6H12O6");
  loss.Add(ParseFormula("O7"), -1);
  EXPECT_EQ(cache.IonEnvelope(loss, 1), nullptr);
  EXPECT_EQ(cache.IonEnvelope(ParseFormula("C19999H2"), 1), nullptr);
}

}  // namespace
}  // namespace kestrin
