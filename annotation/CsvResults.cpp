#include "annotation/CsvResults.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "annotation/CompositionName.h"
#include "annotation/CsvTable.h"
#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/ElementMasses.h"
#include "core/FormState.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/ReplacingFile.h"

namespace kestrin {
namespace {

// NumberText without its blank before a number that is not negative.
char* WriteUnpadded(char* out, double number) {
  char* const end = WriteNumberText(out, number);
  return out[0] == ' ' ? std::copy(out + 1, end, out) : end;
}

void AppendUnpadded(std::string& row, double number) {
  char text[NumberTextCapacity];
  row.append(text, WriteUnpadded(text, number));
}

template <typename Integer>
void AppendInteger(std::string& row, Integer number) {
  char digits[24];
  row.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

void AppendField(std::string& row, std::string_view field) {
  AppendCsvField(row, field);
  row += ',';
}

// A part's rows in pieces of about PieceBytes, so that a long list's text
// is neither copied as it grows nor held in fresh pages.
struct PreparedRows : PreparedPart {
  static constexpr std::size_t PieceBytes = 1 << 16;

  // The piece to append the next rows to.
  std::string& Piece() {
    if (Pieces.empty() || Pieces.back().size() >= PieceBytes) {
      Pieces.emplace_back().reserve(PieceBytes);
    }
    return Pieces.back();
  }

  std::vector<std::string> Pieces;
};

}  // namespace

CsvLayout LayoutOf(const TargetSource& source, IonColumns ions, IsotopeColumns isotopes) {
  return {source.OriginColumn(), source.DetailColumn(), source.TargetTimes(), ions, isotopes};
}

CsvResults::CsvResults(const std::string& path, std::ostream& standardOutput,
                       std::vector<std::string> groupNames, const CsvLayout& layout)
    : m_standardOutput(standardOutput),
      m_toStandardOutput(path == "-"),
      m_layout(layout),
      m_groupCount(static_cast<int>(groupNames.size())),
      m_groupNames(std::move(groupNames)) {
  if (!m_toStandardOutput) {
    m_file = std::make_unique<ReplacingFile>(path);
    m_pending.reserve(BlockBytes);
  }
  std::vector<std::string> header = {layout.OriginColumn};
  if (layout.Times == RetentionTimes::Given) header.push_back("rt");
  header.push_back("target_mz");
  if (layout.Ions == IonColumns::IonAndCharge) header.insert(header.end(), {"ion", "charge"});
  header.insert(header.end(), {layout.DetailColumn, "mz", "error_da", "error_ppm"});
  header.insert(header.end(), m_groupNames.begin(), m_groupNames.end());
  header.push_back("status");
  for (const std::string& name : m_groupNames) {
    m_namesNeedQuotes = m_namesNeedQuotes || CsvField(name) != name;
  }
  if (layout.Isotopes == IsotopeColumns::Scores) {
    header.insert(header.end(), {"rank", "formula", "isotope_score", "isotope_error", "composition",
                                 "same_formula"});
  }
  m_header = CsvRow(header) + "\r\n";
}

CsvResults::~CsvResults() = default;

void CsvResults::WriteText(std::string_view text) {
  if (text.empty()) return;
  if (m_toStandardOutput) {
    m_standardOutput << text;
    return;
  }
  // A prepared piece of a quarter block or more goes to the file as it is:
  // copied into the block first, the table was copied twice on the run's
  // thread, which writes for every thread.
  if (text.size() >= BlockBytes / 4) {
    if (!m_pending.empty()) WritePending();
    m_file->Write(text);
    return;
  }
  m_pending += text;
  if (m_pending.size() >= BlockBytes) WritePending();
}

void CsvResults::WritePending() {
  m_file->Write(m_pending);
  m_pending.clear();
}

void CsvResults::WriteHeaderOnce() {
  if (m_headerWritten) return;
  m_headerWritten = true;
  WriteText(m_header);
}

void CsvResults::AppendRowPrefix(std::string& row, const Target& target,
                                 const TargetResult* result) const {
  AppendField(row, target.Origin);
  if (m_layout.Times == RetentionTimes::Given) {
    if (target.RetentionTime) AppendRetentionMinutes(row, *target.RetentionTime);
    row += ',';
  }
  AppendUnpadded(row, target.Mz);
  row += ',';
  if (m_layout.Ions == IonColumns::IonAndCharge) {
    if (result != nullptr && result->Ion != nullptr) {
      AppendField(row, result->Ion->Text);
      AppendInteger(row, result->Ion->Charge);
      row += ',';
    } else {
      row += ",,";
    }
  }
  AppendField(row, target.Detail);
}

double HitErrorDa(const Hit& hit, double searchedMz) { return searchedMz - hit.Ratio; }

std::optional<double> HitErrorPpm(const Hit& hit, double searchedMz) {
  if (hit.Ratio == 0) return std::nullopt;
  return HitErrorDa(hit, searchedMz) / std::fabs(hit.Ratio) * 1e6;
}

void CsvResults::AppendHit(std::string& row, const Hit& hit, double searchedMz) const {
  // The fields are written into one buffer and appended at once: a table
  // appends millions of hits, and each append, of a field or of a comma,
  // checks the row's room and copies through a call. The counts are each at
  // most "-32768".
  char text[NumberTextCapacity + 2 * FixedTextCapacity + MaxGroups * 7 + 16];
  char* end = WriteUnpadded(text, hit.Ratio);
  *end++ = ',';
  end = WriteFixedText(end, HitErrorDa(hit, searchedMz), 6);
  *end++ = ',';
  if (const std::optional<double> ppm = HitErrorPpm(hit, searchedMz)) {
    end = WriteFixedText(end, *ppm, 3);
  }
  *end++ = ',';
  for (int k = 0; k < m_groupCount; ++k) {
    end = std::to_chars(end, end + 6, hit.Counts[k]).ptr;
    *end++ = ',';
  }
  constexpr std::string_view Complete = "complete";
  end = std::copy(Complete.begin(), Complete.end(), end);
  row.append(text, end);
}

void CsvResults::AppendSearchRows(std::string& rows, const Target& target,
                                  const TargetResult& result) const {
  if (result.Outcome == SearchOutcome::StoppedAtCapacity) {
    AppendRowPrefix(rows, target, &result);
    rows.append(static_cast<std::size_t>(3 + m_groupCount), ',');
    rows += "stopped at 500\r\n";
    return;
  }
  // The prefix is written at the first listed hit, then copied to the start
  // of each row after it: most searches of a run list no hit, and write
  // nothing.
  std::size_t prefixStart = 0;
  std::size_t prefixLength = 0;  // never 0 once written: it holds commas
  const HitList& hits = result.Hits;
  for (int i = 1; i <= hits.StoredCount(); ++i) {
    const Hit& hit = hits.Slot(i);
    if (!IsListedHit(hit, *result.Settings)) continue;
    if (prefixLength == 0) {
      prefixStart = rows.size();
      AppendRowPrefix(rows, target, &result);
      prefixLength = rows.size() - prefixStart;
    } else {
      rows.append(rows, prefixStart, prefixLength);
    }
    AppendHit(rows, hit, target.Mz);
    rows += "\r\n";
  }
}

void CsvResults::AppendScoredRows(std::string& rows, const Target& target,
                                  const ScoredTarget& scored) const {
  constexpr std::string_view IsotopeGap = ",,,,,,";
  if (scored.IsotopeOf) {
    AppendRowPrefix(rows, target, nullptr);
    rows.append(static_cast<std::size_t>(3 + m_groupCount), ',');
    rows += "isotope ";
    AppendInteger(rows, scored.IsotopeOf->Isotope);
    rows += " of ";
    AppendUnpadded(rows, scored.IsotopeOf->LowerMz);
    rows += IsotopeGap;
    rows += "\r\n";
    return;
  }
  // The fields before a row's hit are made at a search's first row and
  // copied from there to its others: prefixAt[s], where search s's first
  // were written (a length of 0 for none yet). Kept by each thread, since a
  // run scores millions of targets.
  thread_local std::vector<std::pair<std::size_t, std::size_t>> prefixAt;
  prefixAt.assign(scored.Searches.size(), {0, 0});
  const auto appendPrefix = [&](std::size_t s) {
    auto& [start, length] = prefixAt[s];
    if (length > 0) {
      rows.append(rows, start, length);
      return;
    }
    start = rows.size();
    AppendRowPrefix(rows, target, &scored.Searches[s]);
    length = rows.size() - start;
  };
  std::string quoted;
  for (const Candidate& candidate : scored.Candidates) {
    const TargetResult& search = scored.Searches[candidate.SearchIndex];
    const Hit& hit = search.Hits.Slot(candidate.HitSlot);
    appendPrefix(candidate.SearchIndex);
    AppendHit(rows, hit, search.SearchedMz);
    rows += ',';
    AppendInteger(rows, candidate.Rank);
    rows += ',';
    if (candidate.Formula) AppendHillFormula(rows, *candidate.Formula);
    rows += ',';
    rows += candidate.ShownScore;
    rows += ',';
    AppendInteger(rows, search.IsotopeError);
    rows += ',';
    // Names that need no quotes make a composition that needs none: it is
    // written straight into the row.
    if (m_namesNeedQuotes) {
      quoted.clear();
      AppendCompositionName(quoted, hit, m_groupNames);
      AppendCsvField(rows, quoted);
    } else {
      AppendCompositionName(rows, hit, m_groupNames);
    }
    rows += ',';
    if (candidate.Formula) AppendInteger(rows, candidate.SameFormula);
    rows += "\r\n";
  }
  for (std::size_t s = 0; s < scored.Searches.size(); ++s) {
    if (scored.Searches[s].Outcome != SearchOutcome::StoppedAtCapacity) continue;
    appendPrefix(s);
    rows.append(static_cast<std::size_t>(3 + m_groupCount), ',');
    rows += "stopped at 500";
    rows += IsotopeGap;
    rows += "\r\n";
  }
}

std::unique_ptr<PreparedPart> CsvResults::Prepare(const ResultPart& part) const {
  auto prepared = std::make_unique<PreparedRows>();
  ForEachResult(
      part,
      [&](const Target& target, const TargetResult& search) {
        AppendSearchRows(prepared->Piece(), target, search);
      },
      [&](const Target& target, const ScoredTarget& scored) {
        AppendScoredRows(prepared->Piece(), target, scored);
      });
  return prepared;
}

void CsvResults::Add(const ResultPart& part, const PreparedPart* prepared) {
  if (part.Targets.empty()) return;
  WriteHeaderOnce();
  // Made by Prepare, so of its kind.
  for (const std::string& piece : static_cast<const PreparedRows&>(*prepared).Pieces)
    WriteText(piece);
}

void CsvResults::Discard() {
  m_file.reset();
  m_pending.clear();
}

void CsvResults::Commit() {
  WriteHeaderOnce();
  if (m_toStandardOutput) {
    m_standardOutput << std::flush;
  } else {
    WritePending();
    m_file->Commit();
  }
}

}  // namespace kestrin
