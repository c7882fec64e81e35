// Any bytes as a spectra file: the first byte picks its extension (modulo
// 3: .mzML, .mzXML, .mgf; the seeds start with '0', '1' or '2') and the rest
// is its content. It opens or fails with a FileError naming it; then every
// spectrum's header and peaks read or fail so, and the peaks are finite. A
// crash or a sanitizer's report inside ProteoWizard is a finding too: what
// Kestrin hands it must be what it can read. ProteoWizard is not built with
// the sanitizers, so a write of its past a buffer shows only when ASan finds
// its own heap records damaged, maybe inputs later: run the corpus under
// valgrind with a build without sanitizers to find the input that did it.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "files/FileError.h"
#include "spectra/ProteoWizardSpectra.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

void Accepted(const FileError& error, const std::string& path) {
  fuzz::Check(error.Path() == path, "the error names another file");
}

void ReadAll(const std::string& path) {
  std::unique_ptr<SpectrumSource> spectra;
  try {
    spectra = OpenProteoWizardSpectra(path);
  } catch (const FileError& error) {
    Accepted(error, path);
    return;
  }
  fuzz::Check(spectra->Name() == path, "the source names another file");
  const std::size_t count = spectra->Count();
  for (std::size_t position = 1; position <= count; ++position) {
    try {
      spectra->Header(position);
    } catch (const FileError& error) {
      Accepted(error, path);
    }
    try {
      for (const Peak& peak : spectra->Peaks(position)) {
        fuzz::Check(std::isfinite(peak.Mz) && std::isfinite(peak.Intensity),
                    "a peak is not finite");
      }
    } catch (const FileError& error) {
      Accepted(error, path);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  static const std::string paths[] = {fuzz::ScratchPath("spectra.mzML"),
                                      fuzz::ScratchPath("spectra.mzXML"),
                                      fuzz::ScratchPath("spectra.mgf")};
  const std::string& path = paths[data[0] % std::size(paths)];
  {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    if (!file) fuzz::Fail("the scratch file cannot be written");
  }
  ReadAll(path);
  std::remove(path.c_str());
  return 0;
}
