// The window program's command line:
// kestrin [--spectrum FILE] [--study SHEET] [options] [FORM.dat].
#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "annotation/AnnotationJob.h"

namespace kestrin {

// What the command line asks the window to open, with each setting of a
// run named and meant as kestrin-report's.
struct WindowArguments {
  bool Help = false;
  bool Version = false;
  std::optional<QString> FormPath;      // read as Read Form reads it
  std::optional<QString> SpectrumPath;  // a spectra file or a peak list
  std::optional<QString> StudyPath;     // a sample sheet
  // The settings given, checked (CheckJob); the others at their defaults.
  AnnotationJob Job;
  std::vector<const RunSetting*> Given;  // in the order of RunSettings
};

// The text of --help, listing every option.
QString WindowHelpText(const QString& programName);

// Reads the arguments after the program's name. Paths are made absolute
// against the current folder, which the window changes before it reads
// them. Returns the message for a usage error (an unknown option, a value
// that is not its setting's or outside its limits, an option that needs
// --spectrum or --study, or another option, without it, more than one
// form), or nothing.
std::optional<QString> ParseWindowArguments(const QStringList& arguments, WindowArguments& parsed);

}  // namespace kestrin
