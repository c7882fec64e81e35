// The spectra reader itself: ProteoWizard in this process.
#pragma once

#include <memory>
#include <string>

#include "annotation/SpectrumSource.h"

namespace kestrin {

// Opens a spectra file with ProteoWizard as OpenSpectrumFile describes
// (spectra/SpectrumFile.h), with the same errors but for the module's. It
// is what the spectra module hands the programs; the reader's tests and
// fuzz target link it directly.
std::unique_ptr<SpectrumSource> OpenProteoWizardSpectra(const std::string& path);

}  // namespace kestrin
