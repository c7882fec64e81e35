// The results report: a fixed layout that users and their scripts read.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "core/CombinationSearch.h"

namespace kestrin {

struct FormState;
struct SearchSettings;
class HitList;
struct IonType;
class LineWriter;
class OutputTextFile;

// The problem restated: description, group count, charge, combinations,
// range, a maximum and a minimum line per counted group, and a line per
// rule of the settings ("Rule: NeuAc <= HexNAc - 2"). For a search
// of one ion type (`ion` given), the charge line gives way to
//   The ion is [M+Na]+ with charge  1
// (the ion as typed, and its signed charge as NumberText).
void WriteReportHeader(LineWriter& out, const FormState& state, const SearchSettings& settings,
                       const IonType* ion = nullptr);
// The count of all stored hits, the note, an empty line, the table header
// naming all eight rows at columns 10, 18, 24, 32, 40, 48, 56 and 62, and
// one row per sorted hit that IsListedHit lists.
void WriteReportResults(LineWriter& out, const FormState& state, const SearchSettings& settings,
                        const HitList& sortedHits);

// The whole report of one search: its header, then, when the search
// completed, its results; a search stopped at 500 hits leaves the header
// alone. Every number goes in as its NumberText text, every text of the
// form exactly as typed. Failures show in the stream's state.
void WriteReport(std::ostream& out, const FormState& state, const SearchSettings& settings,
                 SearchOutcome outcome, const HitList& sortedHits, const IonType* ion = nullptr);

// The report file of one calculation. Created (or emptied) before the
// search, so that a report that cannot be made is refused before any work;
// written whole after it. Errors are FileError naming the path.
class ReportFile {
 public:
  // Creates the file, or empties an existing one (Kind::Open on failure).
  explicit ReportFile(const std::string& path);
  ~ReportFile();

  // WriteReport into the file, then closes it. When writing or closing
  // fails, the file is removed (a report cut short must never pass for a
  // result) and the FileError says so.
  void Write(const FormState& state, const SearchSettings& settings, SearchOutcome outcome,
             const HitList& sortedHits, const IonType* ion = nullptr);
  // Closes and removes the file, for a calculation that ends without a
  // report (a regular file only: a device or a link stays).
  void Discard();

 private:
  std::string m_path;
  std::unique_ptr<OutputTextFile> m_file;
};

}  // namespace kestrin
