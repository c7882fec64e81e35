#include <QApplication>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <iostream>

#include "core/Version.h"
#include "ui/Form1.h"
#include "ui/KestrinIcon.h"
#include "ui/SystemPlatform.h"

namespace {

// The arguments as QCoreApplication would decode them, before any
// application object exists.
QStringList DecodedArguments(int argc, char** argv) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments.append(QString::fromLocal8Bit(argv[i]));
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  QCommandLineParser parser;
  parser.setApplicationDescription(
      QStringLiteral("Opens Kestrin's window, which finds every combination of up to eight\n"
                     "chemical groups whose mass over the ion's charge lies in an m/z range\n"
                     "and writes them to a report file."));
  const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                QStringLiteral("Print this help message and exit"));
  const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                   QStringLiteral("Display program version information and exit"));
  parser.addOption(help);
  parser.addOption(version);

  // --help and --version are answered before the window's application
  // exists: they start no window and need no display.
  parser.parse(DecodedArguments(argc, argv));
  if (parser.isSet(version)) {
    std::cout << "kestrin " << kestrin::ProgramVersion << '\n'
              << kestrin::CopyrightAndLicence << '\n';
    return 0;
  }
  if (parser.isSet(help)) {
    // Only for the program's name on the usage line.
    const QCoreApplication console(argc, argv);
    std::cout << parser.helpText().toStdString();
    return 0;
  }

  QApplication application(argc, argv);
  // QApplication has taken Qt's own options (-platform, -style) out of the
  // arguments; anything else unknown ends the program with a message.
  parser.process(application);
  kestrin::UseEnglishSystemReasons();
  QGuiApplication::setDesktopFileName(QString::fromUtf8(kestrin::DesktopId));
  QApplication::setWindowIcon(kestrin::KestrinIcon());
  kestrin::SystemPlatform platform;
  kestrin::Form1 window(platform);
  window.Load();
  return QApplication::exec();
}
