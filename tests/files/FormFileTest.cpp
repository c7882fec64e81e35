/*
 * Checks SaveForm and ReadForm against exact file bytes and exact FormState texts, so that any
 * change in spacing, quoting or number format shows up. Tables of cases drive the parameterised
 * tests: an edit function prepares or predicts a form, and the test body saves or reads it and
 * compares the whole result. Saving starts from a default FormState, while the reading tables
 * start from FilledForm(), whose odd values reveal which fields a read replaced. The failure tests
 * put recognisable content in place first and then require a FileError with that content
 * unchanged. Tests that touch the disk work in a TempDir of their own and often list it
 * afterwards, to catch temporary files.
 */
#include "files/FormFile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/FormState.h"
#include "core/SearchSettings.h"
#include "files/FileError.h"
#include "files/GroupMassTable.h"
#include "support/TempDir.h"
#include "support/TestMachine.h"

namespace kestrin {
namespace {

using namespace std::string_literals;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// ReadForm takes a callback that it runs for each row's name. This one does nothing, so the form
// ends up with the file's values alone.
const std::function<void(int)> NoReaction = [](int) {};

// A form with all eight rows filled, to show which rows a read touches.
FormState FilledForm() {
  FormState state;
  state.IonDescription = "Before";
  state.Charge = "3";
  state.HighMass = "900";
  state.LowMass = "800";
  state.OutputFile = "out.txt";
  // Each field differs by row and column: row 3 becomes "Old3", "13", "23", "33". A value put in
  // the wrong place therefore shows. The numbers have no leading blank, unlike those ReadForm
  // writes, so even an equal number that was read differs from one left alone.
  for (int r = 0; r < MaxGroups; ++r) {
    const std::string n = std::to_string(r);
    state.Rows[r] = GroupRow{"Old" + n, "1" + n, "2" + n, "3" + n};
  }
  return state;
}

// The names of the entries of a folder, to see that nothing is left behind.
std::set<std::string> FolderEntries(const std::filesystem::path& folder) {
  // A set, because directory_iterator gives the entries in no defined order.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// what() is "<path>: <reason>".
void ExpectMessageNamesPath(const FileError& error, const std::string& path) {
  // For an empty path the message shows a placeholder, while Path() still returns the empty
  // string.
  const std::string shown = path.empty() ? "(no file name)" : path;
  EXPECT_EQ(std::string(error.what()), shown + ": " + error.Reason());
}

// GoogleTest builds a new fixture object for each test, so no test sees another's files.
// FormPath() is just a name in the folder; a test that needs an old file there writes it first.
class FormFile : public ::testing::Test {
 protected:
  std::string FormPath() const { return m_dir.File("form.dat"); }
  TempDir m_dir;
};

// --- Saving -----------------------------------------------------------------

TEST_F(FormFile, SavesTheFourLineExample) {
  FormState state;
  state.Charge = "2";
  state.HighMass = "750.5";
  state.LowMass = "400";
  state.Rows[1] = GroupRow{"B", "57.7", "3", "1"};
  // The empty mass counts as zero and ends the list, so neither this row nor row 3 is written,
  // although row 3 has a mass of 80. Row 0 is not set here and comes out with the initial values
  // A, 100, 2, 0.
  state.Rows[2] = GroupRow{"C", "", "4", "0"};
  state.Rows[3] = GroupRow{"D", "80", "5", "0"};
  SaveForm(FormPath(), state);
  EXPECT_EQ(ReadBytes(FormPath()),
            "Ion 1\r\n"
            " 2 , 750.5 , 400 \r\n"
            "A, 100 , 2 , 0 \r\n"
            "B, 57.7 , 3 , 1 \r\n");
}

// One form and the complete file it must give. Lines end in CR LF. A number is followed by a
// blank, and one that is not negative also has a blank where the minus sign would stand: 1 gives "
// 1 " and -1 gives "-1 ".
struct SaveCase {
  const char* Name;
  std::function<void(FormState&)> Edit;  // applied to the initial form
  std::string Expected;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.Name; }
};

class FormFileSave : public ::testing::TestWithParam<SaveCase> {
 protected:
  TempDir m_dir;
};

TEST_P(FormFileSave, WritesTheExpectedBytes) {
  FormState state;
  GetParam().Edit(state);
  const std::string path = m_dir.File("form.dat");
  SaveForm(path, state);
  EXPECT_EQ(ReadBytes(path), GetParam().Expected);
  // The listing must hold the form alone, so a temporary file left by a successful save fails the
  // test.
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::set<std::string>{"form.dat"});
}

const SaveCase SaveCases[] = {
    {"InitialForm", [](FormState&) {}, "Ion 1\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n"},
    {"AllEightRows",
     [](FormState& s) {
       // Rows 1 to 7 get masses 10 to 70 and row 0 keeps its initial values. With all eight rows
       // in use no zero mass ends the list, and the file has no end mark after the last row.
       for (int r = 1; r < MaxGroups; ++r) {
         s.Rows[r] = GroupRow{"G" + std::to_string(r), std::to_string(10 * r), "1", "0"};
       }
     },
     "Ion 1\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\nG1, 10 , 1 , 0 \r\nG2, 20 , 1 , 0 \r\n"
     "G3, 30 , 1 , 0 \r\nG4, 40 , 1 , 0 \r\nG5, 50 , 1 , 0 \r\nG6, 60 , 1 , 0 \r\n"
     "G7, 70 , 1 , 0 \r\n"},
    {"ZeroMassInRowOneSavesRowZeroAlone",
     [](FormState& s) {
       // Row 0 is written even with a mass of zero. From row 1 on a zero mass ends the list, and
       // "0.0" counts as zero by value, so the masses of 50 after it are not saved.
       s.Rows[0].Mass = "0";
       s.Rows[1] = GroupRow{"B", "0.0", "1", "0"};
       for (int r = 2; r < MaxGroups; ++r) s.Rows[r] = GroupRow{"G", "50", "1", "0"};
     },
     "Ion 1\r\n 1 , 500 , 100 \r\nA, 0 , 2 , 0 \r\n"},
    {"FloorOfChargeMaximaMinima",
     [](FormState& s) {
       // Rounding goes down, not towards zero: -0.5 becomes -1, 2.9 becomes 2, 1.5 becomes 1 and
       // 0.99 becomes 0.
       s.Charge = "-0.5";
       s.Rows[0] = GroupRow{"A", "100", "2.9", "1.5"};
       s.Rows[1] = GroupRow{"B", "57", "-0.5", "0.99"};
     },
     "Ion 1\r\n-1 , 500 , 100 \r\nA, 100 , 2 , 1 \r\nB, 57 ,-1 , 0 \r\n"},
    {"MassesAndRangeKeepFractions",
     [](FormState& s) {
       // Masses and the range are not rounded down as the charge and counts are. A negative mass
       // such as -18.0106 is a real row; it does not end the list as zero does.
       s.HighMass = "1000.25";
       s.LowMass = "0.5";
       s.Rows[0].Mass = "162.0528";
       s.Rows[1] = GroupRow{"B", "-18.0106", "1", "0"};
     },
     "Ion 1\r\n 1 , 1000.25 , 0.5 \r\nA, 162.0528 , 2 , 0 \r\nB,-18.0106 , 1 , 0 \r\n"},
    {"TextsWithoutNumbersSaveZero",
     [](FormState& s) {
       // A text gives its leading number, so "100 Da" saves 100. Without one, as in "abc", "x" or
       // an empty text, it saves 0 and does not fail.
       s.Charge = "abc";
       s.HighMass = "";
       s.Rows[0] = GroupRow{"A", "100 Da", "", "x"};
     },
     "Ion 1\r\n 0 , 0 , 100 \r\nA, 100 , 0 , 0 \r\n"},
    {"ExponentForms",
     [](FormState& s) {
       // Very large and very small numbers take a capital E, a sign and at least two exponent
       // digits: 1e20 becomes 1E+20 and 0.00001 becomes 1E-05.
       s.HighMass = "1e20";
       s.Rows[0].Mass = "0.00001";
     },
     "Ion 1\r\n 1 , 1E+20 , 100 \r\nA, 1E-05 , 2 , 0 \r\n"},
    {"EmptyDescriptionAndName",
     [](FormState& s) {
       // An empty text still takes its place: the description leaves an empty line and the name
       // leaves a bare comma, so the later fields keep their positions.
       s.IonDescription = "";
       s.Rows[0].Name = "";
     },
     "\r\n 1 , 500 , 100 \r\n, 100 , 2 , 0 \r\n"},
    {"InnerQuoteAndBlanksUnquoted",
     [](FormState& s) {
       // Quotes and blanks inside a text do not call for quoting, and the byte E9 goes out
       // unchanged. In the literal, the blank after \xE9 also ends the hex escape; an "a" directly
       // behind it would be taken as another hex digit.
       s.IonDescription = "Ion \"b\" 2+";
       s.Rows[0].Name = "Glc\xE9 a\tb";
     },
     "Ion \"b\" 2+\r\n 1 , 500 , 100 \r\nGlc\xE9 a\tb, 100 , 2 , 0 \r\n"},
    {"CommaQuoted",
     [](FormState& s) {
       // Without the quotes, the comma would split the text into two fields when it is read back.
       s.IonDescription = "Ion 1, doubly charged";
       s.Rows[0].Name = "A,B";
     },
     "\"Ion 1, doubly charged\"\r\n 1 , 500 , 100 \r\n\"A,B\", 100 , 2 , 0 \r\n"},
    {"LeadingAndTrailingBlanksQuoted",
     [](FormState& s) {
       // A reader drops the outer blanks of an unquoted text, so these need quotes. A tab counts
       // as a blank here, and so does a name that is nothing but one blank.
       s.IonDescription = "  Ion 1";
       s.Rows[0].Name = "Hex ";
       s.Rows[1] = GroupRow{"\tdHex", "146.0579", "1", "0"};
       s.Rows[2] = GroupRow{" ", "1", "1", "0"};
     },
     "\"  Ion 1\"\r\n 1 , 500 , 100 \r\n\"Hex \", 100 , 2 , 0 \r\n\"\tdHex\", 146.0579 , 1 , 0 \r\n"
     "\" \", 1 , 1 , 0 \r\n"},
};

// The case name becomes part of the test's name. GoogleTest accepts letters, digits and
// underscores there and requires each name in a suite to be unique.
INSTANTIATE_TEST_SUITE_P(Cases, FormFileSave, ::testing::ValuesIn(SaveCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Save, read, save -------------------------------------------------------

struct RoundTripCase {
  const char* Name;
  std::function<void(FormState&)> Edit;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const RoundTripCase& c, std::ostream* out) { *out << c.Name; }
};

class FormFileRoundTrip : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  TempDir m_dir;
};

TEST_P(FormFileRoundTrip, ReadsBackAndSavesTheSameBytes) {
  FormState saved;
  GetParam().Edit(saved);
  const std::string first = m_dir.File("first.dat");
  const std::string second = m_dir.File("second.dat");
  SaveForm(first, saved);

  // Read back into the form that was saved, with its saved texts scrambled
  // so that each must come from the file.
  const int savedRows = DeriveSearchSettings(saved).GroupCount;
  // Rows that the file does not hold keep their copied texts. In FractionsAndNegatives row 5 thus
  // still has its empty mass, which ends the second save after five rows just as it ended the
  // first.
  FormState read = saved;
  read.IonDescription = "scrambled";
  for (int r = 0; r < savedRows; ++r) read.Rows[r].Name = "scrambled";
  EXPECT_FALSE(ReadForm(first, read, NoReaction).RowsIgnored);
  EXPECT_EQ(read.IonDescription, saved.IonDescription);
  for (int r = 0; r < savedRows; ++r) {
    EXPECT_EQ(read.Rows[r].Name, saved.Rows[r].Name) << "row " << r;
  }
  // Numbers come back as reformatted text, "750.5" as " 750.5", so they cannot be compared with
  // the saved texts. Equal bytes in the second file show that their values survived.
  SaveForm(second, read);
  EXPECT_EQ(ReadBytes(second), ReadBytes(first));
}

const RoundTripCase RoundTripCases[] = {
    {"InitialForm", [](FormState&) {}},
    {"FractionsAndNegatives",
     [](FormState& s) {
       s.Charge = "-2";
       s.HighMass = "750.5";
       s.LowMass = "0.25";
       s.Rows[0] = GroupRow{"Hex", "162.0528", "3", "1"};
       s.Rows[1] = GroupRow{"H2O", "-18.0106", "1", "0"};
       s.Rows[2] = GroupRow{"Big", "1e20", "2", "0"};
       s.Rows[3] = GroupRow{"Small", "0.00001", "2", "0"};
       // This has 17 significant digits, as many as a double can need. Whatever text the first
       // save gives it must come out the same after a read and another save.
       s.Rows[4] = GroupRow{"Third", "33.333333333333336", "2", "0"};
       s.Rows[5] = GroupRow{"unsaved", "", "1", "0"};
     }},
    {"AllEightRows",
     [](FormState& s) {
       for (int r = 1; r < MaxGroups; ++r) {
         s.Rows[r] = GroupRow{"G" + std::to_string(r), std::to_string(r) + ".5", "1", "0"};
       }
     }},
    {"EmptyTexts",
     [](FormState& s) {
       s.IonDescription = "";
       s.Rows[0].Name = "";
     }},
    {"TextsWithCommas",
     [](FormState& s) {
       s.IonDescription = "Ion 1, 2+, sodiated";
       s.Rows[0].Name = ",";
       s.Rows[1] = GroupRow{"Hex,HexNAc", "365.1322", "1", "0"};
     }},
    {"TextsWithBlanksAtTheEnds",
     [](FormState& s) {
       s.IonDescription = " Ion 1 ";
       s.Rows[0].Name = "  A";
       s.Rows[1] = GroupRow{"B\t", "57", "1", "0"};
       s.Rows[2] = GroupRow{"   ", "71", "1", "0"};
     }},
    {"InnerDoubleQuotes",
     [](FormState& s) {
       // Double quotes survive as long as the text does not start with one and needs no quoting
       // for a comma or for outer blanks. UnstorableCases holds the combinations that are refused.
       s.IonDescription = "Ion \"one\"";
       s.Rows[0].Name = "A\"";
     }},
    {"EightBitText",
     [](FormState& s) {
       // Bytes above 7F must count neither as control characters nor as blanks, or the save would
       // refuse, quote or trim them.
       s.IonDescription = "\xB5-Ion \xE9";
       s.Rows[0].Name = "\xC4";
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormFileRoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Texts the format cannot hold ---------------------------------------------

struct UnstorableCase {
  const char* Name;
  std::function<void(FormState&)> Edit;
  const char* Reason;  // names the field and the cause
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const UnstorableCase& c, std::ostream* out) { *out << c.Name; }
};

class FormFileUnstorable : public ::testing::TestWithParam<UnstorableCase> {
 protected:
  TempDir m_dir;
};

TEST_P(FormFileUnstorable, FailsNamingTheFieldAndKeepsTheOldFile) {
  const std::string path = m_dir.File("form.dat");
  const std::string old = "Old form\r\n 1 , 2 , 3 \r\nA, 4 , 5 , 6 \r\n";
  // The old file has to exist before the save, so that the comparison at the end proves the
  // refusal left the target alone.
  WriteBytes(path, old);
  FormState state;
  GetParam().Edit(state);
  try {
    SaveForm(path, state);
    FAIL() << "saved a text the format cannot hold";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Layout);
    EXPECT_EQ(error.Path(), path);
    ExpectMessageNamesPath(error, path);
    EXPECT_EQ(error.Reason(), GetParam().Reason);
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::set<std::string>{"form.dat"});
}

// A double quote can be stored only in a text that goes out unquoted. One at the start would look
// like the opening of a quoted field, and a comma or an outer blank forces quoting, where an inner
// quote would be ambiguous. Control characters are refused in any position; for these the message
// leaves the text itself out. The s suffix keeps the final zero byte, which a plain literal would
// lose on conversion to std::string.
const UnstorableCase UnstorableCases[] = {
    {"DescriptionStartingWithQuote", [](FormState& s) { s.IonDescription = "\"Ion\" 1"; },
     "The Ion Name (\"Ion\" 1) starts with a double quote, which a form file cannot store"},
    {"DescriptionWithCommaAndQuote", [](FormState& s) { s.IonDescription = "Ion, \"one\""; },
     "The Ion Name (Ion, \"one\") holds a double quote together with a comma or with blanks at "
     "an end, which a form file cannot store"},
    {"NameWithLeadingBlankAndQuote", [](FormState& s) { s.Rows[0].Name = " \"A"; },
     "The Group name in row 1 ( \"A) holds a double quote together with a comma or with blanks "
     "at an end, which a form file cannot store"},
    {"LaterRowNameWithTrailingBlankAndQuote",
     [](FormState& s) {
       // Index 1 is reported as "row 2", since messages count rows from 1. The mass of 57 makes
       // this row one of those to be saved.
       s.Rows[1] = GroupRow{"B\" ", "57", "1", "0"};
     },
     "The Group name in row 2 (B\" ) holds a double quote together with a comma or with blanks "
     "at an end, which a form file cannot store"},
    {"NameWithLineBreak", [](FormState& s) { s.Rows[0].Name = "A\r\nB"; },
     "The Group name in row 1 holds a line break or another control character, which a form "
     "file cannot store"},
    {"DescriptionWithControlByte", [](FormState& s) { s.IonDescription = "Ion\0"s; },
     "The Ion Name holds a line break or another control character, which a form file cannot "
     "store"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormFileUnstorable, ::testing::ValuesIn(UnstorableCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Reading ------------------------------------------------------------------

struct ReadCase {
  const char* Name;
  std::string Bytes;
  std::function<void(FormState&)> Expect;  // applied to FilledForm()
  // True if the input goes on after the eighth row. Cases that leave it out expect false.
  bool RowsIgnored = false;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.Name; }
};

class FormFileRead : public ::testing::TestWithParam<ReadCase> {};

TEST_P(FormFileRead, AssignsTheExpectedTexts) {
  std::istringstream in(GetParam().Bytes);
  FormState state = FilledForm();
  // The expected form starts from the same filled form, so a case lists just the fields its input
  // sets. Comparing whole forms then also proves that the rows beyond the input were not touched.
  FormState expected = FilledForm();
  GetParam().Expect(expected);
  EXPECT_EQ(ReadForm(in, "form.dat", state, NoReaction).RowsIgnored, GetParam().RowsIgnored);
  EXPECT_EQ(state, expected);
}

// Rows 0..n-1 as "R<r>" with mass r+1, maximum 1, minimum 0.
std::string RowLines(int count) {
  std::string bytes;
  for (int r = 0; r < count; ++r) {
    // RowLines(2) gives "R0, 1 , 1 , 0 " and "R1, 2 , 1 , 0 ", each with CR LF, in the layout that
    // SaveForm writes.
    bytes += "R" + std::to_string(r) + ", " + std::to_string(r + 1) + " , 1 , 0 \r\n";
  }
  return bytes;
}

// The form that RowLines(count) must produce: each number keeps the leading blank of the sign
// position but loses the trailing one, so the mass of row 0 is " 1".
void ExpectRows(FormState& s, int count) {
  for (int r = 0; r < count; ++r) {
    s.Rows[r] = GroupRow{"R" + std::to_string(r), " " + std::to_string(r + 1), " 1", " 0"};
  }
}

const ReadCase ReadCases[] = {
    {"FourLineExample", "Ion 1\r\n 2 , 750.5 , 400 \r\nA, 100 , 2 , 0 \r\nB, 57.7 , 3 , 1 \r\n",
     [](FormState& s) {
       s.IonDescription = "Ion 1";
       s.Charge = " 2";
       s.HighMass = " 750.5";
       s.LowMass = " 400";
       s.Rows[0] = GroupRow{"A", " 100", " 2", " 0"};
       s.Rows[1] = GroupRow{"B", " 57.7", " 3", " 1"};
     }},
    {"EndsAfterLineTwo", "Ion 2\r\n-1 , 0.5 , 1E+20 \r\n",
     [](FormState& s) {
       // A file without any row is valid, and all eight rows keep their old values. A negative
       // number has no leading blank, as "-1" shows.
       s.IonDescription = "Ion 2";
       s.Charge = "-1";
       s.HighMass = " 0.5";
       s.LowMass = " 1E+20";
     }},
    {"EmptyFieldsAreZero", "\r\n,,\r\n,,,\r\n",
     [](FormState& s) {
       // An unquoted empty number field reads as " 0". A quoted empty one stays an empty text, as
       // the maximum in TextsWithoutDigitAssignedAsTheyStand shows.
       s.IonDescription = "";
       s.Charge = " 0";
       s.HighMass = " 0";
       s.LowMass = " 0";
       s.Rows[0] = GroupRow{"", " 0", " 0", " 0"};
     }},
    {"QuotedNumbersAreNumbers", "I\r\n\"2\",\" 750.50 \",\"-4\"\r\n\"A\",\"100\",\"2.9\",\"0\"\r\n",
     [](FormState& s) {
       // Quotes around a number change nothing: " 750.50 " is still parsed and comes back as "
       // 750.5". The maximum of 2.9 keeps its fraction here, since rounding down happens on
       // saving.
       s.IonDescription = "I";
       s.Charge = " 2";
       s.HighMass = " 750.5";
       s.LowMass = "-4";
       s.Rows[0] = GroupRow{"A", " 100", " 2.9", " 0"};
     }},
    {"TextsWithoutDigitAssignedAsTheyStand", "I\r\nabc, \"n/a\" ,-\r\nA,Hex mass,\"\",x\r\n",
     [](FormState& s) {
       // With no digit in the field there is no number to format, so the text is taken over
       // without its quotes and outer blanks and gets no sign blank.
       s.IonDescription = "I";
       s.Charge = "abc";
       s.HighMass = "n/a";
       s.LowMass = "-";
       s.Rows[0] = GroupRow{"A", "Hex mass", "", "x"};
     }},
    {"MixedFieldsGiveTheirLeadingNumber", "I\r\n2+,500 Da,1e2x\r\nA,12abc,3 max,1x\r\n",
     [](FormState& s) {
       // Whatever follows the leading number is dropped. An exponent belongs to the number, so
       // "1e2x" gives 100, not 1.
       s.IonDescription = "I";
       s.Charge = " 2";
       s.HighMass = " 500";
       s.LowMass = " 100";
       s.Rows[0] = GroupRow{"A", " 12", " 3", " 1"};
     }},
    {"QuotedTextsKeepBlanksAndCommas",
     "\"  Ion, 1 \"\r\n 1 , 500 , 100 \r\n\" A,B \", 1 , 1 , 0 \r\n",
     [](FormState& s) {
       s.IonDescription = "  Ion, 1 ";
       s.Charge = " 1";
       s.HighMass = " 500";
       s.LowMass = " 100";
       s.Rows[0] = GroupRow{" A,B ", " 1", " 1", " 0"};
     }},
    {"UnquotedTextsLoseOuterBlanks", "   Ion 1  \r\n 1 , 500 , 100 \r\n  A  , 1 , 1 , 0 \r\n",
     [](FormState& s) {
       s.IonDescription = "Ion 1";
       s.Charge = " 1";
       s.HighMass = " 500";
       s.LowMass = " 100";
       s.Rows[0] = GroupRow{"A", " 1", " 1", " 0"};
     }},
    {"LfLineEndsAndNoFinalLineEnd", "Ion\n1,2,3\nA,4,5,6",
     [](FormState& s) {
       // A bare LF ends a line as CR LF does, and the end of the input may close the last row as
       // long as all its fields are there.
       s.IonDescription = "Ion";
       s.Charge = " 1";
       s.HighMass = " 2";
       s.LowMass = " 3";
       s.Rows[0] = GroupRow{"A", " 4", " 5", " 6"};
     }},
    {"EightRows", "I\r\n1,2,3\r\n" + RowLines(8),
     [](FormState& s) {
       // Exactly eight rows fill the form with nothing left over, so RowsIgnored stays false; the
       // next case adds one more row and turns it true.
       s.IonDescription = "I";
       s.Charge = " 1";
       s.HighMass = " 2";
       s.LowMass = " 3";
       ExpectRows(s, 8);
     }},
    {"NineRowsReadEight", "I\r\n1,2,3\r\n" + RowLines(9),
     [](FormState& s) {
       s.IonDescription = "I";
       s.Charge = " 1";
       s.HighMass = " 2";
       s.LowMass = " 3";
       ExpectRows(s, 8);
     },
     true},
    {"LinesAfterEightRowsLeftUnread", "I\r\n1,2,3\r\n" + RowLines(8) + "R8, 9\r\n\0\0"s,
     [](FormState& s) {
       // Reading stops after the eighth row. The short row and the zero bytes behind it would be
       // an EndOfFile or a NotText error earlier in a file, but here they only set RowsIgnored.
       s.IonDescription = "I";
       s.Charge = " 1";
       s.HighMass = " 2";
       s.LowMass = " 3";
       ExpectRows(s, 8);
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormFileRead, ::testing::ValuesIn(ReadCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormFile, NameChangedFollowsEachNameAndTheFileMassFollowsIt) {
  // The window's reaction: apply the group-mass table to all eight rows.
  const GroupMassTable table{{{"a", "111"}, {"B", "222"}, {"Late", "333"}}};
  std::istringstream in(
      "Ion 1\r\n 1 , 500 , 100 \r\n"
      "A, 100 , 2 , 0 \r\n"
      "b, 57.7 , 3 , 1 \r\n"
      "A, 5 , 1 , 0 \r\n");
  FormState state = FilledForm();
  state.Rows[0].Name = "A";  // the name read equals the name held
  state.Rows[5].Name = "late";
  std::vector<int> calls;
  std::vector<std::string> nameAtCall;
  std::vector<std::string> massAtCall;
  // The callback changes the very form that ReadForm is filling. Row 0 shows the effect: its mass
  // goes from "10" to "111" in the first call, to " 100" from the file, and back to "111" in the
  // second call. The mass is recorded before the table is applied, so massAtCall shows what
  // ReadForm had left there.
  const auto reaction = [&](int row) {
    calls.push_back(row);
    nameAtCall.push_back(state.Rows[row].Name);
    massAtCall.push_back(state.Rows[row].Mass);
    ApplyGroupMasses(table, state);
  };
  EXPECT_FALSE(ReadForm(in, "form.dat", state, reaction).RowsIgnored);

  // The entry for row 0 shows that the callback runs even if the name read is the one already
  // held.
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2}));
  // Each call comes after the name and before the row's numbers.
  EXPECT_EQ(nameAtCall, (std::vector<std::string>{"A", "b", "A"}));
  EXPECT_EQ(massAtCall, (std::vector<std::string>{"10", "11", "12"}));
  // Rows 0 and 1 get the table's mass from a later name change; row 2, the
  // last row read, keeps the mass from the file.
  EXPECT_EQ(state.Rows[0].Mass, "111");
  EXPECT_EQ(state.Rows[1].Mass, "222");
  EXPECT_EQ(state.Rows[2].Mass, " 5");
  EXPECT_EQ(state.Rows[2].MaxCount, " 1");
  // A row the file does not reach gets the table's mass too; others keep theirs.
  EXPECT_EQ(state.Rows[5].Mass, "333");
  // "Old3" is not in the table, so its mass stays.
  EXPECT_EQ(state.Rows[3].Mass, "13");
}

TEST_F(FormFile, NameChangedStopsAtRowSevenWhenRowsAreIgnored) {
  std::istringstream in("I\r\n1,2,3\r\n" + RowLines(10));
  FormState state = FilledForm();
  std::vector<int> calls;
  EXPECT_TRUE(ReadForm(in, "form.dat", state, [&](int row) { calls.push_back(row); }).RowsIgnored);
  // The callback gets an index counted from 0 and at most 7, so it can be used directly on Rows;
  // the two surplus lines cause no call.
  EXPECT_EQ(calls, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// --- Failed reads ---------------------------------------------------------------

struct ReadFailureCase {
  const char* Name;
  std::function<std::string(const TempDir&)> Prepare;  // returns the path to read
  FileError::Kind Kind;
  const char* Reason;  // the exact reason, or a part of it for system texts
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const ReadFailureCase& c, std::ostream* out) { *out << c.Name; }
};

class FormFileReadFailure : public ::testing::TestWithParam<ReadFailureCase> {
 protected:
  TempDir m_dir;
};

// The returned function keeps its own copy of the bytes, because it runs later, once the test's
// folder exists.
std::function<std::string(const TempDir&)> FileHolding(std::string bytes) {
  return [bytes](const TempDir& dir) {
    const std::string path = dir.File("form.dat");
    WriteBytes(path, bytes);
    return path;
  };
}

TEST_P(FormFileReadFailure, LeavesTheFormAsItWas) {
  const ReadFailureCase& c = GetParam();
  const std::string path = c.Prepare(m_dir);
  // "R0" is the first row's name in several of the broken files and "Old7" is a row that no file
  // reaches. If the callback's effects outlasted a failed read, a mass of 999 or 777 would give it
  // away.
  const GroupMassTable table{{{"R0", "999"}, {"Old7", "777"}}};
  FormState state = FilledForm();
  const FormState before = state;
  try {
    (void)ReadForm(path, state, [&](int) { ApplyGroupMasses(table, state); });
    FAIL() << "read " << path;
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), c.Kind);
    EXPECT_EQ(error.Path(), path);
    ExpectMessageNamesPath(error, path);
    // A search rather than an exact match, because an operating system message may be just one
    // part of the reason.
    EXPECT_NE(error.Reason().find(c.Reason), std::string::npos) << error.what();
  }
  EXPECT_EQ(state, before);
}

// Several inputs hold valid lines before the fault, so a read that assigned fields as it went and
// then stopped would be caught. In EndsInsideThirdRow the last line is ended properly but has one
// field of four, which still counts as ending inside row 3. The s suffix again keeps the zero
// bytes of the binary inputs.
const ReadFailureCase ReadFailureCases[] = {
    {"MissingFile", [](const TempDir& d) { return d.File("absent.dat"); }, FileError::Kind::Open,
     "No such file or directory"},
    {"Folder",
     [](const TempDir& d) {
       std::filesystem::create_directory(d.Path() / "forms.dat");
       return d.File("forms.dat");
     },
     FileError::Kind::Open, "it is a folder, not a file"},
    {"EmptyPath", [](const TempDir&) { return std::string(); }, FileError::Kind::Open,
     "a file name is needed"},
    {"EmptyFile", FileHolding(""), FileError::Kind::EndOfFile, "the form file is empty"},
    {"OnlyDescription", FileHolding("Ion 1\r\n"), FileError::Kind::EndOfFile,
     "the form file ends inside the line of the charge and range"},
    {"EndsInsideLineTwo", FileHolding("Ion 1\r\n 2 , 750.5"), FileError::Kind::EndOfFile,
     "the form file ends inside the line of the charge and range"},
    {"EndsInsideFirstRow", FileHolding("Ion 1\r\n 2 , 750.5 , 400 \r\nR0, 100 , 2"),
     FileError::Kind::EndOfFile, "the form file ends inside row 1"},
    {"EndsInsideThirdRow",
     FileHolding("Ion 1\r\n 2 , 750.5 , 400 \r\nR0, 100 , 2 , 0 \r\nB, 1 , 1 , 0 \r\nC\r\n"),
     FileError::Kind::EndOfFile, "the form file ends inside row 3"},
    {"BinaryFile", FileHolding("\x89PNG\r\n\x1a\n\0\0\0\rIHDR"s), FileError::Kind::NotText,
     "it is not a text file"},
    {"BinaryInsideARow", FileHolding("Ion 1\r\n 1 , 2 , 3 \r\nR0, 1 , 1 , 0 \r\nB,\0"s),
     FileError::Kind::NotText, "it is not a text file"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormFileReadFailure, ::testing::ValuesIn(ReadFailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// --- Failed saves -----------------------------------------------------------------

struct SaveFailureCase {
  const char* Name;
  std::string RelativePath;  // inside the test folder
  const char* Reason;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const SaveFailureCase& c, std::ostream* out) { *out << c.Name; }
};

class FormFileSaveFailure : public ::testing::TestWithParam<SaveFailureCase> {
 protected:
  // "plain" is a file that one case uses as if it were a folder. The entry inside folder.dat shows
  // whether a failed save emptied or replaced that folder.
  void SetUp() override {
    WriteBytes(m_dir.File("plain"), "not a folder");
    std::filesystem::create_directory(m_dir.Path() / "folder.dat");
    WriteBytes(m_dir.File("folder.dat/inside"), "kept");
  }
  TempDir m_dir;
};

TEST_P(FormFileSaveFailure, FailsNamingThePathAndLeavesNothingBehind) {
  const std::string path = m_dir.File(GetParam().RelativePath);
  try {
    // The default form can be stored, so a failure here comes from the path alone.
    SaveForm(path, FormState());
    FAIL() << "saved to " << path;
  } catch (const FileError& error) {
    EXPECT_EQ(error.Path(), path);
    ExpectMessageNamesPath(error, path);
    EXPECT_NE(error.Reason().find(GetParam().Reason), std::string::npos) << error.what();
  }
  // This also shows that the folder "missing" was not created for the save.
  EXPECT_EQ(FolderEntries(m_dir.Path()), (std::set<std::string>{"folder.dat", "plain"}));
  EXPECT_EQ(FolderEntries(m_dir.Path() / "folder.dat"), std::set<std::string>{"inside"});
  EXPECT_EQ(ReadBytes(m_dir.File("plain")), "not a folder");
}

const SaveFailureCase SaveFailureCases[] = {
    {"ParentIsAFile", "plain/form.dat", "Not a directory"},
    {"MissingFolder", "missing/form.dat", "No such file or directory"},
    {"PathIsAFolder", "folder.dat", "it is a folder, not a file"},
};

INSTANTIATE_TEST_SUITE_P(Cases, FormFileSaveFailure, ::testing::ValuesIn(SaveFailureCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FormFile, SaveWithEmptyPathFails) {
  // The cases above join each path to the test folder, so the empty path needs a test of its own.
  try {
    SaveForm("", FormState());
    // No check follows the catch block, so without this line a save that did not fail would pass
    // unnoticed.
    FAIL() << "saved to an empty path";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Open);
    EXPECT_EQ(std::string(error.what()), "(no file name): a file name is needed");
  }
}

// Whether the permissions of `folder` stop this process from creating a file
// in it (they do not for root).
bool PermissionsBind(const std::filesystem::path& folder) {
  // Tries a real file, because the permission bits alone do not tell what root may do. The probe
  // is closed and removed again, so the folder's listing stays as it was.
  const auto probe = folder / "probe";
  std::ofstream out(probe);
  if (!out.is_open()) return true;
  out.close();
  std::filesystem::remove(probe);
  return false;
}

TEST_F(FormFile, SaveIntoReadOnlyFolderKeepsTheOldFile) {
  const std::filesystem::path folder = m_dir.Path() / "locked";
  std::filesystem::create_directory(folder);
  const std::string path = (folder / "form.dat").string();
  const std::string old = "Old\r\n 1 , 2 , 3 \r\nA, 4 , 5 , 6 \r\n";
  WriteBytes(path, old);
  // Read and search rights remain, so the checks at the end can still open the old form and list
  // the folder. The old form has to be written before this step.
  std::filesystem::permissions(
      folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (!PermissionsBind(folder)) {
    KESTRIN_SKIP_UNLESS_CI(
        "folder permissions do not stop this user (root) from writing; "
        "FormFileSaveFailure covers a folder that cannot be written to");
  }
  try {
    SaveForm(path, FormState());
    FAIL() << "saved into a read-only folder";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Open);
    // The old file itself is still writable. The error is about creating, which shows that a save
    // needs a new entry in the folder and does not simply write into the existing file.
    EXPECT_EQ(std::string(error.what()), path + ": cannot create it: Permission denied");
  }
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(FolderEntries(folder), std::set<std::string>{"form.dat"});
}

// A write-protected form stays as it is, as it would if it were opened for
// writing in place; the folder itself is writable, so a rename alone would
// replace the file.
TEST_F(FormFile, SaveOverReadOnlyFileKeepsIt) {
  const std::string old = "Old\r\n 1 , 2 , 3 \r\nA, 4 , 5 , 6 \r\n";
  WriteBytes(FormPath(), old);
  std::filesystem::permissions(FormPath(), std::filesystem::perms::owner_read);
  // Append mode opens the file without emptying it, so the probe leaves the old form intact even
  // where the open succeeds.
  if (std::ofstream(FormPath(), std::ios::app).is_open()) {
    KESTRIN_SKIP_UNLESS_CI("file permissions do not stop this user (root) from writing");
  }
  try {
    SaveForm(FormPath(), FormState());
    FAIL() << "replaced a read-only file";
  } catch (const FileError& error) {
    EXPECT_EQ(error.ErrorKind(), FileError::Kind::Open);
    EXPECT_EQ(std::string(error.what()), FormPath() + ": cannot write it: Permission denied");
  }
  EXPECT_EQ(ReadBytes(FormPath()), old);
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::set<std::string>{"form.dat"});
}

// The longest name a folder entry can have (255 bytes on the usual file
// systems) must save too: the temporary file must not need a longer one.
TEST_F(FormFile, SavesUnderTheLongestFileName) {
  // 251 letters and the four characters of ".dat" make 255.
  const std::string name = std::string(251, 'f') + ".dat";
  const std::string path = m_dir.File(name);
  SaveForm(path, FormState());
  EXPECT_EQ(ReadBytes(path), "Ion 1\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n");
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::set<std::string>{name});
}

TEST_F(FormFile, SavesAndReadsABareNameInTheCurrentDirectory) {
  // A named object, so that it lasts through both the save and the read that use the bare name.
  const testing::CurrentDirectory inDir(m_dir.Path());
  SaveForm("form.dat", FormState());
  EXPECT_EQ(ReadBytes(FormPath()), "Ion 1\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n");
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::set<std::string>{"form.dat"});
  FormState state = FilledForm();
  (void)ReadForm("form.dat", state, NoReaction);
  EXPECT_EQ(state.IonDescription, "Ion 1");
}

TEST_F(FormFile, SaveReplacesAnExistingFile) {
  // The old content is much longer than the new form, so any part of it left behind would show
  // after the last row.
  WriteBytes(FormPath(), std::string(1000, 'x'));
  SaveForm(FormPath(), FormState());
  EXPECT_EQ(ReadBytes(FormPath()), "Ion 1\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n");
  EXPECT_EQ(FolderEntries(m_dir.Path()), std::set<std::string>{"form.dat"});
}

}  // namespace
}  // namespace kestrin

