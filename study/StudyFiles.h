// The files a study's steps hand each other when they run as separate
// jobs: a run's features, the alignment, a run's filled features. Every
// double is written in hexadecimal, exactly, so that a step that reads
// them computes from the values the step before it had, and the tables
// come out as a study in one process writes them.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

#include "study/StudyAlignment.h"
#include "study/StudyFilling.h"
#include "study/StudyRun.h"

namespace kestrin {

// Each writer writes to the stream as it is; each reader reads what its
// writer wrote, and throws FileError (Kind::Layout) naming `path`, the
// line and the cause for anything else.
void WriteStudyRun(std::ostream& out, const std::string& sample, const StudyRun& run);
// The run's values and the sample the file names.
struct NamedStudyRun {
  std::string Sample;
  StudyRun Run;

  bool operator==(const NamedStudyRun&) const = default;
};
NamedStudyRun ReadStudyRun(std::istream& in, const std::string& path);

void WriteStudyAlignment(std::ostream& out, const StudyAlignment& alignment);
StudyAlignment ReadStudyAlignment(std::istream& in, const std::string& path);

void WriteStudyFills(std::ostream& out, const std::vector<StudyFill>& fills);
std::vector<StudyFill> ReadStudyFills(std::istream& in, const std::string& path);

}  // namespace kestrin
