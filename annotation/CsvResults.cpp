#include "annotation/CsvResults.h"

#include <charconv>
#include <cmath>
#include <vector>

#include "annotation/CsvTable.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "core/FormState.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/ReplacingFile.h"

namespace kestrin {
namespace {

void AppendUnpadded(std::string& row, double number) {
  const std::string text = NumberText(number);
  row.append(text, text.front() == ' ' ? 1 : 0);
}

// A fixed number of decimals, locale-free, without a minus sign on zero.
void AppendFixed(std::string& row, double number, int decimals) {
  char buffer[400];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed, decimals).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
    text.remove_prefix(1);
  }
  row += text;
}

void AppendField(std::string& row, std::string_view field) {
  row += CsvField(field);
  row += ',';
}

}  // namespace

CsvResults::CsvResults(const std::string& path, std::ostream& standardOutput, const FormState& form,
                       const std::string& originColumn, const std::string& detailColumn,
                       bool ionColumns)
    : m_standardOutput(standardOutput),
      m_toStandardOutput(path == "-"),
      m_ionColumns(ionColumns),
      m_groupCount(DeriveSearchSettings(form).GroupCount) {
  if (!m_toStandardOutput) m_file = std::make_unique<ReplacingFile>(path);
  std::vector<std::string> header = {originColumn, "target_mz"};
  if (ionColumns) header.insert(header.end(), {"ion", "charge"});
  header.insert(header.end(), {detailColumn, "mz", "error_da", "error_ppm"});
  for (int k = 0; k < m_groupCount; ++k) header.push_back(form.Rows[k].Name);
  header.push_back("status");
  m_header = CsvRow(header);
}

CsvResults::~CsvResults() = default;

void CsvResults::WriteRow(const std::string& row) {
  if (m_toStandardOutput) {
    m_standardOutput << row << "\r\n";
  } else {
    m_file->Write(row);
    m_file->Write("\r\n");
  }
}

void CsvResults::WriteHeaderOnce() {
  if (m_headerWritten) return;
  m_headerWritten = true;
  WriteRow(m_header);
}

void CsvResults::Add(const Target& target, const TargetResult& result) {
  WriteHeaderOnce();
  // The fields every row of the search begins with.
  std::string prefix;
  AppendField(prefix, target.Origin);
  AppendUnpadded(prefix, target.Mz);
  prefix += ',';
  if (m_ionColumns && result.Ion != nullptr) {
    AppendField(prefix, result.Ion->Text);
    AppendField(prefix, std::to_string(result.Ion->Charge));
  }
  AppendField(prefix, target.Detail);

  if (result.Outcome == SearchOutcome::StoppedAtCapacity) {
    m_row = prefix;
    m_row.append(static_cast<std::size_t>(3 + m_groupCount), ',');
    m_row += "stopped at 500";
    WriteRow(m_row);
    return;
  }
  const HitList& hits = result.Hits;
  for (int i = 1; i <= hits.StoredCount(); ++i) {
    const Hit& hit = hits.Slot(i);
    if (!IsListedHit(hit, result.Settings)) continue;
    const double error = hit.Ratio - target.Mz;
    m_row = prefix;
    AppendUnpadded(m_row, hit.Ratio);
    m_row += ',';
    AppendFixed(m_row, error, 6);
    m_row += ',';
    if (target.Mz != 0) AppendFixed(m_row, error / std::fabs(target.Mz) * 1e6, 3);
    m_row += ',';
    for (int k = 0; k < m_groupCount; ++k) {
      char count[8];
      m_row.append(count, std::to_chars(count, count + sizeof count, hit.Counts[k]).ptr);
      m_row += ',';
    }
    m_row += "complete";
    WriteRow(m_row);
  }
}

void CsvResults::Discard() { m_file.reset(); }

void CsvResults::Commit() {
  WriteHeaderOnce();
  if (m_toStandardOutput) {
    m_standardOutput << std::flush;
  } else {
    m_file->Commit();
  }
}

}  // namespace kestrin
