// The table of known group masses, "groupmass.txt".
#pragma once

#include <functional>
#include <istream>
#include <string>
#include <string_view>
#include <vector>

#include "core/GroupName.h"  // SameGroupName, by which entries match rows

namespace kestrin {

struct FormState;

inline constexpr int MaxTableEntries = 100;
inline constexpr const char* GroupMassFileName = "groupmass.txt";

// One entry: a name and a mass, both texts as the file holds them.
struct GroupMassEntry {
  std::string Name;
  std::string Mass;

  bool operator==(const GroupMassEntry&) const = default;
};

struct GroupMassTable {
  std::vector<GroupMassEntry> Entries;  // in file order, at most MaxTableEntries
};

class FieldReader;

// The rules of a table of names, groupmass.txt's and groupformula.txt's:
// the reader's fields are taken two at a time (a name, then its value),
// whatever the lines, and `onEntry` gets each of the first
// MaxTableEntries entries in file order; nothing after them is read, and a
// last name with no value after it is dropped. Errors are the reader's and
// `onEntry`'s.
void ReadTableEntries(FieldReader& reader,
                      const std::function<void(std::string name, std::string value)>& onEntry);

// Reads a table's bytes, fields taken two at a time (name, then mass),
// whatever the lines. The first MaxTableEntries entries are kept; a last
// name with no mass after it is dropped. Throws FileError naming
// `sourceName` when the bytes are not text.
GroupMassTable LoadGroupMassTable(std::istream& in, const std::string& sourceName);

// LoadGroupMassTable of the file at `path`, which also fails, naming `path`,
// when the file cannot be opened or is too large for a table.
GroupMassTable LoadGroupMassTable(const std::string& path = GroupMassFileName);

// Gives every row whose name is SameGroupName as an entry's name that
// entry's mass text; entries apply in file order, so the later of two equal
// names decides. Other rows keep their masses.
void ApplyGroupMasses(const GroupMassTable& table, FormState& state);

}  // namespace kestrin
