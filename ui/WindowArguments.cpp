/*
 * Turns the window's command line into a WindowArguments, and makes the help text from the same
 * options. Options holds the fixed options and one for each run setting the window takes, and
 * AddTo registers them all with a parser. ParseWindowArguments first lets Qt split the arguments,
 * then takes the paths, and last reads and checks each setting given, stopping at the first
 * problem. The paths must come before the settings, since whether a setting is allowed depends on
 * them.
 */
#include "ui/WindowArguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <utility>

#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// The name is bare, as QCommandLineOption wants it; messages put the "--" before it themselves.
QString OptionName(const RunSetting& setting) { return Latin1Text(std::string(setting.Option)); }

// The run's settings that the window's command line takes, each as its option.
std::vector<std::pair<const RunSetting*, QCommandLineOption>> JobOptions() {
  std::vector<std::pair<const RunSetting*, QCommandLineOption>> options;
  for (const RunSetting& setting : RunSettings()) {
    // Places is a set of bits. A setting without this one never reaches the parser, which then
    // reports it as an unknown option.
    if ((setting.Places & InWindowLine) == 0) continue;
    QCommandLineOption option(OptionName(setting), Latin1Text(std::string(setting.Help)));
    // The value name is what makes the parser expect a value; an option without one is a plain
    // switch.
    if (!setting.ValueName.empty()) option.setValueName(Latin1Text(std::string(setting.ValueName)));
    // The setting's address outlives this list, as it ends up in WindowArguments::Given, so the
    // loop must go by reference and not over copies.
    options.emplace_back(&setting, std::move(option));
  }
  return options;
}

// The options are kept as objects because the same ones are registered in AddTo and asked for
// afterwards with isSet and value.
struct Options {
  QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Print this help message and exit")};
  QCommandLineOption Version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Display program version information and exit")};
  QCommandLineOption Spectrum{
      QStringLiteral("spectrum"),
      QStringLiteral("Open the spectrum window on FILE, a spectra file (mzML, mzXML, MGF) or a "
                     "peak list, ready to annotate with the settings below"),
      QStringLiteral("FILE")};
  QCommandLineOption Study{
      QStringLiteral("study"),
      QStringLiteral("Open the study window on SHEET, a sample sheet, and run its study with the "
                     "settings below"),
      QStringLiteral("SHEET")};
  std::vector<std::pair<const RunSetting*, QCommandLineOption>> Job = JobOptions();

  // Qt's own options, which QApplication takes out of the arguments: read
  // here too, before any application exists, so that they are no errors.
  static std::vector<QCommandLineOption> QtOptions() {
    std::vector<QCommandLineOption> qt;
    // These take a value. Without the value name, "offscreen" in "-platform offscreen" would be
    // left over as a positional argument and be taken for the form file.
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry"}) {
      qt.emplace_back(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    }
    // These are switches; a value name here would make them swallow the argument that follows.
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
      qt.emplace_back(QString::fromLatin1(name));
    }
    for (QCommandLineOption& option : qt) option.setFlags(QCommandLineOption::HiddenFromHelp);
    return qt;
  }

  void AddTo(QCommandLineParser& parser) const {
    // "-platform offscreen" is one option, as Qt reads it.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const QCommandLineOption& option : QtOptions()) parser.addOption(option);
    parser.setApplicationDescription(
        QStringLiteral("Opens Kestrin's window, which finds every combination of up to eight\n"
                       "chemical groups whose mass over the ion's charge lies in an m/z range\n"
                       "and writes them to a report file; with --spectrum, also its spectrum\n"
                       "window, which annotates every peak of a spectrum or peak list; with\n"
                       "--study, its study window, which makes a sample sheet's runs one table\n"
                       "of glycans by sample."));
    parser.addOptions({Help, Version, Spectrum, Study});
    for (const auto& [setting, option] : Job) parser.addOption(option);
    parser.addPositionalArgument(QStringLiteral("FORM.dat"),
                                 QStringLiteral("A form file to read, as Read Form reads it"),
                                 QStringLiteral("[FORM.dat]"));
  }
};

