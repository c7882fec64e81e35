// The form data file (".dat"): one filled-in form as a short text file.
#pragma once

#include <functional>
#include <istream>
#include <string>

namespace kestrin {

struct FormState;

// Writes the form to `path`:
//   line 1: the ion description
//   line 2: floor(charge) , high , low          (number items: " 1 , 500 , 100 ")
//   then one line per counted group row:        name, mass , floor(max) , floor(min)
// Masses keep their fractions (" 162.0528 "). A description or name that the
// reader would cut or shift (a comma, a leading double quote, leading or
// trailing blanks) is written between double quotes; any other text as it
// stands, so that such files keep their byte layout.
//
// The file is written to a temporary file in the same folder and renamed
// over `path` only when complete, so a failure leaves an existing file as it
// was; an existing file that cannot be written (write-protected) is not
// replaced. Throws FileError naming `path`: Open or Write when the folder or
// file cannot be written, Layout when a text cannot be stored in the format (it
// needs quotes and holds a double quote, or holds a line break or another
// control character).
void SaveForm(const std::string& path, const FormState& state);

struct FormReadResult {
  // The file held more than eight rows; only the first eight were read.
  bool RowsIgnored = false;
};

// Reads a form file's bytes into `state`, field by field: the description,
// the charge, high and low, then rows from 0 while the stream has more, each
// as a name, a mass, a maximum and a minimum. After assigning each row's
// name it calls `nameChanged(row)`, then assigns the row's numbers. Numbers
// are assigned as their NumberText (" 2", " 750.5"); a text without a digit
// where a number belongs is assigned as it stands. Rows the file does not
// reach keep their texts.
//
// Throws FileError naming `sourceName` when the bytes are not text, or end
// inside the line of the charge and range or inside a row; `state` is then
// exactly as it was before the call.
[[nodiscard]] FormReadResult ReadForm(std::istream& in, const std::string& sourceName,
                                      FormState& state,
                                      const std::function<void(int row)>& nameChanged);

// ReadForm of the file at `path`, which also fails, naming `path`, when the
// file cannot be opened or is too large for a form file.
[[nodiscard]] FormReadResult ReadForm(const std::string& path, FormState& state,
                                      const std::function<void(int row)>& nameChanged);

}  // namespace kestrin
