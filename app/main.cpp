#include <QApplication>
#include <QStringList>
#include <iostream>

#include "core/Version.h"
#include "ui/Form1.h"
#include "ui/KestrinIcon.h"
#include "ui/SystemPlatform.h"
#include "ui/WindowArguments.h"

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
  const QStringList arguments = DecodedArguments(argc, argv);
  // The options are read, and bad ones refused, before the window's
  // application exists: --help and --version and a usage error need no
  // display and start no window.
  kestrin::WindowArguments parsed;
  if (const auto problem = kestrin::ParseWindowArguments(arguments.mid(1), parsed)) {
    std::cerr << "kestrin: " << problem->toLocal8Bit().toStdString() << " (see --help)\n";
    return 2;
  }
  if (parsed.Version) {
    std::cout << "kestrin " << kestrin::ProgramVersion << '\n'
              << kestrin::CopyrightAndLicence << '\n';
    return 0;
  }
  if (parsed.Help) {
    std::cout << kestrin::WindowHelpText(arguments.value(0)).toLocal8Bit().toStdString();
    return 0;
  }

  QApplication application(argc, argv);
  kestrin::UseEnglishSystemReasons();
  QGuiApplication::setDesktopFileName(QString::fromUtf8(kestrin::DesktopId));
  QApplication::setWindowIcon(kestrin::KestrinIcon());
  kestrin::SystemPlatform platform;
  kestrin::Form1 window(platform);
  window.Start(parsed);
  return QApplication::exec();
}
