// Any text as a list of spectrum positions: when it reads, every range has
// 1 <= First <= Last, there is one range per item, the ranges written again
// as "A-B,..." read back the same, and the positions chosen of a source of
// 40 spectra are, in increasing order and each once, those the ranges hold.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "annotation/SpectrumSelection.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

constexpr std::size_t SourceCount = 40;

bool Holds(const std::vector<PositionRange>& ranges, std::size_t position) {
  for (const PositionRange& range : ranges) {
    if (range.First <= position && position <= range.Last) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::vector<PositionRange>> ranges = ParsePositionList(text);
  if (!ranges) return 0;
  fuzz::Check(!ranges->empty(), "a list read as no range");
  std::size_t items = 1;
  for (const char c : text) items += c == ',';
  fuzz::Check(ranges->size() == items, "not one range per item");

  std::string written;
  for (const PositionRange& range : *ranges) {
    fuzz::Check(1 <= range.First && range.First <= range.Last, "a range out of order");
    if (!written.empty()) written += ',';
    written += std::to_string(range.First) + "-" + std::to_string(range.Last);
  }
  const std::optional<std::vector<PositionRange>> again = ParsePositionList(written);
  fuzz::Check(again.has_value(), "written again, the list does not read");
  fuzz::Check(again->size() == ranges->size(), "written again, another number of ranges");
  for (std::size_t i = 0; i < ranges->size(); ++i) {
    fuzz::Check((*again)[i].First == (*ranges)[i].First && (*again)[i].Last == (*ranges)[i].Last,
                "written again, a range changed");
  }

  SpectrumSelection selection;
  selection.Scans = *ranges;
  std::vector<std::size_t> expected;
  for (std::size_t position = 1; position <= SourceCount; ++position) {
    if (Holds(*ranges, position)) expected.push_back(position);
  }
  fuzz::Check(ChosenPositions(selection, SourceCount) == expected,
              "the chosen positions are not those the ranges hold");
  return 0;
}
