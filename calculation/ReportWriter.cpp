#include "calculation/ReportWriter.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "core/FormState.h"
#include "core/HitList.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/TextFiles.h"

namespace kestrin {
namespace {

// The tab column of each group row in the table.
constexpr std::array<int, MaxGroups> TableColumns = {10, 18, 24, 32, 40, 48, 56, 62};

}  // namespace

bool IsListedHit(const Hit& hit, const FormState& state, int groupCount) {
  if (hit.Ratio == 0) return false;
  for (int k = 0; k < groupCount; ++k) {
    if (NumericValue(state.Rows[k].MinCount) > NumericValue(hit.CountTexts[k])) return false;
  }
  return true;
}

ReportWriter::ReportWriter() = default;
ReportWriter::~ReportWriter() = default;

void ReportWriter::Create(const std::string& path) {
  m_path = path;
  m_file = std::make_unique<OutputTextFile>(path);
}

void ReportWriter::WriteHeader(const FormState& state, const SearchSettings& settings) {
  OutputTextFile& file = *m_file;
  file.WriteLine({"Ion description:  ", state.IonDescription});
  file.WriteLine({"The total number of possible groups=", NumberText(settings.GroupCount)});
  file.WriteLine({"The charge of the molecule is ", state.Charge});
  file.WriteLine({"The number of combinations is ", NumberText(settings.TotalCombinations)});
  file.WriteLine({"Nonzero combinations in the range "});
  file.WriteLine({"     low mass = ", state.LowMass, " to high mass = ", state.HighMass,
                  " will be displayed"});
  for (int i = 0; i < settings.GroupCount; ++i) {
    const GroupRow& row = state.Rows[i];
    file.WriteLine(
        {"Maximum number of ", row.Name, " groups is ", NumberText(settings.MaxCounts[i])});
    file.WriteLine({"Minimum number of ", row.Name, " groups is  ", row.MinCount});
  }
}

void ReportWriter::WriteResults(const FormState& state, const SearchSettings& settings,
                                const HitList& hits) {
  OutputTextFile& file = *m_file;
  file.WriteLine({"The total number of nonzero combinations found in the range is ",
                  NumberText(hits.StoredCount())});
  file.WriteLine({"Combinations with less than minimum numbers specified will not be displayed"});
  file.WriteLine({""});

  std::vector<LineItem> line{"Mass"};
  for (int k = 0; k < MaxGroups; ++k) {
    line.emplace_back(Tab{TableColumns[k]});
    line.emplace_back(state.Rows[k].Name);
  }
  file.WriteLine(line);

  for (int i = 1; i <= hits.StoredCount(); ++i) {
    const Hit& hit = hits.Slot(i);
    if (!IsListedHit(hit, state, settings.GroupCount)) continue;
    line.assign({NumberText(hit.Ratio)});
    for (int k = 0; k < MaxGroups; ++k) {
      line.emplace_back(Tab{TableColumns[k]});
      line.emplace_back(hit.CountTexts[k]);
    }
    file.WriteLine(line);
  }
}

void ReportWriter::Close() { m_file->Close(); }

void ReportWriter::Discard() {
  m_file.reset();
  // Only a regular file is the report's own: a report name may also point
  // at a device or through a link, which must never be removed.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(m_path, ignored))) {
    std::filesystem::remove(m_path, ignored);
  }
}

}  // namespace kestrin
