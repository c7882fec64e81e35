// Spectra files (mzML, mzXML, MGF and the other formats ProteoWizard reads).
#pragma once

#include <memory>
#include <string>

#include "annotation/SpectrumSource.h"

namespace kestrin {

// Opens a spectra file with ProteoWizard's default readers: mzML (indexed
// or not, zlib-compressed or not, gzip'd), mzXML, MGF and the others of
// that list. Profile spectra are centroided by ProteoWizard's local-maximum
// peak picking, the one msconvert's peakPicking filter uses. Throws
// FileError naming the file when it cannot be opened, when its format is
// not one ProteoWizard reads, or when it is damaged or ends too early.
std::unique_ptr<SpectrumSource> OpenSpectrumFile(const std::string& path);

}  // namespace kestrin
