// The window program's command line: kestrin --spectrum FILE [options] [FORM.dat].
#include "ui/WindowArguments.h"

#include <gtest/gtest.h>

#include <QDir>

namespace kestrin {
namespace {

QString Here(const char* name) {
  return QDir::current().absoluteFilePath(QString::fromLatin1(name));
}

TEST(WindowArguments, EverySettingIsTakenAsKestrinReportTakesIt) {
  WindowArguments parsed;
  const auto problem =
      ParseWindowArguments({"--spectrum", "run.mzML", "--ppm", "10", "--da", "0.01", "--ions",
                            "[M-H]-,[M-2H]2-", "--isotopes", "--isotope-errors", "2", "--formulas",
                            "f.txt", "--table", "/t/g.txt", "form.dat"},
                           parsed);
  ASSERT_EQ(problem, std::nullopt) << problem->toStdString();
  EXPECT_EQ(parsed.SpectrumPath, Here("run.mzML"));
  EXPECT_EQ(parsed.FormPath, Here("form.dat"));
  EXPECT_EQ(parsed.Ppm, 10.0);
  EXPECT_EQ(parsed.Da, 0.01);
  EXPECT_EQ(parsed.IonsText, QStringLiteral("[M-H]-,[M-2H]2-"));
  ASSERT_EQ(parsed.Ions.size(), 2u);
  EXPECT_EQ(parsed.Ions[1].Charge, -2);
  EXPECT_TRUE(parsed.Isotopes);
  EXPECT_EQ(parsed.IsotopeErrors, 2);
  EXPECT_EQ(parsed.FormulasPath, Here("f.txt"));
  EXPECT_EQ(parsed.TablePath, QStringLiteral("/t/g.txt"));
  EXPECT_FALSE(parsed.Help);
}

TEST(WindowArguments, QtsOwnOptionsAndNoneAtAllAreNoError) {
  WindowArguments parsed;
  EXPECT_EQ(ParseWindowArguments({}, parsed), std::nullopt);
  EXPECT_EQ(parsed.FormPath, std::nullopt);
  EXPECT_EQ(parsed.SpectrumPath, std::nullopt);
  EXPECT_EQ(ParseWindowArguments(
                {"-platform", "offscreen", "-style", "fusion", "-reverse", "f.dat"}, parsed),
            std::nullopt);
  EXPECT_EQ(parsed.FormPath, Here("f.dat"));
}

struct BadCase {
  QStringList Arguments;
  const char* Message;
};

class WindowArgumentError : public ::testing::TestWithParam<BadCase> {};

TEST_P(WindowArgumentError, IsRefusedWithItsMessage) {
  WindowArguments parsed;
  const auto problem = ParseWindowArguments(GetParam().Arguments, parsed);
  ASSERT_NE(problem, std::nullopt);
  EXPECT_EQ(problem->toStdString(), GetParam().Message);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowArgumentError,
    ::testing::Values(
        BadCase{{"--nonsense"}, "Unknown option 'nonsense'."},
        BadCase{{"--spectrum"}, "Missing value after '--spectrum'."},
        BadCase{{"--spectrum", "a.mzML", "--ppm", "ten"}, "--ppm: \"ten\" is not a number"},
        BadCase{{"--spectrum", "a.mzML", "--da", "-1"}, "the tolerance must be 0 or more"},
        BadCase{{"--ppm", "10"}, "--ppm needs --spectrum"},
        BadCase{{"--isotopes", "form.dat"}, "--isotopes needs --spectrum"},
        BadCase{{"--spectrum", "a.mzML", "--isotope-errors", "1"},
                "--isotope-errors needs --isotopes"},
        BadCase{{"--spectrum", "a.mzML", "--isotopes", "--isotope-errors", "4"},
                "--isotope-errors must be 0, 1, 2 or 3"},
        BadCase{{"--spectrum", "a.mzML", "--ions", "[M+Xx]+"},
                "the ion type \"[M+Xx]+\" cannot be read at character 4: unknown element \"Xx\""},
        BadCase{{"a.dat", "b.dat"}, "only one FORM.dat can be read"}));

}  // namespace
}  // namespace kestrin
