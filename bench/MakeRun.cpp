// kestrin-make-run: a synthetic LC-MS run of free N-glycans in negative
// mode, as txt2mzml's input (scan number, MS level, m/z, intensity), for
// measuring a whole run's annotation.
//
//   kestrin-make-run [SPECTRA] > run.txt && txt2mzml run.txt run.mzML
//
// SPECTRA (default 2000) MS1 spectra. 120 glycans of the groups of
// bench/forms/glycan-run.dat elute over the run, each as [M-H]- and
// [M-2H]2- with the first peaks of its isotope envelope, and each spectrum
// holds 350 noise peaks from 500 to 3000. The same run every time: the
// random numbers come from a fixed seed.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr std::array<double, 4> ResidueMasses = {162.0528, 203.0794, 146.0579, 291.0954};
constexpr double Water = 18.01056;
constexpr double Proton = 1.007276451989;
constexpr double IsotopeStep = 1.003355;  // 13C - 12C
// A glycan residue holds about 6 carbons in 162 u; each carbon is 13C with
// 1.07 % chance.
constexpr double CarbonsPerDalton = 6.0 / 162.0528;
constexpr double Carbon13 = 0.0107;

struct Glycan {
  double Mass;
  int Apex;          // the spectrum where it elutes most
  double Intensity;  // at the apex, of its monoisotopic [M-H]- peak
};

struct Peak {
  double Mz;
  double Intensity;
};

}  // namespace

int main(int argc, char** argv) {
  const int spectra = argc > 1 ? std::atoi(argv[1]) : 2000;
  std::mt19937_64 random(20261217);
  std::uniform_real_distribution<double> unit(0, 1);

  std::set<std::array<int, 4>> chosen;
  std::vector<Glycan> glycans;
  while (glycans.size() < 120) {
    const std::array<int, 4> counts = {
        3 + static_cast<int>(unit(random) * 7), 2 + static_cast<int>(unit(random) * 5),
        static_cast<int>(unit(random) * 3), static_cast<int>(unit(random) * 5)};
    if (!chosen.insert(counts).second) continue;
    double mass = Water;
    for (int k = 0; k < 4; ++k) mass += counts[k] * ResidueMasses[k];
    glycans.push_back(
        {mass, static_cast<int>(unit(random) * spectra), std::pow(10.0, 4 + 2 * unit(random))});
  }

  constexpr double Width = 30;  // spectra, one standard deviation of elution
  std::vector<Peak> peaks;
  for (int scan = 1; scan <= spectra; ++scan) {
    peaks.clear();
    for (int i = 0; i < 350; ++i)
      peaks.push_back({500 + 2500 * unit(random), 50 + 450 * unit(random)});
    for (const Glycan& glycan : glycans) {
      const double distance = (scan - glycan.Apex) / Width;
      const double height = glycan.Intensity * std::exp(-distance * distance / 2);
      if (height < 200) continue;
      // A Poisson envelope over the 13C count.
      const double lambda = glycan.Mass * CarbonsPerDalton * Carbon13;
      for (const int charge : {1, 2}) {
        double share = std::exp(-lambda);
        for (int k = 0; k < 5; ++k) {
          if (k > 0) share *= lambda / k;
          const double intensity = height * share / charge;
          if (intensity < 100) continue;
          const double mz = (glycan.Mass + k * IsotopeStep - charge * Proton) / charge;
          peaks.push_back({mz, intensity});
        }
      }
    }
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.Mz < b.Mz; });
    for (const Peak& peak : peaks) std::printf("%d ms1 %.5f %.1f\n", scan, peak.Mz, peak.Intensity);
  }
  return 0;
}
