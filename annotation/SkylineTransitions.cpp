#include "annotation/SkylineTransitions.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "annotation/CompositionName.h"
#include "annotation/CsvTable.h"
#include "annotation/IsotopeScorer.h"
#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/IonType.h"
#include "core/SearchSettings.h"
#include "files/ReplacingFile.h"
#include "isotopes/EnvelopeCache.h"

namespace kestrin {
namespace {

// The charge Skyline gives one adduct term's formula, which it looks up as
// a whole ("Na2" is none); 0 for a formula that carries none.
int CarrierCharge(std::string_view formula) {
  constexpr std::pair<std::string_view, int> Carriers[] = {
      {"H", 1},  {"Na", 1},  {"K", 1},   {"Li", 1},    {"NH4", 1},
      {"F", -1}, {"Cl", -1}, {"Br", -1}, {"HCOO", -1}, {"CH3COO", -1}};
  for (const auto& [carrier, charge] : Carriers) {
    if (formula == carrier) return charge;
  }
  return 0;
}

}  // namespace

std::string SkylineAdduct(const IonType& ion) {
  const std::string& text = ion.Text;
  const std::size_t close = text.rfind(']');
  if (text.rfind("[M", 0) != 0 || close == std::string::npos) return text;
  // The terms between "[M" and "]": a sign, a count (none is 1) and a
  // formula that runs to the next sign.
  long long carried = 0;
  bool anyCarrier = false;
  std::size_t at = 2;
  while (at < close) {
    const long long sign = text[at] == '-' ? -1 : 1;
    ++at;
    long long count = 0;
    while (at < close && text[at] >= '0' && text[at] <= '9') {
      count = count * 10 + (text[at++] - '0');
    }
    const std::size_t end = std::min(text.find_first_of("+-", at), close);
    const int charge = CarrierCharge(std::string_view(text).substr(at, end - at));
    anyCarrier = anyCarrier || charge != 0;
    carried += sign * (count == 0 ? 1 : count) * charge;
    at = end;
  }
  if (anyCarrier && carried == ion.Charge) return text.substr(0, close + 1);
  return text;
}

SkylinePrecursor AppendSkylinePrecursor(std::string& row, std::string_view listField,
                                        std::string_view compositionName,
                                        const std::optional<ElementFormula>& formula,
                                        const IonType& ion) {
  if (!formula || formula->IsEmpty() || formula->HasNegativeCount()) {
    return SkylinePrecursor::NoMolecule;
  }
  ElementFormula ionFormula = *formula;
  try {
    ionFormula.Add(ion.AdductFormula);
  } catch (const std::overflow_error&) {
    return SkylinePrecursor::NoMolecule;  // a count beyond int32
  }
  // No such ion: "[M-H2O+H]+" of a molecule without O.
  if (ionFormula.HasNegativeCount()) return SkylinePrecursor::NoMolecule;
  row += listField;
  row += ',';
  AppendCsvField(row, compositionName);
  row += ',';
  AppendHillFormula(row, *formula);
  row += ',';
  AppendCsvField(row, SkylineAdduct(ion));
  row += ',';
  AppendFixed(row, IonTypeMz(FormulaMass(ionFormula), ion.Charge), 6);
  row += ',';
  row += std::to_string(ion.Charge);
  row += ',';
  return SkylinePrecursor::Written;
}

std::optional<std::string> SkylineLeftOutWarning(const std::string& path, std::size_t count) {
  if (count == 0) return std::nullopt;
  return path + ": " + std::to_string(count) +
         (count == 1 ? " composition was" : " compositions were") +
         " left out, having no formula that Skyline can take";
}

SkylineTransitions::SkylineTransitions(
    const std::string& path, const std::string& listName, std::vector<std::string> groupNames,
    const std::array<std::optional<ElementFormula>, MaxGroups>& groupFormulas)
    : m_file(std::make_unique<ReplacingFile>(path)),
      m_listField(CsvField(listName)),
      m_groupNames(std::move(groupNames)),
      m_groupFormulas(groupFormulas) {
  m_file->Write(SkylineColumns);
  m_file->Write("\r\n");
}

SkylineTransitions::~SkylineTransitions() = default;

void SkylineTransitions::WriteCandidate(const Target& target, const IonType& ion, const Hit& hit,
                                        const std::optional<ElementFormula>& formula) {
  m_name.clear();
  AppendCompositionName(m_name, hit, m_groupNames);
  m_row.clear();
  if (AppendSkylinePrecursor(m_row, m_listField, m_name, formula, ion) ==
      SkylinePrecursor::NoMolecule) {
    ++m_leftOut;
    return;
  }
  if (target.RetentionTime) AppendRetentionMinutes(m_row, *target.RetentionTime);
  if (!m_written.insert(m_row).second) return;
  m_file->Write(m_row);
  m_file->Write("\r\n");
}

void SkylineTransitions::Add(const ResultPart& part, const PreparedPart*) {
  ForEachResult(
      part, [&](const Target& target, const TargetResult& search) { AddSearch(target, search); },
      [&](const Target& target, const ScoredTarget& scored) { AddScored(target, scored); });
}

void SkylineTransitions::AddSearch(const Target& target, const TargetResult& result) {
  if (result.Outcome != SearchOutcome::Completed || result.Ion == nullptr) return;
  const HitList& hits = result.Hits;
  for (int i = 1; i <= hits.StoredCount(); ++i) {
    const Hit& hit = hits.Slot(i);
    if (!IsListedHit(hit, *result.Settings)) continue;
    WriteCandidate(target, *result.Ion, hit,
                   CompositionFormula(hit, result.Settings->GroupCount, m_groupFormulas));
  }
}

void SkylineTransitions::AddScored(const Target& target, const ScoredTarget& scored) {
  for (const Candidate& candidate : scored.Candidates) {
    if (candidate.Rank != 1) continue;
    const TargetResult& search = scored.Searches[candidate.SearchIndex];
    if (search.Ion == nullptr) continue;
    WriteCandidate(target, *search.Ion, search.Hits.Slot(candidate.HitSlot), candidate.Formula);
  }
}

void SkylineTransitions::Commit() { m_file->Commit(); }

void SkylineTransitions::Discard() { m_file.reset(); }

}  // namespace kestrin
