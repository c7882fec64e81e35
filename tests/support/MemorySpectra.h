// Spectra held in memory, standing in for a spectra file.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "annotation/SpectrumSource.h"

namespace kestrin::testing {

struct StoredSpectrum {
  SpectrumHeader Header;
  std::vector<Peak> Peaks;
};

// Records the positions whose peaks were read, in order.
class MemorySpectra : public SpectrumSource {
 public:
  explicit MemorySpectra(std::vector<StoredSpectrum> spectra) : m_spectra(std::move(spectra)) {}
  const std::string& Name() const override { return m_name; }
  std::size_t Count() const override { return m_spectra.size(); }
  SpectrumHeader Header(std::size_t position) override { return m_spectra.at(position - 1).Header; }
  std::vector<Peak> Peaks(std::size_t position) override {
    PeaksRead.push_back(position);
    return m_spectra.at(position - 1).Peaks;
  }

  std::vector<std::size_t> PeaksRead;

 private:
  std::string m_name = "run.mzML";
  std::vector<StoredSpectrum> m_spectra;
};

}  // namespace kestrin::testing
