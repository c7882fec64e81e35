// mzXML as ProteoWizard can read it: retention times of other units than
// seconds taken out, without moving a byte, and kept for Kestrin to read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "spectra/FileWindowBuffer.h"
#include "spectra/XmlTag.h"

namespace kestrin {

// Edits the windows of an mzXML file for ProteoWizard's parser, which
// refuses a whole scan whose retentionTime is other than "PT<seconds>S",
// though mzXML gives it as any duration ("PT2.25M", "PT1M30S"): such an
// attribute is blanked, and its text kept by the place of its scan's start
// tag. The stream it edits must not outlive it.
class MzxmlTimeEditor : public WindowEditor {
 public:
  std::size_t Edit(char* window, std::size_t size, std::int64_t start, bool last) override;

  // The retentionTime blanked in the scan at `place` (its index's place, at
  // its start tag or in the blanks before it), once the editor has seen
  // it; nothing when none was.
  std::optional<std::string> RetentionTime(std::int64_t place) const;

 private:
  std::int64_t m_next = -1;   // where a window that follows the last one starts
  std::int64_t m_blanks = 0;  // where the blanks before the next tag start
  ElementNotes m_times;
};

// The seconds of a duration of hours, minutes and seconds, "PT1H", "PT2.25M",
// "PT1M30.5S" (each part a decimal number, none negative, in that order,
// at least one); nothing for any other text.
std::optional<double> DurationSeconds(std::string_view text);

}  // namespace kestrin
