// Numbers in Kestrin's files never go through the process locale: under a
// locale whose decimal separator is a comma they still read and write with
// the point.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <sstream>
#include <string>

#include "core/FormState.h"
#include "core/NumberConversions.h"
#include "files/FieldReader.h"
#include "files/FormFile.h"
#include "files/LineWriter.h"
#include "support/TempDir.h"
#include "support/TestMachine.h"

namespace kestrin {
namespace {

class CommaPunct : public std::numpunct<char> {
 protected:
  char do_decimal_point() const override { return ','; }
  char do_thousands_sep() const override { return '.'; }
  std::string do_grouping() const override { return "\3"; }
};

// Installs a decimal-comma locale for the C++ streams (always) and for the C
// library (when the system has one), and restores both afterwards.
class DecimalCommaLocale : public ::testing::Test {
 protected:
  void SetUp() override {
    m_previousC = std::setlocale(LC_ALL, nullptr);
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "nl_NL.UTF-8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        m_cLocale = name;
        break;
      }
    }
    m_previousCpp = std::locale::global(std::locale(std::locale::classic(), new CommaPunct));
  }
  void TearDown() override {
    std::locale::global(m_previousCpp);
    std::setlocale(LC_ALL, m_previousC.c_str());
  }

  std::string m_previousC;
  std::locale m_previousCpp;
  std::string m_cLocale;  // empty when the system has no decimal-comma C locale
};

TEST_F(DecimalCommaLocale, NumbersUseThePoint) {
  // The locale is in effect: a stream or printf would write a comma here.
  std::ostringstream localeStream;
  localeStream << 1.5;
  ASSERT_EQ(localeStream.str(), "1,5");
  if (!m_cLocale.empty()) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%g", 1.5);
    ASSERT_STREQ(buffer, "1,5") << m_cLocale;
  } else if (testing::RunningInCi()) {
    ADD_FAILURE() << "no decimal-comma C locale (de_DE.UTF-8): the C library's half of this test "
                     "did not run; scripts/install-deps.sh generates it";
  }

  EXPECT_EQ(NumericValue("162.0528"), 162.0528);
  EXPECT_EQ(NumericValue("1,5"), 1);
  EXPECT_EQ(NumericValue("1.234,5"), 1.234);
  EXPECT_EQ(NumberText(162.0528), " 162.0528");
  EXPECT_EQ(NumberText(1234567.25), " 1234567.25");
  EXPECT_EQ(NumberText(1.5e-5), " 1.5E-05");

  std::ostringstream out;
  LineWriter writer(out);
  writer.WriteLine(
      {LineItem::Number(2.5), ",", LineItem::Number(1234567), ",", LineItem::Number(-0.125)});
  EXPECT_EQ(out.str(), " 2.5 , 1234567 ,-0.125 \r\n");

  std::istringstream in(out.str() + "1,5\r\n");
  FieldReader reader(in, "numbers.txt");
  EXPECT_EQ(reader.ReadValue(), FieldValue::Number(2.5));
  EXPECT_EQ(reader.ReadValue(), FieldValue::Number(1234567));
  EXPECT_EQ(reader.ReadValue(), FieldValue::Number(-0.125));
  EXPECT_EQ(reader.ReadValue(), FieldValue::Number(1));
  EXPECT_EQ(reader.ReadValue(), FieldValue::Number(5));
  EXPECT_TRUE(reader.AtEnd());
}

TEST_F(DecimalCommaLocale, FormFileKeepsThePoint) {
  testing::TempDir dir;
  const std::string path = dir.File("form.dat");
  FormState state;
  state.HighMass = "750.5";
  state.Rows[0].Mass = "162.0528";
  SaveForm(path, state);
  EXPECT_EQ(testing::ReadBytes(path), "Ion 1\r\n 1 , 750.5 , 100 \r\nA, 162.0528 , 2 , 0 \r\n");
  FormState read;
  (void)ReadForm(path, read, [](int) {});
  EXPECT_EQ(read.HighMass, " 750.5");
  EXPECT_EQ(read.Rows[0].Mass, " 162.0528");
}

}  // namespace
}  // namespace kestrin
