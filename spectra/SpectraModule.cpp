// The entry point of kestrin-spectra.so, the one symbol the module exports.
#include "spectra/SpectraModule.h"

#include "core/Version.h"
#include "spectra/ProteoWizardSpectra.h"

// Named as SpectraModuleSymbol says; everything else of the module is
// hidden, this alone is visible.
extern "C" [[gnu::visibility("default")]] const kestrin::SpectraModule kestrin_spectra_module = {
    kestrin::ProgramVersion, &kestrin::OpenProteoWizardSpectra};
