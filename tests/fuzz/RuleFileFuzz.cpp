// Any bytes as a file of rules for a glycan form: they read or fail with a
// FileError naming the file. Each rule read states itself in a text that
// reads back to the same rule, and its value stays exact over the largest
// counts (UBSan sees any overflow).
#include <array>
#include <string>

#include "core/CountRules.h"
#include "core/ElementMasses.h"  // NotationError
#include "core/FormState.h"
#include "files/FileError.h"
#include "files/RuleFile.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

FormState GlycanForm() {
  FormState form;
  const char* const names[] = {"Hex", "HexNAc", "NeuAc", "dHex", "pmEnd+Na", "Ghost"};
  for (int k = 0; k < 6; ++k) form.Rows[k].Name = names[k];
  return form;
}
constexpr int GlycanGroups = 5;

bool SameRule(const CountRule& a, const CountRule& b) {
  return a.Coefficients == b.Coefficients && a.Constant == b.Constant && a.Relation == b.Relation &&
         a.Text == b.Text && a.UncountedNames.size() == b.UncountedNames.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const FormState form = GlycanForm();
  std::istringstream in = fuzz::InputStream(data, size);
  CountRules rules;
  try {
    rules = ReadCountRules(in, "fuzz.rules", form, GlycanGroups);
  } catch (const FileError& error) {
    fuzz::Check(std::string(error.what()).rfind("fuzz.rules: ", 0) == 0,
                "an error does not name the file");
    return 0;
  }
  std::array<int, MaxGroups> largest{};
  largest.fill(32767);
  const std::array<int, MaxGroups> none{};
  for (const CountRule& rule : rules) {
    CountRule again;
    try {
      again = ParseCountRule(rule.Text, form, GlycanGroups);
    } catch (const NotationError&) {
      fuzz::Fail("a rule's stated text cannot be read");
    }
    fuzz::Check(SameRule(rule, again), "a rule's stated text reads as another rule");
    rule.KeptBy(largest);
    rule.KeptBy(none);
  }
  return 0;
}
