// Spectra of the model written as mzML by ProteoWizard's own writer, as
// an instrument vendor's converter writes a run.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "support/SyntheticRun.h"

namespace kestrin::testing {

// The binary arrays' floats: 32 bits, as many real files store both
// arrays, or 64, which hold any double.
enum class ArrayPrecision { Bits32, Bits64 };
enum class ArrayCompression { None, Zlib };

struct MzmlArrays {
  ArrayPrecision Precision = ArrayPrecision::Bits32;
  ArrayCompression Compression = ArrayCompression::Zlib;
};

// Writes `spectra` as an indexed mzML file through ProteoWizard's
// MSDataFile: one MS1 centroid spectrum each, in order, with the id
// "scan=N" (N from 1), its scan start time in minutes and its peaks as
// m/z and intensity arrays (in detector counts). ProteoWizard's writer
// gives the same bytes for the same spectra. Throws std::runtime_error
// when the stream fails.
void WriteSyntheticMzml(std::ostream& out, const std::vector<SyntheticSpectrum>& spectra,
                        MzmlArrays arrays);

// WriteSyntheticMzml into the file at `path`, replaced; throws
// std::runtime_error naming the path when it cannot be written.
void WriteSyntheticMzml(const std::string& path, const std::vector<SyntheticSpectrum>& spectra,
                        MzmlArrays arrays);

}  // namespace kestrin::testing
