// kestrin-make-run: synthetic LC-MS runs of glycans written as mzML by
// ProteoWizard's writer, with scan times, for the benchmarks, the examples
// and the tests.
//
//   kestrin-make-run benchmark [--spectra N] RUN.mzML
//   kestrin-make-run run [--seed S] [--offset-ppm P] [--truth FILE] RUN.mzML
//   kestrin-make-run study [--design example|benchmark] [--seed S] [--offset-ppm P]
//                          [--samples N] FOLDER
//
// benchmark: the whole-run benchmark's run (bench/run/run-bench.sh).
// run: the example run's design (tests/support/SyntheticDesigns.h), its
// truth beside it. study: the example study's, or one of runs of the
// benchmark's size, as FOLDER/SAMPLES.tsv, one mzML file a sample and
// FOLDER/truth.tsv. The same files every time: the
// random numbers come from fixed seeds.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "support/SyntheticDesigns.h"
#include "support/SyntheticMzml.h"
#include "support/SyntheticTruthTable.h"

namespace {

using namespace kestrin;
using namespace kestrin::testing;

// The benchmark's run, as it was made before it carried times: SPECTRA MS1
// spectra, 120 glycans of the groups of bench/forms/glycan-run.dat eluting
// over the run, each as [M-H]- and [M-2H]2- with the first peaks of a
// Poisson isotope envelope, and 350 noise peaks from 500 to 3000 in each
// spectrum. Its m/z and intensities are those of the text txt2mzml read
// (5 and 1 decimals), in 64-bit arrays, so that its peaks and the tables
// of its annotation stay those of the earlier benchmarks; the spectra are
// now 0.01 minutes apart, from 0.
std::vector<SyntheticSpectrum> BenchmarkRun(int spectra) {
  constexpr std::array<double, 4> ResidueMasses = {162.0528, 203.0794, 146.0579, 291.0954};
  constexpr double Water = 18.01056;
  constexpr double Proton = 1.007276451989;
  constexpr double IsotopeStep = 1.003355;  // 13C - 12C
  // A glycan residue holds about 6 carbons in 162 u; each carbon is 13C
  // with 1.07 % chance.
  constexpr double CarbonsPerDalton = 6.0 / 162.0528;
  constexpr double Carbon13 = 0.0107;
  struct Glycan {
    double Mass;
    int Apex;          // the spectrum where it elutes most
    double Intensity;  // at the apex, of its monoisotopic [M-H]- peak
  };
  // The value as the text of `decimals` decimals gives it back.
  const auto asText = [](double value, int decimals) {
    char digits[64];
    const auto end =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals)
            .ptr;
    double read = 0;
    std::from_chars(digits, end, read);
    return read;
  };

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
  std::vector<SyntheticSpectrum> run;
  for (int scan = 1; scan <= spectra; ++scan) {
    SyntheticSpectrum spectrum;
    spectrum.RetentionMinutes = FileMinutes((scan - 1) * 0.01);
    std::vector<Peak>& peaks = spectrum.Peaks;
    for (int i = 0; i < 350; ++i) {
      peaks.push_back({500 + 2500 * unit(random), 50 + 450 * unit(random)});
    }
    for (const Glycan& glycan : glycans) {
      const double distance = (scan - glycan.Apex) / Width;
      const double height = glycan.Intensity * std::exp(-distance * distance / 2);
      if (height < 200) continue;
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
    for (Peak& peak : peaks) peak = {asText(peak.Mz, 5), asText(peak.Intensity, 1)};
    run.push_back(std::move(spectrum));
  }
  return run;
}

// zlib would store the examples' short arrays of 32-bit floats as they
// are, and add its header: it does not help there.
constexpr MzmlArrays ExampleArrays{ArrayPrecision::Bits32, ArrayCompression::None};

std::ofstream CreatedFile(const std::string& path) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error(path + ": cannot be created");
  return out;
}

void Close(std::ofstream& out, const std::string& path) {
  out.close();
  if (!out) throw std::runtime_error(path + ": cannot be written");
}

// "run.mzML" -> "run-truth.tsv", beside it.
std::string TruthBeside(const std::string& run) {
  std::filesystem::path path(run);
  if (path.extension() == ".mzML") path.replace_extension();
  return path.string() + "-truth.tsv";
}

