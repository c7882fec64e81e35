#include "files/FormFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "core/FormState.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/TextFiles.h"

namespace kestrin {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The item that stores a description or name so that it reads back as it
// is: quoted when the reader would otherwise cut it or strip it.
LineItem StoredText(const std::string& text, const std::string& field, const std::string& path) {
  const bool hasControl =
      std::any_of(text.begin(), text.end(), [](char c) { return c >= 0 && c < 32 && c != '\t'; });
  if (hasControl) {
    throw FileError(FileError::Kind::Layout, path,
                    field +
                        " holds a line break or another control character, which a form file "
                        "cannot store");
  }
  const bool needsQuotes =
      text.find(',') != std::string::npos ||
      (!text.empty() && (text.front() == '"' || IsBlank(text.front()) || IsBlank(text.back())));
  if (!needsQuotes) return text;
  if (text.find('"') != std::string::npos) {
    const std::string cause =
        text.front() == '"' ? "starts with a double quote"
                            : "holds a double quote together with a comma or with blanks at an end";
    throw FileError(FileError::Kind::Layout, path,
                    field + " (" + text + ") " + cause + ", which a form file cannot store");
  }
  return "\"" + text + "\"";
}

LineItem Floored(const std::string& text) {
  return LineItem::Number(std::floor(NumericValue(text)));
}

// A short name of its own in the folder of `path`: a name made by adding to
// the form's own name could exceed the longest name the folder allows.
std::string TemporaryPathFor(const std::string& path) {
  std::random_device device;
  const unsigned suffix = std::uniform_int_distribution<unsigned>(0, 0xFFFFFF)(device);
  char name[32];
  std::snprintf(name, sizeof name, "kestrin-saving-%06x.tmp", suffix);
  return (std::filesystem::path(path).parent_path() / name).string();
}

// The rename that replaces the file would pass over the file's own write
// protection, so an existing file must be writable in place, as it would be
// if it were rewritten directly. Opening it for appending changes nothing.
void RequireWritableTarget(const std::string& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return;
  errno = 0;
  const std::ofstream probe(path, std::ios::out | std::ios::app | std::ios::binary);
  if (!probe.is_open()) {
    throw FileError(FileError::Kind::Open, path,
                    "cannot write it: " + SystemReason("the system refused"));
  }
}

void WriteForm(OutputTextFile& file, const FormState& state, const std::string& path) {
  file.WriteLine({StoredText(state.IonDescription, "The Ion Name", path)});
  file.WriteLine({Floored(state.Charge), ",", LineItem::Number(NumericValue(state.HighMass)), ",",
                  LineItem::Number(NumericValue(state.LowMass))});
  const int groupCount = DeriveSearchSettings(state).GroupCount;
  for (int r = 0; r < groupCount; ++r) {
    const GroupRow& row = state.Rows[r];
    file.WriteLine({StoredText(row.Name, "The Group name in row " + std::to_string(r + 1), path),
                    ",", LineItem::Number(NumericValue(row.Mass)), ",", Floored(row.MaxCount), ",",
                    Floored(row.MinCount)});
  }
}

// The text a number field of the form gets from what the file holds.
std::string AssignedNumberText(const FieldValue& value) {
  if (value.IsNumber()) return NumberText(value.AsNumber());
  if (value.IsEmpty()) return NumberText(0);
  const std::string& text = value.AsText();
  if (std::any_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return NumberText(NumericValue(text));
  }
  return text;
}

}  // namespace

void SaveForm(const std::string& path, const FormState& state) {
  if (path.empty()) throw FileError(FileError::Kind::Open, path, "a file name is needed");
  RequireWritableTarget(path);
  const std::string temporary = TemporaryPathFor(path);
  try {
    OutputTextFile file(temporary);
    WriteForm(file, state, path);
    file.Close();
  } catch (const FileError& error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    // The user chose `path`; the temporary name would only confuse.
    throw FileError(error.ErrorKind(), path, error.Reason());
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw FileError(FileError::Kind::Write, path, "cannot replace it: " + renameError.message());
  }
}

FormReadResult ReadForm(const std::string& path, FormState& state,
                        const std::function<void(int row)>& nameChanged) {
  const FormState before = state;
  FormReadResult result;
  std::string place = "is empty";
  try {
    InputTextFile file(path);
    FieldReader& reader = file.Reader();
    state.IonDescription = reader.ReadText();

    place = "ends inside the line of the charge and range";
    const FieldValue charge = reader.ReadValue();
    const FieldValue high = reader.ReadValue();
    const FieldValue low = reader.ReadValue();
    state.Charge = AssignedNumberText(charge);
    state.HighMass = AssignedNumberText(high);
    state.LowMass = AssignedNumberText(low);

    for (int r = 0; !reader.AtEnd(); ++r) {
      if (r == MaxGroups) {
        result.RowsIgnored = true;
        break;
      }
      place = "ends inside row " + std::to_string(r + 1);
      std::string name = reader.ReadText();
      const FieldValue mass = reader.ReadValue();
      const FieldValue maxCount = reader.ReadValue();
      const FieldValue minCount = reader.ReadValue();
      GroupRow& row = state.Rows[r];
      row.Name = std::move(name);
      nameChanged(r);
      row.Mass = AssignedNumberText(mass);
      row.MaxCount = AssignedNumberText(maxCount);
      row.MinCount = AssignedNumberText(minCount);
    }
  } catch (const FileError& error) {
    state = before;
    if (error.ErrorKind() == FileError::Kind::EndOfFile) {
      throw FileError(FileError::Kind::EndOfFile, path, "the form file " + place);
    }
    throw;
  } catch (...) {
    state = before;
    throw;
  }
  return result;
}

}  // namespace kestrin
