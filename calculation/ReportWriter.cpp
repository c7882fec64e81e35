#include "calculation/ReportWriter.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "core/FormState.h"
#include "core/HitList.h"
#include "core/IonType.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/LineWriter.h"
#include "files/TextFiles.h"

namespace kestrin {
namespace {

// The tab column of each group row in the table.
constexpr std::array<int, MaxGroups> TableColumns = {10, 18, 24, 32, 40, 48, 56, 62};

}  // namespace

void WriteReportHeader(LineWriter& out, const FormState& state, const SearchSettings& settings,
                       const IonType* ion) {
  out.WriteLine({"Ion description:  ", state.IonDescription});
  out.WriteLine({"The total number of possible groups=", NumberText(settings.GroupCount)});
  if (ion != nullptr) {
    out.WriteLine({"The ion is ", ion->Text, " with charge ", NumberText(ion->Charge)});
  } else {
    out.WriteLine({"The charge of the molecule is ", state.Charge});
  }
  out.WriteLine({"The number of combinations is ", NumberText(settings.TotalCombinations)});
  out.WriteLine({"Nonzero combinations in the range "});
  out.WriteLine({"     low mass = ", state.LowMass, " to high mass = ", state.HighMass,
                 " will be displayed"});
  for (int i = 0; i < settings.GroupCount; ++i) {
    const GroupRow& row = state.Rows[i];
    out.WriteLine(
        {"Maximum number of ", row.Name, " groups is ", NumberText(settings.MaxCounts[i])});
    out.WriteLine({"Minimum number of ", row.Name, " groups is  ", row.MinCount});
  }
  if (settings.Rules) {
    for (const CountRule& rule : *settings.Rules) out.WriteLine({"Rule: ", rule.Text});
  }
}

void WriteReportResults(LineWriter& out, const FormState& state, const SearchSettings& settings,
                        const HitList& sortedHits) {
  out.WriteLine({"The total number of nonzero combinations found in the range is ",
                 NumberText(sortedHits.StoredCount())});
  out.WriteLine({"Combinations with less than minimum numbers specified will not be displayed"});
  out.WriteLine({""});

  std::vector<LineItem> line{"Mass"};
  for (int k = 0; k < MaxGroups; ++k) {
    line.emplace_back(Tab{TableColumns[k]});
    line.emplace_back(state.Rows[k].Name);
  }
  out.WriteLine(line);

  for (int i = 1; i <= sortedHits.StoredCount(); ++i) {
    const Hit& hit = sortedHits.Slot(i);
    if (!IsListedHit(hit, settings)) continue;
    line.assign({NumberText(hit.Ratio)});
    for (int k = 0; k < MaxGroups; ++k) {
      line.emplace_back(Tab{TableColumns[k]});
      line.emplace_back(NumberText(hit.Counts[k]));
    }
    out.WriteLine(line);
  }
}

void WriteReport(std::ostream& out, const FormState& state, const SearchSettings& settings,
                 SearchOutcome outcome, const HitList& sortedHits, const IonType* ion) {
  LineWriter writer(out);
  WriteReportHeader(writer, state, settings, ion);
  if (outcome == SearchOutcome::Completed) WriteReportResults(writer, state, settings, sortedHits);
}

ReportFile::ReportFile(const std::string& path)
    : m_path(path), m_file(std::make_unique<OutputTextFile>(path)) {}

ReportFile::~ReportFile() = default;

void ReportFile::Write(const FormState& state, const SearchSettings& settings,
                       SearchOutcome outcome, const HitList& sortedHits, const IonType* ion) {
  try {
    WriteReport(m_file->Stream(), state, settings, outcome, sortedHits, ion);
    m_file->Close();
  } catch (const FileError& error) {
    Discard();
    throw FileError(error.ErrorKind(), error.Path(),
                    error.Reason() + "; the incomplete report was removed.");
  }
}

void ReportFile::Discard() {
  m_file.reset();
  // Only a regular file is the report's own: a report name may also point
  // at a device or through a link, which must never be removed.
  std::error_code ignored;
  if (std::filesystem::is_regular_file(std::filesystem::symlink_status(m_path, ignored))) {
    std::filesystem::remove(m_path, ignored);
  }
}

}  // namespace kestrin
