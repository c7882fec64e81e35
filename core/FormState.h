// The texts of the main window, exactly as typed.
#pragma once

#include <array>
#include <string>

namespace kestrin {

// Number of group rows in a form, indexed 0 to 7.
inline constexpr int MaxGroups = 8;

// One row of the group grid. Every field is the text of its box, untrimmed.
struct GroupRow {
  std::string Name;
  std::string Mass;
  std::string MaxCount;
  std::string MinCount = "0";

  bool operator==(const GroupRow&) const = default;
};

// Every text the main window holds. A copy is a snapshot; numbers are derived
// from the texts only when an operation needs them (NumericValue).
// Default construction gives the texts the window shows at start-up.
// The texts are bytes, stored in form files and reports as they are; the
// window shows and takes them as ISO 8859-1 (Latin-1), one byte one
// character, and refuses any other character as it is typed.
struct FormState {
  std::string IonDescription = "Ion 1";
  std::string Charge = "1";
  std::string HighMass = "500";
  std::string LowMass = "100";
  std::string OutputFile = "Masses.txt";
  std::array<GroupRow, MaxGroups> Rows = {GroupRow{"A", "100", "2", "0"}};

  bool operator==(const FormState&) const = default;
};

}  // namespace kestrin
