#include "files/GroupMassTable.h"

#include "core/FormState.h"
#include "files/FileError.h"
#include "files/TextFiles.h"

namespace kestrin {

void ReadTableEntries(FieldReader& reader,
                      const std::function<void(std::string name, std::string value)>& onEntry) {
  for (int entries = 0; entries < MaxTableEntries && !reader.AtEnd(); ++entries) {
    std::string name = reader.ReadText();
    if (reader.AtEnd()) return;  // a name with no value: the entry is incomplete
    onEntry(std::move(name), reader.ReadText());
  }
}

GroupMassTable LoadGroupMassTable(std::istream& in, const std::string& sourceName) {
  GroupMassTable table;
  FieldReader reader(in, sourceName);
  ReadTableEntries(reader, [&](std::string name, std::string mass) {
    table.Entries.push_back({std::move(name), std::move(mass)});
  });
  return table;
}

GroupMassTable LoadGroupMassTable(const std::string& path) {
  InputTextFile file(path);
  return LoadGroupMassTable(file.Stream(), path);
}

void ApplyGroupMasses(const GroupMassTable& table, FormState& state) {
  for (const GroupMassEntry& entry : table.Entries) {
    for (GroupRow& row : state.Rows) {
      if (SameGroupName(row.Name, entry.Name)) row.Mass = entry.Mass;
    }
  }
}

}  // namespace kestrin
