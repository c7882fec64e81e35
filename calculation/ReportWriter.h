// The results report: a fixed layout that users and their scripts read.
#pragma once

#include <memory>
#include <string>

namespace kestrin {

struct FormState;
struct SearchSettings;
struct Hit;
class HitList;
class OutputTextFile;

// Whether the report lists a hit: its ratio is not 0 and it meets the
// minimum count of every counted group (rows below groupCount).
bool IsListedHit(const Hit& hit, const FormState& state, int groupCount);

// Writes the report through a LineWriter. Every number goes in as its
// NumberText text, every text of the form exactly as typed. Errors are
// FileError naming the report's path.
class ReportWriter {
 public:
  ReportWriter();
  ~ReportWriter();

  // Creates the report file, or empties an existing one.
  void Create(const std::string& path);
  // The problem restated: description, group count, charge, combinations,
  // range, and a maximum and a minimum line per counted group.
  void WriteHeader(const FormState& state, const SearchSettings& settings);
  // The count of all stored hits, the note, an empty line, the table header
  // naming all eight rows at columns 10, 18, 24, 32, 40, 48, 56 and 62, and
  // one row per sorted hit, leaving out hits of ratio 0 and hits short of a
  // counted group's minimum.
  void WriteResults(const FormState& state, const SearchSettings& settings, const HitList& hits);
  void Close();
  // Closes the file, ignoring any failure, and removes it, so that a report
  // cut short (a full disk) never passes for a result.
  void Discard();

 private:
  std::unique_ptr<OutputTextFile> m_file;
  std::string m_path;
};

}  // namespace kestrin
