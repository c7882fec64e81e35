// Files of rules between counts, such as the shipped "n-glycans.rules".
#pragma once

#include <istream>
#include <string>

#include "core/CountRules.h"

namespace kestrin {

struct FormState;

// Reads one rule a line (ParseCountRule, for the counted groups, rows 0 ..
// groupCount-1, of `form`), in file order. Lines of blanks alone and lines
// whose first character after any blanks is "#" are skipped; lines may end
// in CR LF, LF or CR. Throws FileError naming `sourceName`: NotText for a
// control byte other than tab or a line end, Layout for a rule that cannot
// be read, naming its line:
//   n-glycans.rules: line 4: the rule "NeuAc <= HexNAc -" cannot be read at character 18: ...
CountRules ReadCountRules(std::istream& in, const std::string& sourceName, const FormState& form,
                          int groupCount);

// ReadCountRules of the file at `path`, which also fails, naming `path`,
// when it cannot be opened or is too large for a file of rules.
CountRules LoadCountRules(const std::string& path, const FormState& form, int groupCount);

}  // namespace kestrin
