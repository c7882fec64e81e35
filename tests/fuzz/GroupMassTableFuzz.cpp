// Any bytes as "groupmass.txt", loaded and applied to a filled form: at most
// 100 entries, and applying the table a second time changes nothing.
#include "core/FormState.h"
#include "files/FileError.h"
#include "files/GroupMassTable.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GroupMassTable table;
  try {
    std::istringstream in = fuzz::InputStream(data, size);
    table = LoadGroupMassTable(in, "groupmass.txt");
  } catch (const FileError& error) {
    fuzz::Check(error.ErrorKind() == FileError::Kind::NotText,
                "a table failed other than as not-text");
    return 0;
  }
  fuzz::Check(table.Entries.size() <= static_cast<size_t>(MaxTableEntries), "too many entries");
  FormState state;
  const char* names[] = {"Hex", "hex", "", "A", "Na+", "x", "", "HexNAc"};
  for (int k = 0; k < MaxGroups; ++k) state.Rows[k].Name = names[k];
  ApplyGroupMasses(table, state);
  const FormState once = state;
  ApplyGroupMasses(table, state);
  fuzz::Check(state == once, "applying the table twice gave two forms");
  return 0;
}
