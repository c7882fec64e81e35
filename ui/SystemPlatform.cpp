#include "ui/SystemPlatform.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <clocale>

#include "core/Version.h"
#include "files/FileError.h"
#include "ui/TextBytes.h"

#ifdef _WIN32
#include <direct.h>
#include <stdlib.h>
#else
#include <unistd.h>
#endif

namespace kestrin {

void UseEnglishSystemReasons() {
#ifdef LC_MESSAGES
  std::setlocale(LC_MESSAGES, "C");
#endif
}

QString PlatformName() {
#if defined(_WIN32)
  return QStringLiteral("Windows");
#elif defined(__APPLE__)
  return QStringLiteral("macOS");
#else
  return QStringLiteral("Linux");
#endif
}

QString TextEditorProgram() {
#ifdef _WIN32
  return QStringLiteral("notepad.exe");
#else
  // The desktop's own choice of program for the file's type: a text editor
  // for the report.
  return QStringLiteral("xdg-open");
#endif
}

HelpViewerProgram HelpViewer() {
#ifdef _WIN32
  // The help document is HTML; HTML Help's viewer shows a plain HTML file.
  return {QStringLiteral("hh.exe"),
          QStringLiteral("https://learn.microsoft.com/en-us/previous-versions/windows/desktop/"
                         "htmlhelp/microsoft-html-help-downloads")};
#else
  return {QStringLiteral("xdg-open"),
          QStringLiteral("https://www.freedesktop.org/wiki/Software/xdg-utils/")};
#endif
}

namespace {

#ifdef _WIN32
// The drive number (1 for A, 2 for B, ...) named by the first letter of a
// path or drive list entry, or 0 when it begins with no drive letter (a
// network path).
int DriveNumber(const QString& pathOrDrive) {
  if (pathOrDrive.size() < 2 || pathOrDrive[1] != u':') return 0;
  const QChar letter = pathOrDrive[0].toUpper();
  if (letter < u'A' || letter > u'Z') return 0;
  return letter.unicode() - u'A' + 1;
}
#endif

// Turns "description|pattern|description|pattern" into Qt's
// "description (pattern);;description (pattern)". A pattern of several
// ("*.mzML;*.txt") becomes Qt's list of them, "*.mzML *.txt": Qt reads a
// filter's patterns from its last brackets, where a semicolon matches no
// file. A description that already shows its patterns in brackets, such as
// "Data Files(*.dat)", is kept as is.
QStringList QtFilters(const QString& filter) {
  const QStringList parts = filter.split(u'|');
  QStringList filters;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& description = parts[i];
    const QString pattern = QString(parts[i + 1]).replace(u';', u' ');
    if (description.endsWith(u'(' + pattern + u')')) {
      filters << description;
    } else {
      filters << description + QStringLiteral(" (") + pattern + u')';
    }
  }
  return filters;
}

// The extension of a Qt filter's first pattern, "png" of "PNG picture
// (*.png)"; empty for a pattern of no extension ("*").
QString FirstExtension(const QString& qtFilter) {
  const qsizetype open = qtFilter.lastIndexOf(u'(');
  const QString patterns = qtFilter.mid(open + 1).chopped(1);
  const QString first = patterns.section(u' ', 0, 0);
  const QString extension = first.startsWith(QStringLiteral("*.")) ? first.mid(2) : QString();
  return extension.contains(u'*') ? QString() : extension;
}

std::optional<QString> Chosen(const QString& path) {
  if (path.isEmpty()) return std::nullopt;
  return path;
}

}  // namespace

QStringList SystemPlatform::Drives() const {
  QStringList drives;
  for (const QFileInfo& root : QDir::drives()) {
    drives << QDir::toNativeSeparators(root.absolutePath());
  }
  return drives;
}

QString SystemPlatform::CurrentDrive() const {
#ifdef _WIN32
  const int current = _getdrive();
  for (const QString& drive : Drives()) {
    if (DriveNumber(drive) == current) return drive;
  }
  return {};
#else
  // One file-system root: the only drive is always the current one.
  return Drives().value(0);
#endif
}

