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
// not one ProteoWizard reads, or when it is damaged or ends too early (an
// mzML or mzXML file holding a NUL byte is refused before ProteoWizard
// parses it: its parser writes past its buffers on one). Reading a
// spectrum throws FileError naming the spectrum when its peaks cannot be
// decoded, when an m/z or intensity is not a finite number, or when a
// profile spectrum's m/z do not increase from point to point (which
// ProteoWizard's picker cannot take); a profile spectrum of no point has
// no peak, and one of one point is that peak when it is above 0. A
// spectrum's retention time is its first scan's start time, in seconds,
// minutes or hours; a time in any other unit, or one that does not read as
// a number, is none.
std::unique_ptr<SpectrumSource> OpenSpectrumFile(const std::string& path);

}  // namespace kestrin
