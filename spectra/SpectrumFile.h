// Spectra files (mzML, mzXML, MGF and the other formats ProteoWizard reads).
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "annotation/SpectrumSource.h"
#include "files/FileError.h"

namespace kestrin {

// Thrown when the spectra reader cannot be loaded. It names the module's
// file; what() is "<module>: cannot load the spectra reader (<cause>)",
// the cause in the dynamic loader's words or Kestrin's.
class SpectraReaderError : public FileError {
 public:
  SpectraReaderError(std::string modulePath, const std::string& cause)
      : FileError(Kind::Open, std::move(modulePath),
                  "cannot load the spectra reader (" + cause + ")") {}
};

// Opens a spectra file with ProteoWizard's default readers: mzML (indexed
// or not, zlib-compressed or not, gzip'd), mzXML, MGF and the others of
// that list. Profile spectra are centroided by ProteoWizard's local-maximum
// peak picking, the one msconvert's peakPicking filter uses, and give what
// it gives, also where their m/z repeat from one point to the next. An mzML
// file's vocabulary terms that ProteoWizard does not know, which describe
// software, instruments, samples and processing, are passed over, and so
// are its binary arrays other than the m/z, intensity and time arrays (a
// charge array of integers, say); a scan start time with a unit name and
// no unit accession is read in that unit, and an mzXML retention time in
// minutes or hours ("PT2.25M"), which ProteoWizard refuses, is read. Throws FileError naming the
// file when it cannot be opened, when its format is not one ProteoWizard reads, or when it is
// damaged or ends too early (an mzML or mzXML file holding a NUL byte is refused before
// ProteoWizard parses it: its parser writes past its buffers on one). Reading a spectrum throws
// FileError naming the spectrum when its peaks cannot be decoded, when its m/z or intensity array
// is stored as integers or described by a term ProteoWizard does not know, when an m/z or intensity
// is not a finite number, or when a profile spectrum's m/z fall back from one point to the next
// (which ProteoWizard's picker cannot take); a profile spectrum of no point has no peak, and one of
// one point is that peak when it is above 0. A spectrum's retention time is its first scan's start
// time, in seconds, minutes or hours; a time in any other unit, or one that does not read as a
// time, is none, and the source's Warnings say so, once for each of the two.
//
// The reader is a module, kestrin-spectra.so, at a fixed place relative to
// the running program's own file (the same in the build folder and in an
// installation), so that ProteoWizard is loaded only by a process that
// reads spectra. The first call loads it, once per process and from any
// thread; when it is missing or broken, or belongs to another version of
// Kestrin, that call and every later one throw SpectraReaderError.
std::unique_ptr<SpectrumSource> OpenSpectrumFile(const std::string& path);

}  // namespace kestrin
