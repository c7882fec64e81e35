// A study as the study window shows it: its glycans by its samples, the
// numbers the study's two tables hold, in their order.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kestrin {

struct StudyTableInput;

struct StudySample {
  std::string Name;
  std::string Group;  // empty without one
};

// One aligned feature: a row of the matrix.
struct StudyGlycan {
  std::size_t Number = 0;   // the feature's number in the study, from 1
  std::string Composition;  // "Hex5HexNAc4NeuAc2"
  // The median apex in the study's time, minutes; nothing without times.
  std::optional<double> RtApex;
  // One a sample, in sheet order: its area found or filled, and its share
  // of the sample's summed areas in percent (the study table's
  // relative_abundance); nothing where it was neither found nor filled.
  std::vector<std::optional<double>> Areas;
  std::vector<std::optional<double>> RelativeAbundances;
};

struct StudyValues {
  std::vector<StudySample> Samples;  // in sheet order
  std::vector<StudyGlycan> Glycans;  // in the features' numbers' order
};

// The groups of the samples, each once, in the order they first come in
// the sheet; one empty name when no sample has a group.
std::vector<std::string> StudyGroups(const StudyValues& values);

// The values of a study's tables, as StudyTableText and StudyMatrixText
// write them. `input` must be complete (its sheet, runs, alignment and
// fills set).
StudyValues MakeStudyValues(const StudyTableInput& input);

}  // namespace kestrin
