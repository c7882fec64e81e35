#include "ui/WindowArguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <cmath>

#include "core/ElementMasses.h"  // NotationError

namespace kestrin {
namespace {

struct Options {
  QCommandLineOption Help{{QStringLiteral("h"), QStringLiteral("help")},
                          QStringLiteral("Print this help message and exit")};
  QCommandLineOption Version{{QStringLiteral("v"), QStringLiteral("version")},
                             QStringLiteral("Display program version information and exit")};
  QCommandLineOption Spectrum{
      QStringLiteral("spectrum"),
      QStringLiteral("Open the spectrum window on FILE, a spectra file (mzML, mzXML, MGF) or a "
                     "peak list, ready to annotate"),
      QStringLiteral("FILE")};
  QCommandLineOption Ppm{QStringLiteral("ppm"),
                         QStringLiteral("With --spectrum: the tolerance around each peak, in ppm"),
                         QStringLiteral("N")};
  QCommandLineOption Da{QStringLiteral("da"),
                        QStringLiteral("With --spectrum: the tolerance around each peak, in Da "
                                       "(with --ppm, the wider window applies)"),
                        QStringLiteral("N")};
  QCommandLineOption Ions{
      QStringLiteral("ions"),
      QStringLiteral("With --spectrum: search each peak as each of these ion types, such as "
                     "\"[M+H]+,[M+Na]+\""),
      QStringLiteral("LIST")};
  QCommandLineOption Isotopes{
      QStringLiteral("isotopes"),
      QStringLiteral("With --spectrum: rank each peak's compositions by isotope fit")};
  QCommandLineOption IsotopeErrors{
      QStringLiteral("isotope-errors"),
      QStringLiteral("With --isotopes: also search each peak as the K-th isotope peak (0 to 3)"),
      QStringLiteral("K")};
  QCommandLineOption Formulas{
      QStringLiteral("formulas"),
      QStringLiteral("With --spectrum: the group-formula table (default: groupformula.txt)"),
      QStringLiteral("FILE")};
  QCommandLineOption Table{
      QStringLiteral("table"),
      QStringLiteral("The group-mass table that fills in masses by name (default: groupmass.txt)"),
      QStringLiteral("FILE")};

  // Qt's own options, which QApplication takes out of the arguments: read
  // here too, before any application exists, so that they are no errors.
  static std::vector<QCommandLineOption> QtOptions() {
    std::vector<QCommandLineOption> qt;
    for (const char* name :
         {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
          "qwindowicon", "qwindowtitle", "session", "style", "stylesheet", "display", "geometry"}) {
      qt.emplace_back(QString::fromLatin1(name), QString(), QStringLiteral("value"));
    }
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
                       "window, which annotates every peak of a spectrum or peak list."));
    parser.addOptions(
        {Help, Version, Spectrum, Ppm, Da, Ions, Isotopes, IsotopeErrors, Formulas, Table});
    parser.addPositionalArgument(QStringLiteral("FORM.dat"),
                                 QStringLiteral("A form file to read, as Read Form reads it"),
                                 QStringLiteral("[FORM.dat]"));
  }
};

QString Absolute(const QString& path) { return QDir::current().absoluteFilePath(path); }

// A number of an option, or the usage error.
std::optional<QString> ReadNumber(const QCommandLineParser& parser,
                                  const QCommandLineOption& option, std::optional<double>& value) {
  if (!parser.isSet(option)) return std::nullopt;
  const QString text = parser.value(option);
  bool ok = false;
  const double number = text.toDouble(&ok);
  if (!ok || !std::isfinite(number)) {
    return QStringLiteral("--%1: \"%2\" is not a number").arg(option.names().front(), text);
  }
  if (number < 0) return QStringLiteral("the tolerance must be 0 or more");
  value = number;
  return std::nullopt;
}

}  // namespace

QString WindowHelpText(const QString& programName) {
  QCommandLineParser parser;
  const Options options;
  options.AddTo(parser);
  QString text = parser.helpText();
  // helpText() names the program as QCoreApplication knows it; the usage
  // line names it as it was started.
  const QString usage = QStringLiteral("Usage: ");
  const qsizetype end = text.indexOf(QLatin1Char(' '), usage.size());
  if (text.startsWith(usage) && end > 0)
    text.replace(usage.size(), end - usage.size(), programName);
  return text;
}

std::optional<QString> ParseWindowArguments(const QStringList& arguments, WindowArguments& parsed) {
  QCommandLineParser parser;
  const Options options;
  options.AddTo(parser);
  if (!parser.parse(QStringList{QStringLiteral("kestrin")} + arguments)) {
    return parser.errorText();
  }
  parsed = WindowArguments{};
  parsed.Help = parser.isSet(options.Help);
  parsed.Version = parser.isSet(options.Version);
  if (parsed.Help || parsed.Version) return std::nullopt;

  const QStringList forms = parser.positionalArguments();
  if (forms.size() > 1) return QStringLiteral("only one FORM.dat can be read");
  if (!forms.isEmpty()) parsed.FormPath = Absolute(forms.front());
  if (parser.isSet(options.Table)) parsed.TablePath = Absolute(parser.value(options.Table));

  const bool spectrum = parser.isSet(options.Spectrum);
  for (const QCommandLineOption* option :
       {&options.Ppm, &options.Da, &options.Ions, &options.Isotopes, &options.Formulas}) {
    if (parser.isSet(*option) && !spectrum) {
      return QStringLiteral("--%1 needs --spectrum").arg(option->names().front());
    }
  }
  if (parser.isSet(options.IsotopeErrors) && !parser.isSet(options.Isotopes)) {
    return QStringLiteral("--isotope-errors needs --isotopes");
  }
  if (spectrum) parsed.SpectrumPath = Absolute(parser.value(options.Spectrum));
  if (auto problem = ReadNumber(parser, options.Ppm, parsed.Ppm)) return problem;
  if (auto problem = ReadNumber(parser, options.Da, parsed.Da)) return problem;
  if (parser.isSet(options.Ions)) {
    parsed.IonsText = parser.value(options.Ions);
    try {
      parsed.Ions = ParseIonTypes(parsed.IonsText->toStdString());
    } catch (const NotationError& error) {
      return QString::fromStdString(error.what());
    }
  }
  parsed.Isotopes = parser.isSet(options.Isotopes);
  if (parser.isSet(options.IsotopeErrors)) {
    bool ok = false;
    parsed.IsotopeErrors = parser.value(options.IsotopeErrors).toInt(&ok);
    if (!ok || parsed.IsotopeErrors < 0 || parsed.IsotopeErrors > 3) {
      return QStringLiteral("--isotope-errors must be 0, 1, 2 or 3");
    }
  }
  if (parser.isSet(options.Formulas))
    parsed.FormulasPath = Absolute(parser.value(options.Formulas));
  return std::nullopt;
}

}  // namespace kestrin
