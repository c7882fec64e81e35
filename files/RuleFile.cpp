#include "files/RuleFile.h"

#include <string_view>
#include <vector>

#include "core/ElementMasses.h"  // NotationError
#include "files/FileError.h"
#include "files/TextFiles.h"

namespace kestrin {

CountRules ReadCountRules(std::istream& in, const std::string& sourceName, const FormState& form,
                          int groupCount) {
  CountRules rules;
  const std::vector<std::string> lines = SplitLines(in);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    for (std::size_t at = 0; at < line.size(); ++at) {
      const auto byte = static_cast<unsigned char>(line[at]);
      if (byte < 32 && byte != '\t') {
        throw FileError(FileError::Kind::NotText, sourceName,
                        "it is not a text file (byte " + std::to_string(byte) + " on line " +
                            std::to_string(i + 1) + ")");
      }
    }
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    try {
      rules.push_back(ParseCountRule(line, form, groupCount));
    } catch (const NotationError& error) {
      throw FileError(FileError::Kind::Layout, sourceName,
                      "line " + std::to_string(i + 1) + ": " + error.what());
    }
  }
  return rules;
}

CountRules LoadCountRules(const std::string& path, const FormState& form, int groupCount) {
  InputTextFile file(path);
  return ReadCountRules(file.Stream(), path, form, groupCount);
}

}  // namespace kestrin
