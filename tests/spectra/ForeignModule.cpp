// A module that loads but is not this build's spectra reader: with
// KESTRIN_FOREIGN_VERSION, the entry point of another version of Kestrin
// (whose Open must never be called); without, no entry point at all.
#ifdef KESTRIN_FOREIGN_VERSION
#include "spectra/SpectraModule.h"

extern "C" [[gnu::visibility("default")]] const kestrin::SpectraModule kestrin_spectra_module = {
    KESTRIN_FOREIGN_VERSION, nullptr};
#else
extern "C" [[gnu::visibility("default")]] int kestrin_foreign_module() { return 0; }
#endif