namespace kestrin {
namespace {

// A device or a pipe as the target: the form goes through it, and it stays
// what it was. Renaming a finished file over it would have put a plain file
// in its place (for root, even in place of /dev/null).
TEST(FormFileIntoAPipe, WritesThroughThePipeAndLeavesItAPipe) {
  TempDir dir;
  const std::string pipe = dir.File("pipe");
  // Asserted, because the rest of the test makes sense only with a real pipe in place.
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  std::string received;
  // Opening a pipe for reading waits until the other end is opened for writing, and the reverse,
  // so reading and saving in one thread would block forever.
  std::thread reader([&] {
    std::ifstream in(pipe, std::ios::binary);
    // Reads up to the end of the data, which comes when SaveForm has closed its end.
    received.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  });
  SaveForm(pipe, FormState());
  // The join must come before the comparison: it ensures that the thread has finished writing to
  // received.
  reader.join();
  EXPECT_EQ(received, "Ion 1\r\n 1 , 500 , 100 \r\nA, 100 , 2 , 0 \r\n");
  EXPECT_TRUE(std::filesystem::is_fifo(pipe));
  // The pipe is the only entry, so no temporary file was left beside it. The empty braces stand
  // for the end iterator.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.Path()), {}), 1);
}

}  // namespace
}  // namespace kestrin
