// The truth of generated runs and studies as tab-separated text, for the
// files beside their mzML.
#pragma once

#include <ostream>

#include "support/SyntheticRun.h"

namespace kestrin::testing {

// The run's truth, LF line ends, the header first and one row a species
// in the design's order:
//   species composition formula ions charges apex start end scans area height relative_abundance
//   same_formula
// species counts from 1; formula in Hill order; ions and charges of its
// ion types, ";"-separated in the design's order ("[M-H]-;[M-2H]2-",
// "-1;-2"); apex, start and end in minutes with 4 decimals (start and end
// empty when every peak was lost); area and height with 1 decimal;
// relative_abundance with 4; same_formula the other compositions of its
// formula, ";"-separated.
void WriteRunTruth(std::ostream& out, const SyntheticRunDesign& design, const SyntheticRun& run);

// The study's truth: the header of WriteRunTruth's with the columns
// sample, group and glycan (the species' number in the study, from 1)
// in place of species...
void WriteStudyTruthHeader(std::ostream& out);
// ...and the rows of one sample, whose run `run` is, apex, start and end
// in the sample's own time.
void WriteStudyTruthRows(std::ostream& out, const SyntheticSample& sample, const SyntheticRun& run);

}  // namespace kestrin::testing
