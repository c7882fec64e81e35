// What the spectra module, kestrin-spectra.so, gives the program that loads it.
#pragma once

#include <memory>
#include <string>

#include "annotation/SpectrumSource.h"

namespace kestrin {

// The module's one exported symbol, an object of C linkage named
// SpectraModuleSymbol. Version comes first and stays first in every
// Kestrin, so that a module of another build (a package upgraded under a
// running window) is refused before anything else of it is trusted.
struct SpectraModule {
  const char* Version;  // the ProgramVersion of the build that made the module
  std::unique_ptr<SpectrumSource> (*Open)(const std::string& path);  // as OpenSpectrumFile
};

inline constexpr const char* SpectraModuleSymbol = "kestrin_spectra_module";

}  // namespace kestrin
