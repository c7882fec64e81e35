// The window program's command line: kestrin --spectrum FILE [options] [FORM.dat].
#include "ui/WindowArguments.h"

#include <gtest/gtest.h>

#include <QDir>

namespace kestrin {
namespace {

// The absolute form of a relative name, taken from the process's current directory, which is what
// the parser has to give for file names.
QString Here(const char* name) {
  return QDir::current().absoluteFilePath(QString::fromLatin1(name));
}

TEST(WindowArguments, EverySettingIsTakenAsKestrinReportTakesIt) {
  WindowArguments parsed;
  // An empty result means success, otherwise it holds the message. The list leaves out the
  // program's name, and "form.dat", which follows a complete option and value, is the form.
  const auto problem = ParseWindowArguments(
      {"--spectrum", "run.mzML",   "--ppm",           "10",         "--da",
       "0.01",       "--ions",     "[M-H]-,[M-2H]2-", "--isotopes", "--isotope-errors",
       "2",          "--formulas", "f.txt",           "--table",    "/t/g.txt",
       "--ms-level", "2",          "--top",           "20",         "--rule",
       "Hex >= 3",   "--rule",     "NeuAc <= 2",      "--threads",  "4",
       "form.dat"},
      parsed);
  // The message is streamed only when the check fails, and then the optional holds a value, so
  // reading it is sound.
  ASSERT_EQ(problem, std::nullopt) << problem->toStdString();
  EXPECT_EQ(parsed.SpectrumPath, Here("run.mzML"));
  EXPECT_EQ(parsed.FormPath, Here("form.dat"));
  const AnnotationJob& job = parsed.Job;
  EXPECT_EQ(job.Ppm, 10.0);
  EXPECT_EQ(job.Da, 0.01);
  EXPECT_EQ(job.IonsText, "[M-H]-,[M-2H]2-");
  ASSERT_EQ(job.Ions.size(), 2u);
  // The second ion, "[M-2H]2-", carries its sign into the number: two negative charges are -2.
  EXPECT_EQ(job.Ions[1].Charge, -2);
  EXPECT_EQ(job.Isotopes, IsotopeScoring::On);
  EXPECT_EQ(job.IsotopeErrors, 2);
  // The relative "f.txt" is made absolute, while "/t/g.txt" already is and stays as given.
  EXPECT_EQ(job.FormulaTablePath, Here("f.txt").toStdString());
  EXPECT_EQ(job.GroupMassTablePath, "/t/g.txt");
  EXPECT_EQ(job.Selection.MsLevel, 2);
  EXPECT_EQ(job.Selection.Top, 20);
  EXPECT_EQ(job.RuleTexts, (std::vector<std::string>{"Hex >= 3", "NeuAc <= 2"}));
  EXPECT_EQ(job.Threads, 4u);
  // The settings do not come in the order typed: "--formulas" precedes "--table" on the line but
  // follows it here. "--rule" is given twice and listed once, though both of its texts are kept in
  // the job. The spectrum and the form are not among them.
  std::vector<std::string_view> given;
  for (const RunSetting* setting : parsed.Given) given.push_back(setting->Option);
  EXPECT_EQ(given, (std::vector<std::string_view>{"ppm", "da", "ions", "isotopes", "isotope-errors",
                                                  "ms-level", "top", "table", "formulas", "rule",
                                                  "threads"}));
  EXPECT_FALSE(parsed.Help);
}

TEST(WindowArguments, TheHelpListsEverySettingTheWindowTakes) {
  const QString help = WindowHelpText(QStringLiteral("kestrin"));
  for (const RunSetting& setting : RunSettings()) {
    const QString option = QStringLiteral("--") + QString::fromLatin1(setting.Option);
    // Checked both ways: a setting without the window flag must be absent from the help. The space
    // after the option keeps it from being found as the start of a longer one.
    EXPECT_EQ(help.contains(option + QLatin1Char(' ')), (setting.Places & InWindowLine) != 0)
        << option.toStdString();
  }
}

TEST(WindowArguments, QtsOwnOptionsAndNoneAtAllAreNoError) {
  WindowArguments parsed;
  EXPECT_EQ(ParseWindowArguments({}, parsed), std::nullopt);
  EXPECT_EQ(parsed.FormPath, std::nullopt);
  EXPECT_EQ(parsed.SpectrumPath, std::nullopt);
  // "offscreen" and "fusion" are values of the options before them and must not be taken for
  // forms. "-reverse" has no value, so "f.dat" after it is the form.
  EXPECT_EQ(ParseWindowArguments(
                {"-platform", "offscreen", "-style", "fusion", "-reverse", "f.dat"}, parsed),
            std::nullopt);
  EXPECT_EQ(parsed.FormPath, Here("f.dat"));
}

// One refused command line and the whole message expected for it, compared exactly.
struct BadCase {
  QStringList Arguments;
  const char* Message;
};

class WindowArgumentError : public ::testing::TestWithParam<BadCase> {};

TEST_P(WindowArgumentError, IsRefusedWithItsMessage) {
  WindowArguments parsed;
  const auto problem = ParseWindowArguments(GetParam().Arguments, parsed);
  // Stops the case here, since the next line reads the optional's value.
  ASSERT_NE(problem, std::nullopt);
  EXPECT_EQ(problem->toStdString(), GetParam().Message);
}

// Some cases sit on an edge. "-1" after "--da" is read as its value, not as an option, and is then
// out of range. "--isotopes" takes no value, so "form.dat" is the form and the spectrum is still
// lacking. 4 is one past the highest isotope error count. Characters are counted from 1, so in
// "[M+Xx]+" the unknown element starts at 4.
INSTANTIATE_TEST_SUITE_P(
    Arguments, WindowArgumentError,
    ::testing::Values(
        BadCase{{"--nonsense"}, "Unknown option 'nonsense'."},
        BadCase{{"--spectrum"}, "Missing value after '--spectrum'."},
        BadCase{{"--spectrum", "a.mzML", "--ppm", "ten"}, "--ppm must be a number, not \"ten\""},
        BadCase{{"--spectrum", "a.mzML", "--da", "-1"}, "--da must be 0 or more"},
        BadCase{{"--spectrum", "a.mzML", "--top", "2.5"},
                "--top must be a whole number, not \"2.5\""},
        BadCase{{"--top", "5"}, "--top needs --spectrum"},
        BadCase{{"--ppm", "10"}, "--ppm needs --spectrum"},
        BadCase{{"--isotopes", "form.dat"}, "--isotopes needs --spectrum"},
        BadCase{{"--spectrum", "a.mzML", "--isotope-errors", "1"},
                "--isotope-errors needs --isotopes"},
        BadCase{{"--spectrum", "a.mzML", "--isotopes", "--isotope-errors", "4"},
                "--isotope-errors must be 0 to 3"},
        BadCase{{"--spectrum", "a.mzML", "--ions", "[M+Xx]+"},
                "--ions: the ion type \"[M+Xx]+\" cannot be read at character 4: unknown element "
                "\"Xx\""},
        BadCase{{"a.dat", "b.dat"}, "only one FORM.dat can be read"}));

}  // namespace
}  // namespace kestrin
