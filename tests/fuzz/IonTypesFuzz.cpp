// Any text as a list of ion types: it reads or fails with a NotationError
// whose offset lies within the text. What it reads holds one ion per item,
// each with its item's text (blanks around it dropped), a charge that is
// never 0 and whose sign the text ends with, and a finite adduct mass; each
// item read alone gives the same ion.
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "core/IonType.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

std::vector<std::string_view> Items(std::string_view list) {
  std::vector<std::string_view> items;
  while (true) {
    const size_t comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    while (!item.empty() && (item.front() == ' ' || item.front() == '\t')) item.remove_prefix(1);
    while (!item.empty() && (item.back() == ' ' || item.back() == '\t')) item.remove_suffix(1);
    items.push_back(item);
    if (comma == std::string_view::npos) return items;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view list(reinterpret_cast<const char*>(data), size);
  std::vector<IonType> ions;
  try {
    ions = ParseIonTypes(list);
  } catch (const NotationError& error) {
    fuzz::Check(error.Offset() <= size, "an error points beyond the text");
    return 0;
  }
  const std::vector<std::string_view> items = Items(list);
  fuzz::Check(ions.size() == items.size(), "not one ion per item");
  for (size_t i = 0; i < ions.size(); ++i) {
    const IonType& ion = ions[i];
    fuzz::Check(ion.Text == items[i], "an ion's text is not its item");
    fuzz::Check(ion.Charge != 0, "a charge of 0");
    fuzz::Check((ion.Charge > 0) == (ion.Text.back() == '+'), "a charge of the wrong sign");
    fuzz::Check(std::isfinite(ion.AdductMass), "an adduct mass is not finite");
    const IonType alone = ParseIonType(items[i]);
    fuzz::Check(alone.Charge == ion.Charge && alone.AdductMass == ion.AdductMass,
                "an item read alone gives another ion");
  }
  return 0;
}
