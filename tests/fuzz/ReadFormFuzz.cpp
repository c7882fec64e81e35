// Any bytes as a form file, read into a filled form with the group-mass
// reaction: the read either fails and leaves the form exactly as it was, or
// succeeds and reading the same file again changes nothing more.
#include "core/FormState.h"
#include "files/FileError.h"
#include "files/FormFile.h"
#include "files/GroupMassTable.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

namespace {

FormState FilledForm() {
  FormState state;
  state.IonDescription = "before";
  state.OutputFile = "out.txt";
  for (int k = 0; k < MaxGroups; ++k) {
    state.Rows[k] = {"Row" + std::to_string(k), std::to_string(10 * k + 1), "3", "1"};
  }
  return state;
}

const GroupMassTable Table{{{"Hex", "162.0528"}, {"row2", "7"}, {"", "5"}}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FormState before = FilledForm();
  FormState state = before;
  const auto apply = [&](int) { ApplyGroupMasses(Table, state); };
  try {
    std::istringstream in = fuzz::InputStream(data, size);
    (void)ReadForm(in, "form.dat", state, apply);
  } catch (const FileError&) {
    fuzz::Check(state == before, "a failed read changed the form");
    return 0;
  }
  fuzz::Check(state.OutputFile == before.OutputFile, "a read changed the output file name");
  const FormState once = state;
  std::istringstream again = fuzz::InputStream(data, size);
  (void)ReadForm(again, "form.dat", state, apply);
  fuzz::Check(state == once, "reading the same file twice gave two forms");
  return 0;
}