// A path that is absolute already comes back unchanged; "a.dat" given in /data becomes
// "/data/a.dat". The file need not exist.
QString Absolute(const QString& path) { return QDir::current().absoluteFilePath(path); }

}  // namespace

QString WindowHelpText(const QString& programName) {
  QCommandLineParser parser;
  const Options options;
  options.AddTo(parser);
  QString text = parser.helpText();
  // helpText() names the program as QCoreApplication knows it; the usage
  // line names it as it was started.
  const QString usage = QStringLiteral("Usage: ");
  // The search starts behind "Usage: ", so it finds the space that ends the program's name. A text
  // that begins otherwise is returned as it is.
  const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
  if (text.startsWith(usage) && end > 0)
    text.replace(usage.size(), end - usage.size(), programName);
  return text;
}

std::optional<QString> ParseWindowArguments(const QStringList& arguments, WindowArguments& parsed) {
  QCommandLineParser parser;
  const Options options;
  options.AddTo(parser);
  // parse() skips the first string as the program's name, so one is put in front. Unlike
  // process(), it returns on an error and does not end the program.
  if (!parser.parse(QStringList{QStringLiteral("kestrin")} + arguments)) {
    return parser.errorText();
  }
  // Cleared only after a good parse: the error above leaves the caller's value alone, while a
  // later one can leave it partly filled.
  parsed = WindowArguments{};
  parsed.Help = parser.isSet(options.Help);
  parsed.Version = parser.isSet(options.Version);
  // Help and version end the reading here, so a second form or a bad setting value beside them is
  // not reported.
  if (parsed.Help || parsed.Version) return std::nullopt;

  const QStringList forms = parser.positionalArguments();
  if (forms.size() > 1) return QStringLiteral("only one FORM.dat can be read");
  if (!forms.isEmpty()) parsed.FormPath = Absolute(forms.front());
  if (parser.isSet(options.Spectrum))
    parsed.SpectrumPath = Absolute(parser.value(options.Spectrum));
  if (parser.isSet(options.Study)) parsed.StudyPath = Absolute(parser.value(options.Study));

  // This goes in the order of RunSettings, not the order typed, so with two bad settings the
  // earlier one there is reported.
  for (const auto& [setting, option] : options.Job) {
    if (!parser.isSet(option)) continue;
    const QString name = QStringLiteral("--") + OptionName(*setting);
    // Every setting but the group-mass table's is the spectrum or the
    // study window's.
    if (!parsed.SpectrumPath && !parsed.StudyPath && setting->Option != "table") {
      return name + QStringLiteral(" needs --spectrum");
    }
    // Asked of the parser, not of Given, so the needed option may stand anywhere on the line.
    if (!setting->Needs.empty() && !parser.isSet(Latin1Text(std::string(setting->Needs)))) {
      return name + QStringLiteral(" needs --") + Latin1Text(std::string(setting->Needs));
    }
    // The last of a setting given twice, as kestrin-report takes it; each
    // of a setting of lines.
    QString value = setting->Kind == SettingKind::Lines    ? parser.values(option).join(u'\n')
                    : setting->Kind == SettingKind::Switch ? QStringLiteral("1")
                                                           : parser.values(option).back();
    // For values a and b of one option, a setting of lines gets "a", a line break and "b"; other
    // settings that take a value get "b".
    const std::string bytes =
        setting->Kind == SettingKind::File ? FileNameBytes(Absolute(value)) : Latin1Bytes(value);
    if (const auto cause = setting->Read(parsed.Job, bytes)) {
      return Latin1Text(ProblemText({setting, *cause}, name.toStdString()));
    }
    // CheckSetting looks at the job, not the bytes, so it must follow Read. Settings further on in
    // the order have not been read yet.
    if (const auto problem = CheckSetting(*setting, parsed.Job)) {
      return Latin1Text(ProblemText(*problem, name.toStdString()));
    }
    // Reached only after both checks, and once for an option given twice, so Given has neither
    // rejected settings nor repeats.
    parsed.Given.push_back(setting);
  }
  return std::nullopt;
}

}  // namespace kestrin
