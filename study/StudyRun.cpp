/*
 * Copies feature values between the search's Feature and the study's smaller forms. StudyFeatureOf
 * takes out what the tables and the filling use, and WantedFeature builds a bare Feature from such
 * ions to be measured in another run.
 */
#include "study/StudyRun.h"

#include "features/Feature.h"

namespace kestrin {

StudyFeature StudyFeatureOf(const Feature& feature) {
  StudyFeature kept;
  kept.Counts = feature.Counts;
  kept.Formula = feature.Formula;
  for (const FeatureIon& ion : feature.Ions) {
    kept.Ions.push_back({ion.IonPosition, ion.Charge, ion.IsotopeMz});
  }
  kept.RtApex = feature.RtApex;
  kept.RtStart = feature.RtStart;
  kept.RtEnd = feature.RtEnd;
  kept.Area = feature.Area;
  // Left unset, both make empty table cells instead of numbers no peak supports.
  if (!feature.ObservedEnvelope.empty()) {
    kept.IsotopeScore = feature.IsotopeScore;
    kept.ErrorPpm = feature.ErrorPpm;
  }
  return kept;
}

Feature WantedFeature(const Composition& counts, const ElementFormula& formula,
                      const std::vector<StudyIon>& ions) {
  Feature wanted;
  wanted.Counts = counts;
  wanted.Formula = formula;
  for (const StudyIon& ion : ions) {
    FeatureIon& wantedIon = wanted.Ions.emplace_back();
    wantedIon.IonPosition = ion.IonPosition;
    wantedIon.Charge = ion.Charge;
    wantedIon.IsotopeMz = ion.IsotopeMz;
  }
  return wanted;
}

}  // namespace kestrin
