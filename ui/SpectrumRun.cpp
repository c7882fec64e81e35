#include "ui/SpectrumRun.h"

#include <QStringList>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <string_view>

#include "annotation/TargetSearch.h"
#include "ui/TextBytes.h"

namespace kestrin {
namespace {

// The shortest text that reads back as the number, locale-free.
QString NumberArgument(double number) {
  char text[32];
  const auto end = std::to_chars(text, text + sizeof text, number).ptr;
  return QString::fromLatin1(text, end - text);
}

QString PositionList(const std::vector<PositionRange>& ranges) {
  QStringList items;
  for (const PositionRange& range : ranges) {
    items << (range.First == range.Last ? QString::number(range.First)
                                        : QStringLiteral("%1-%2").arg(range.First).arg(range.Last));
  }
  return items.join(QLatin1Char(','));
}

// A path as an argument that kestrin-report cannot take for an option.
QString PathArgument(const QString& text) {
  return text.startsWith(QLatin1Char('-')) && text != QLatin1String("-")
             ? QStringLiteral("./") + text
             : text;
}

// Characters that no POSIX shell splits, expands or treats as syntax
// anywhere in a word.
bool IsShellSafe(QChar c) {
  const char16_t u = c.unicode();
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
         (u < 0x80 &&
          std::string_view("@%+=:,./-_").find(static_cast<char>(u)) != std::string_view::npos);
}

// The argument as one shell word: as it stands when that is safe, else
// between single quotes, each inner one written '\''.
QString ShellWord(const QString& argument) {
  if (!argument.isEmpty() && std::all_of(argument.begin(), argument.end(), IsShellSafe)) {
    return argument;
  }
  QString quoted = argument;
  quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
  return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

}  // namespace

std::optional<QString> RequestProblem(const SpectrumRunRequest& request) {
  if (!request.Ppm && !request.Da) {
    return QStringLiteral("The run needs a tolerance in ppm or in Da.");
  }
  for (const std::optional<double>& amount : {request.Ppm, request.Da}) {
    if (amount && (!(*amount >= 0) || !std::isfinite(*amount))) {
      return QStringLiteral("The tolerance must be 0 or more.");
    }
  }
  if (request.Isotopes && (request.IsotopeErrors < 0 || request.IsotopeErrors > 3)) {
    return QStringLiteral("The isotope errors must be 0 to 3.");
  }
  if (!request.PeakList) {
    const SpectrumSelection& selection = request.Selection;
    if (selection.MsLevel < 1) return QStringLiteral("The MS level must be 1 or more.");
    if (selection.Top && *selection.Top < 1) {
      return QStringLiteral("The number of most intense peaks to keep must be 1 or more.");
    }
    if (selection.MinIntensity && !std::isfinite(*selection.MinIntensity)) {
      return QStringLiteral("The minimum intensity must be a finite number.");
    }
  }
  std::vector<IonType> ions = request.Ions;
  if (ions.empty() && !request.IonsText.empty()) {
    try {
      ions = ParseIonTypes(request.IonsText);
    } catch (const NotationError& error) {
      return Latin1Text(error.what());
    }
  }
  if (const auto problem = SearchLimitsProblem(request.Form, ions)) return Latin1Text(*problem);
  return std::nullopt;
}

bool IsPeakListPath(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".txt" || extension == ".csv" || extension == ".tsv";
}

QString DefaultCsvPath(const SpectrumRunRequest& request) {
  const std::filesystem::path searched(request.Path);
  std::filesystem::path csv = searched;
  csv.replace_filename(searched.stem().string() + "-annotated.csv");
  return FileNameText(csv.string());
}

QString CommandLine(const SpectrumRunRequest& request, const QString& formPath,
                    const QString& csvPath) {
  QStringList arguments = {QStringLiteral("kestrin-report")};
  arguments << (request.PeakList ? QStringLiteral("--targets") : QStringLiteral("--spectrum"))
            << PathArgument(FileNameText(request.Path));
  if (request.Ppm) arguments << QStringLiteral("--ppm") << NumberArgument(*request.Ppm);
  if (request.Da) arguments << QStringLiteral("--da") << NumberArgument(*request.Da);
  if (!request.IonsText.empty()) {
    arguments << QStringLiteral("--ions") << Latin1Text(request.IonsText);
  }
  if (request.Isotopes) {
    arguments << QStringLiteral("--isotopes");
    if (request.IsotopeErrors > 0) {
      arguments << QStringLiteral("--isotope-errors") << QString::number(request.IsotopeErrors);
    }
  }
  if (!request.PeakList) {
    const SpectrumSelection& selection = request.Selection;
    const SpectrumSelection defaults;
    if (selection.MsLevel != defaults.MsLevel) {
      arguments << QStringLiteral("--ms-level") << QString::number(selection.MsLevel);
    }
    if (selection.Scans) arguments << QStringLiteral("--scans") << PositionList(*selection.Scans);
    if (selection.MinIntensity) {
      arguments << QStringLiteral("--min-intensity") << NumberArgument(*selection.MinIntensity);
    }
    if (selection.Top) arguments << QStringLiteral("--top") << QString::number(*selection.Top);
  }
  if (!request.GroupMassTablePath.empty()) {
    arguments << QStringLiteral("--table")
              << PathArgument(FileNameText(request.GroupMassTablePath));
  }
  // kestrin-report refuses a formula table that no isotope score uses.
  if (request.Isotopes && !request.FormulaTablePath.empty()) {
    arguments << QStringLiteral("--formulas")
              << PathArgument(FileNameText(request.FormulaTablePath));
  }
  if (request.Rules) {
    for (const CountRule& rule : *request.Rules) {
      arguments << QStringLiteral("--rule") << Latin1Text(rule.Text);
    }
  }
  arguments << QStringLiteral("--csv")
            << PathArgument(csvPath.isEmpty() ? DefaultCsvPath(request) : csvPath)
            << PathArgument(formPath);

  QStringList words;
  for (const QString& argument : arguments) words << ShellWord(argument);
  return words.join(QLatin1Char(' '));
}

}  // namespace kestrin
