#include "files/FormFile.h"

#include <algorithm>
#include <cmath>

#include "core/FormState.h"
#include "core/NumberConversions.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/ReplacingFile.h"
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

void WriteForm(ReplacingFile& file, const FormState& state, const std::string& path) {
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
  ReplacingFile file(path);
  WriteForm(file, state, path);
  file.Commit();
}

FormReadResult ReadForm(std::istream& in, const std::string& sourceName, FormState& state,
                        const std::function<void(int row)>& nameChanged) {
  const FormState before = state;
  FormReadResult result;
  std::string place = "is empty";
  try {
    FieldReader reader(in, sourceName);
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
      throw FileError(FileError::Kind::EndOfFile, sourceName, "the form file " + place);
    }
    throw;
  } catch (...) {
    state = before;
    throw;
  }
  return result;
}

FormReadResult ReadForm(const std::string& path, FormState& state,
                        const std::function<void(int row)>& nameChanged) {
  InputTextFile file(path);
  return ReadForm(file.Stream(), path, state, nameChanged);
}

}  // namespace kestrin