void SystemPlatform::SetCurrentDrive([[maybe_unused]] const QString& pathOrDrive) {
#ifdef _WIN32
  if (const int drive = DriveNumber(pathOrDrive); drive != 0) _chdrive(drive);
#endif
}

QString SystemPlatform::DriveDirectory([[maybe_unused]] const QString& drive) const {
#ifdef _WIN32
  // Windows keeps a current directory for every drive; _wgetdcwd reads it
  // without making the drive current, and fails for a drive without a medium.
  wchar_t* directory = _wgetdcwd(DriveNumber(drive), nullptr, 0);
  if (directory == nullptr) {
    throw FileError(FileError::Kind::Open, FileNameBytes(drive), "the drive is not ready");
  }
  const QString path = QDir::fromNativeSeparators(QString::fromWCharArray(directory));
  free(directory);
  return path;
#else
  return QDir::currentPath();
#endif
}

void SystemPlatform::SetDirectoryOfItsDrive(const QString& directory) {
#ifdef _WIN32
  // _wchdir also makes the directory's drive current; the current drive is
  // put back afterwards, so only that drive's current directory changes.
  const int current = _getdrive();
  const int failed =
      _wchdir(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(directory).utf16()));
  if (failed != 0) {
    throw FileError(FileError::Kind::Open, FileNameBytes(directory),
                    SystemReason("the folder cannot be entered"));
  }
  _chdrive(current);
#else
  if (::chdir(FileNameBytes(directory).c_str()) != 0) {
    throw FileError(FileError::Kind::Open, FileNameBytes(directory),
                    SystemReason("the folder cannot be entered"));
  }
#endif
}

QString SystemPlatform::ProgramFolder() const { return QCoreApplication::applicationDirPath(); }

bool SystemPlatform::StartDetached(const QString& program, const QStringList& arguments) {
  return QProcess::startDetached(program, arguments, QDir::currentPath());
}

void SystemPlatform::Beep() { QApplication::beep(); }

void SystemPlatform::ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(ProgramName), text, QMessageBox::Ok,
                  parent);
  box.exec();
}

std::optional<QString> SystemPlatform::AskOpenFileName(QWidget* parent,
                                                       const FileDialogRequest& request) {
  const QStringList filters = QtFilters(request.Filter);
  QString selected = filters.value(request.FilterIndex - 1);
  return Chosen(QFileDialog::getOpenFileName(parent, QString(), request.FileName,
                                             filters.join(QStringLiteral(";;")), &selected));
}

std::optional<QString> SystemPlatform::AskSaveFileName(QWidget* parent,
                                                       const FileDialogRequest& request) {
  const QStringList filters = QtFilters(request.Filter);
  QString selected = filters.value(request.FilterIndex - 1);
  if (request.Extension == MissingExtension::Kept) {
    return Chosen(QFileDialog::getSaveFileName(parent, QString(), request.FileName,
                                               filters.join(QStringLiteral(";;")), &selected));
  }
  // The dialog itself adds the extension, so that it asks before replacing
  // the file of the name with it.
  QFileDialog dialog(parent);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setNameFilters(filters);
  QObject::connect(
      &dialog, &QFileDialog::filterSelected, &dialog,
      [&dialog](const QString& chosen) { dialog.setDefaultSuffix(FirstExtension(chosen)); });
  dialog.selectNameFilter(selected);
  dialog.setDefaultSuffix(FirstExtension(dialog.selectedNameFilter()));
  if (!request.FileName.isEmpty()) dialog.selectFile(request.FileName);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return Chosen(dialog.selectedFiles().value(0));
}

bool SystemPlatform::AskYesNo(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Question, QString::fromUtf8(ProgramName), text,
                  QMessageBox::Yes | QMessageBox::No, parent);
  return box.exec() == QMessageBox::Yes;
}

std::unique_ptr<QSettings> SystemPlatform::RememberedSettings() {
  return std::make_unique<QSettings>(QStringLiteral("Kestrin"), QStringLiteral("Kestrin"));
}

qint64 SystemPlatform::ClockMilliseconds() {
  if (!m_clock.isValid()) m_clock.start();
  return m_clock.elapsed();
}

void SystemPlatform::EndProgram() { QCoreApplication::quit(); }

}  // namespace kestrin
