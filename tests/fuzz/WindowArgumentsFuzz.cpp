// Any bytes as the window program's arguments, split at NUL bytes: they
// read or give a message, never crash. What reads is consistent: a
// setting only with --spectrum (but the group-mass table), every setting
// within its limits, isotope errors only with --isotopes, ion types only
// with their text, absolute paths.
#include <QDir>
#include <QStringList>
#include <cmath>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "ui/WindowArguments.h"

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  QStringList arguments;
  std::size_t start = 0;
  while (start <= bytes.size()) {
    const std::size_t end = std::min(bytes.find('\0', start), bytes.size());
    arguments.append(
        QString::fromLocal8Bit(bytes.data() + start, static_cast<qsizetype>(end - start)));
    start = end + 1;
  }
  WindowArguments parsed;
  const auto problem = ParseWindowArguments(arguments, parsed);
  if (problem) {
    fuzz::Check(!problem->isEmpty(), "an empty message");
    return 0;
  }
  if (parsed.Help || parsed.Version) return 0;
  const bool spectrum = parsed.SpectrumPath.has_value();
  for (const RunSetting* setting : parsed.Given) {
    fuzz::Check(spectrum || setting->Option == "table", "a spectrum setting without --spectrum");
  }
  AnnotationJob job = parsed.Job;
  fuzz::Check(!CheckJob(job), "a setting outside its limits read");
  for (const auto& amount : {job.Ppm, job.Da}) {
    fuzz::Check(!amount || (*amount >= 0 && std::isfinite(*amount)), "a bad tolerance read");
  }
  fuzz::Check(job.IsotopeErrors == 0 || job.Isotopes == IsotopeScoring::On,
              "isotope errors without --isotopes");
  fuzz::Check(!job.IonsText.empty() || job.Ions.empty(), "ion types without their text");
  for (const auto& path : {parsed.FormPath, parsed.SpectrumPath}) {
    fuzz::Check(!path || QDir::isAbsolutePath(*path), "a path left relative");
  }
  for (const std::string& path : {job.GroupMassTablePath, job.FormulaTablePath}) {
    fuzz::Check(path.empty() || QDir::isAbsolutePath(QString::fromLocal8Bit(path.c_str())),
                "a path left relative");
  }
  return 0;
}
