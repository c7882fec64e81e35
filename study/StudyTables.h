// The study's two tables: long, one row per sample and aligned feature
// with a value, and wide, one row per aligned feature and a column per
// sample. RFC 4180, CR LF.
#pragma once

#include <string>
#include <vector>

#include "study/StudyAlignment.h"
#include "study/StudyFilling.h"
#include "study/StudyRun.h"

namespace kestrin {

struct SampleSheet;

// Everything the tables are made of: the sheet, the form's counted groups
// (CountedGroupNames), the run's ion types as typed, and each run's
// features, the alignment and each run's fills.
struct StudyTableInput {
  const SampleSheet* Sheet = nullptr;
  std::vector<std::string> GroupNames;
  std::vector<std::string> IonTexts;
  const std::vector<StudyRun>* Runs = nullptr;
  const StudyAlignment* Alignment = nullptr;
  const std::vector<std::vector<StudyFill>>* Fills = nullptr;  // one list a run
};

// sample,group,feature,<groups>,composition,formula,ions,rt_apex,area,
// relative_abundance,isotope_score,error_ppm,source: samples in sheet
// order, each's aligned features in number order, found (source "found")
// or filled ("filled"). Numbers as a run's features table writes them:
// rt_apex, the run's own time, with four decimals; the area as NumberText
// writes it; the relative abundance, the area over the sum of the
// sample's rows' areas, × 100, and the mass error with three decimals;
// the score as ScoreText writes it.
std::string StudyTableText(const StudyTableInput& input);

// feature,<groups>,composition,formula,rt_apex,<sample 1>,<sample 2>,...:
// aligned features in number order, rt_apex their median apex in the
// study's time, each cell the area found or filled there, empty for
// neither.
std::string StudyMatrixText(const StudyTableInput& input);

}  // namespace kestrin
