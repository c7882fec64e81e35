// mzML as ProteoWizard can read it: terms newer than its vocabulary and
// arrays Kestrin does not read taken out, without moving a byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "spectra/FileWindowBuffer.h"
#include "spectra/XmlTag.h"

namespace kestrin {

// Edits the windows of an mzML file for ProteoWizard's parser, which refuses
// the whole file at a term of its own vocabulary's prefixes that it does not
// know, and a spectrum at a binary array of integers. Every edit turns bytes
// into blanks or rewrites one tag within its own bytes, so that the places
// the file's index gives stay true:
// - a term's accession or unit accession the vocabulary does not know is
//   blanked: ProteoWizard then reads the term as one of no known meaning,
//   and such terms name software, instruments, samples and processing;
// - a binaryDataArray that is not the m/z, intensity or time array (a
//   charge array of any type, an array of a term not known) is blanked
//   whole: Kestrin reads no other;
// - an m/z, intensity or time array that holds a term not known, or that is
//   stored as integers, cannot be read: it is blanked too, and Problem gives
//   its spectrum's error;
// - a cvParam with a unitName and no unitAccession, in seconds, minutes or
//   hours, gets the unit's accession, written over the attributes that
//   ProteoWizard does not read (cvRef, name, unitCvRef, unitName) when they
//   make room for it.
// An array referring to a referenceableParamGroup is left as it is, its kind
// being known only from the group. The editor holds the places of the
// spectra whose arrays cannot be read; the stream it edits must not outlive
// it.
class MzmlTermEditor : public WindowEditor {
 public:
  // `known` says whether the library knows an accession ("MS:1000514"), as
  // its lookup does; `library` names the library in messages.
  MzmlTermEditor(std::function<bool(std::string_view accession)> known, std::string library);

  std::size_t Edit(char* window, std::size_t size, std::int64_t start, bool last) override;

  // Why the arrays of the spectrum at `place` (its index's place, at its
  // start tag or in the blanks before it) cannot be read, once the editor
  // has seen them: "its m/z array is stored as 32-bit integers
  // (MS:1000519), which ... cannot decode"; nothing when they can.
  std::optional<std::string> Problem(std::int64_t place) const;

 private:
  enum class ArrayVerdict { Keep, AsItIs, Skip, Unreadable };
  ArrayVerdict Judge(std::string_view head, std::string& problem);
  void EditTag(char* tag, std::size_t size);
  // `known`, asked once for each accession: a file repeats a few of them.
  bool Known(std::string_view accession);

  std::function<bool(std::string_view)> m_known;
  std::map<std::string, bool, std::less<>> m_knownAccessions;
  std::string m_library;
  std::int64_t m_next = -1;      // where a window that follows the last one starts
  bool m_blanking = false;       // in an array being blanked, up to its end tag
  std::int64_t m_blanks = 0;     // where the blanks before the next tag start
  std::int64_t m_spectrum = -1;  // the place of the last spectrum start tag seen
  std::int64_t m_spectrumBlanks = -1;
  ElementNotes m_problems;
};

}  // namespace kestrin
