// Any bytes as the window program's arguments, split at NUL bytes: they
// read or give a message, never crash. What reads is consistent: an
// option's value only with --spectrum, tolerances of 0 or more, isotope
// errors 0 to 3 and only with --isotopes, ion types only with their text,
// absolute paths.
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
  fuzz::Check(spectrum || (!parsed.Ppm && !parsed.Da && !parsed.IonsText && !parsed.Isotopes &&
                           !parsed.FormulasPath),
              "a spectrum setting without --spectrum");
  for (const auto& amount : {parsed.Ppm, parsed.Da}) {
    fuzz::Check(!amount || (*amount >= 0 && std::isfinite(*amount)), "a bad tolerance read");
  }
  fuzz::Check(parsed.IsotopeErrors >= 0 && parsed.IsotopeErrors <= 3, "isotope errors beyond 3");
  fuzz::Check(parsed.IsotopeErrors == 0 || parsed.Isotopes, "isotope errors without --isotopes");
  fuzz::Check(parsed.IonsText.has_value() || parsed.Ions.empty(), "ion types without their text");
  for (const auto& path :
       {parsed.FormPath, parsed.SpectrumPath, parsed.TablePath, parsed.FormulasPath}) {
    fuzz::Check(!path || QDir::isAbsolutePath(*path), "a path left relative");
  }
  return 0;
}
