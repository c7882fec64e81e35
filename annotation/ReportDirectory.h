// Each search of a peak list as its own fixed-layout report, in a folder.
#pragma once

#include <string>
#include <vector>

#include "annotation/ResultSink.h"

namespace kestrin {

// Writes each search's report as DIR/NNNN.txt, NNNN being the target's
// line in its list (zero-padded to four digits), or DIR/NNNN-K.txt for the
// ion type at 1-based position K of the list: byte for byte the report a
// search of that one target writes. The folder is made when missing. After
// a failure the reports written before it stay, each complete; a stopped
// run (Discard) removes every report it wrote. Scored, a target's searches
// of isotope error 0 get their reports; an isotope peak gets none.
class ReportDirectory : public ResultSink {
 public:
  // Makes the folder; throws FileError naming it when that fails.
  explicit ReportDirectory(std::string folder);

  void Add(const ResultPart& part, const PreparedPart* prepared) override;
  void Commit() override {}
  void Discard() override;

 private:
  void AddSearch(const Target& target, const TargetResult& result);

  std::string m_folder;
  std::vector<std::string> m_written;
};

}  // namespace kestrin