void WriteExampleRun(const SyntheticRunDesign& design, const std::string& path,
                     const std::string& truthPath) {
  const SyntheticRun run = MakeSyntheticRun(design);
  WriteSyntheticMzml(path, run.Spectra, ExampleArrays);
  std::ofstream truth = CreatedFile(truthPath);
  WriteRunTruth(truth, design, run);
  Close(truth, truthPath);
}

// The sheet and the truth are written last, once every run is: a folder
// whose sheet exists holds the whole study.
void WriteExampleStudy(const SyntheticStudyDesign& design, const std::filesystem::path& folder) {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed)
    throw std::runtime_error(folder.string() + ": cannot be created (" + failed.message() + ")");
  std::string sheet = "sample\tfile\tgroup\n";
  std::ostringstream truth;
  WriteStudyTruthHeader(truth);
  for (const SyntheticSample& sample : MakeSyntheticStudy(design)) {
    const SyntheticRun run = MakeSyntheticRun(sample.Design);
    const std::string file = sample.Name + ".mzML";
    WriteSyntheticMzml((folder / file).string(), run.Spectra, ExampleArrays);
    sheet += sample.Name + '\t' + file + '\t' + sample.Group + '\n';
    WriteStudyTruthRows(truth, sample, run);
  }
  for (const auto& [name, text] : {std::pair{std::string("truth.tsv"), truth.str()},
                                   std::pair{std::string("SAMPLES.tsv"), sheet}}) {
    const std::string path = (folder / name).string();
    std::ofstream out = CreatedFile(path);
    out << text;
    Close(out, path);
  }
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Synthetic LC-MS runs of glycans as mzML, with their truth."};
  app.require_subcommand(1);

  CLI::App* benchmark = app.add_subcommand("benchmark", "The whole-run benchmark's run.");
  int spectra = 2000;
  std::string benchmarkPath;
  benchmark->add_option("--spectra", spectra, "MS1 spectra, 0.01 minutes apart")
      ->capture_default_str()
      ->check(CLI::Range(1, 1000000));
  benchmark->add_option("RUN", benchmarkPath, "The mzML file to write")->required();

  std::uint64_t seed = 0;
  double offsetPpm = 3;
  CLI::App* run = app.add_subcommand("run", "The example run, its truth beside it.");
  std::string runPath, truthPath;
  run->add_option("--seed", seed, "Another run of the same design (default: the example's)");
  run->add_option("--offset-ppm", offsetPpm, "The run's m/z error")->capture_default_str();
  run->add_option("--truth", truthPath, "The truth's file (default: RUN's name, -truth.tsv)");
  run->add_option("RUN", runPath, "The mzML file to write")->required();

  CLI::App* study =
      app.add_subcommand("study", "The example study: its runs, SAMPLES.tsv, truth.tsv.");
  int samples = 0;
  std::string folder;
  study->add_option("--seed", seed, "Another study of the same design (default: the example's)");
  study->add_option("--offset-ppm", offsetPpm, "The runs' m/z error")->capture_default_str();
  std::string studyDesign = "example";
  study->add_option("--design", studyDesign, "example, or benchmark: runs of 2,000 spectra")
      ->capture_default_str()
      ->check(CLI::IsMember({"example", "benchmark"}));
  study
      ->add_option("--samples", samples,
                   "Samples in each of the two groups (default: 3, 4 for benchmark)")
      ->check(CLI::Range(1, 1000));
  study->add_option("FOLDER", folder, "The folder to write them in")->required();

  CLI11_PARSE(app, argc, argv);
  try {
    if (benchmark->parsed()) {
      WriteSyntheticMzml(benchmarkPath, BenchmarkRun(spectra),
                         {ArrayPrecision::Bits64, ArrayCompression::None});
    } else if (run->parsed()) {
      SyntheticRunDesign design = ExampleRunDesign();
      if (seed != 0) design.Seed = seed;
      design.MassOffsetPpm = offsetPpm;
      WriteExampleRun(design, runPath, truthPath.empty() ? TruthBeside(runPath) : truthPath);
    } else {
      SyntheticStudyDesign design = studyDesign == "example"
                                        ? ExampleStudyDesign(samples == 0 ? 3 : samples)
                                        : BenchmarkStudyDesign(samples == 0 ? 4 : samples);
      if (seed != 0) design.Seed = seed;
      design.Run.MassOffsetPpm = offsetPpm;
      WriteExampleStudy(design, folder);
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "kestrin-make-run: %s\n", error.what());
    return 2;
  }
  return 0;
}
