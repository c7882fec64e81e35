#include "annotation/ReportDirectory.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "annotation/ScoredTarget.h"
#include "annotation/TargetSearch.h"
#include "annotation/TargetSource.h"
#include "calculation/ReportWriter.h"
#include "files/FileError.h"

namespace kestrin {
namespace {

// NNNN.txt, or NNNN-K.txt for the ion type at 1-based position K.
std::string ReportName(int lineNumber, const TargetResult& result) {
  char name[48];
  if (result.Ion != nullptr) {
    std::snprintf(name, sizeof name, "%04d-%zu.txt", lineNumber, result.IonPosition + 1);
  } else {
    std::snprintf(name, sizeof name, "%04d.txt", lineNumber);
  }
  return name;
}

}  // namespace

ReportDirectory::ReportDirectory(std::string folder) : m_folder(std::move(folder)) {
  std::error_code error;
  std::filesystem::create_directories(m_folder, error);
  if (error) {
    throw FileError(FileError::Kind::Open, m_folder,
                    "cannot create the folder: " + error.message());
  }
}

void ReportDirectory::Discard() {
  // Only the run's own regular files: a name may point at a device or
  // through a link, which must never be removed.
  for (const std::string& path : m_written) {
    std::error_code ignored;
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(path, ignored))) {
      std::filesystem::remove(path, ignored);
    }
  }
  m_written.clear();
}

void ReportDirectory::Add(const ResultPart& part, const PreparedPart*) {
  ForEachResult(
      part, [&](const Target& target, const TargetResult& search) { AddSearch(target, search); },
      [&](const Target& target, const ScoredTarget& scored) {
        for (const TargetResult& search : scored.Searches) {
          if (search.IsotopeError == 0) AddSearch(target, search);
        }
      });
}

void ReportDirectory::AddSearch(const Target& target, const TargetResult& result) {
  const std::string path =
      (std::filesystem::path(m_folder) / ReportName(target.LineNumber, result)).string();
  ReportFile report(path);
  m_written.push_back(path);
  report.Write(result.SearchedForm(), result.SearchedSettings(), result.Outcome, result.Hits,
               result.Ion);
}

}  // namespace kestrin
