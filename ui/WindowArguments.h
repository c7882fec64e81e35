// The window program's command line: kestrin [--spectrum FILE [options]] [FORM.dat].
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/IonType.h"

namespace kestrin {

// What the command line asks the window to open, with each option named
// and meant as kestrin-report's.
struct WindowArguments {
  bool Help = false;
  bool Version = false;
  std::optional<QString> FormPath;      // read as Read Form reads it
  std::optional<QString> SpectrumPath;  // a spectra file or a peak list
  std::optional<double> Ppm;
  std::optional<double> Da;
  std::optional<QString> IonsText;
  std::vector<IonType> Ions;  // read from IonsText
  bool Isotopes = false;
  int IsotopeErrors = 0;
  std::optional<QString> FormulasPath;
  std::optional<QString> TablePath;
};

// The text of --help, listing every option.
QString WindowHelpText(const QString& programName);

// Reads the arguments after the program's name. Paths are made absolute
// against the current folder, which the window changes before it reads
// them. Returns the message for a usage error (an unknown option, a value
// that is not a number, a tolerance below 0, isotope errors outside 0 to 3,
// ion types that cannot be read, an option that needs --spectrum without
// it, more than one form), or nothing.
std::optional<QString> ParseWindowArguments(const QStringList& arguments, WindowArguments& parsed);

}  // namespace kestrin
