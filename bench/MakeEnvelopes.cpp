// kestrin-make-envelopes: spectra of molecules' isotope envelopes, as
// txt2mzml's input (scan number, MS level, m/z, intensity), computed from
// their formulas with the envelopes Kestrin scores against.
//
//   kestrin-make-envelopes < molecules.txt > spectra.txt && txt2mzml spectra.txt spectra.mzML
//
// Each input line is one of
//   SCAN FORMULA ION INTENSITY   the ion's envelope, its tallest peak at INTENSITY
//   SCAN noise COUNT LOW HIGH MAX  COUNT peaks at random m/z in LOW..HIGH, up to MAX
// with blank lines and lines starting with '#' copied, first. Peaks
// of an envelope below 0.5 % of its tallest are left out, as a peak picker
// misses them. The random numbers come from a fixed seed: the same input
// gives the same spectra.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/ElementMasses.h"
#include "core/IonType.h"
#include "isotopes/EnvelopeCache.h"

namespace {

struct Peak {
  double Mz;
  double Intensity;
};

}  // namespace

int main() {
  using namespace kestrin;
  std::mt19937_64 random(20261217);
  EnvelopeCache envelopes(IonMz::OfIonType);
  std::map<int, std::vector<Peak>> spectra;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty() || line[0] == '#') {
      std::cout << line << '\n';
      continue;
    }
    std::istringstream fields(line);
    int scan = 0;
    std::string what;
    fields >> scan >> what;
    if (what == "noise") {
      int count = 0;
      double low = 0, high = 0, most = 0;
      fields >> count >> low >> high >> most;
      std::uniform_real_distribution<double> mz(low, high), intensity(0.02 * most, most);
      for (int i = 0; i < count; ++i) spectra[scan].push_back({mz(random), intensity(random)});
      continue;
    }
    std::string ionText;
    double height = 0;
    fields >> ionText >> height;
    const IonType ion = ParseIonType(ionText);
    ElementFormula formula = ParseFormula(what);
    formula.Add(ion.AdductFormula);
    const Envelope* envelope = envelopes.IonEnvelope(formula, ion.Charge);
    double tallest = 0;
    for (const IsotopePeak& peak : envelope->Peaks) tallest = std::max(tallest, peak.Abundance);
    for (const IsotopePeak& peak : envelope->Peaks) {
      if (peak.Abundance < 0.005 * tallest) continue;
      spectra[scan].push_back({peak.Mz, height * peak.Abundance / tallest});
    }
  }
  for (auto& [scan, peaks] : spectra) {
    std::sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) { return a.Mz < b.Mz; });
    for (const Peak& peak : peaks) std::printf("%d ms1 %.5f %.0f\n", scan, peak.Mz, peak.Intensity);
  }
  return 0;
}
