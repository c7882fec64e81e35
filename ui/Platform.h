// Everything the window does to the world outside it, in one interface.
#pragma once

#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;
class QWidget;

namespace kestrin {

// What a save dialog does with a name typed without an extension.
enum class MissingExtension {
  Kept,        // the name as typed
  FromFilter,  // the chosen filter's first extension added, before the dialog
               // asks about replacing a file of that name
};

// What the file dialog is asked to show. `Filter` has the form
// "description|pattern" (several pairs may follow one another, each joined
// by "|"; a pattern of several joins them by ";"); `FilterIndex` counts the
// pairs from 1; `FileName` is the name the dialog opens with (empty for
// none).
struct FileDialogRequest {
  QString Filter;
  int FilterIndex = 1;
  QString FileName;
  MissingExtension Extension = MissingExtension::Kept;
};

// The window's platform: drives and their current directories, the program's
// own folder, starting programs, the beep, message boxes and file dialogs.
// SystemPlatform is the real one; the tests use a fake that records.
//
// A drive is named by its entry in Drives(). A platform with a single
// file-system root has one drive, whose current directory is the process's.
class Platform {
 public:
  virtual ~Platform() = default;

  // The entries of the drive list, in the platform's order.
  virtual QStringList Drives() const = 0;
  // The drive list entry of the current drive.
  virtual QString CurrentDrive() const = 0;
  // Makes the drive of `pathOrDrive` (a path or a drive list entry) the
  // current drive; its current directory becomes the process's one.
  virtual void SetCurrentDrive(const QString& pathOrDrive) = 0;
  // The current directory of `drive`, an entry of Drives(), as a full path.
  // Throws FileError naming the drive when it is not ready.
  virtual QString DriveDirectory(const QString& drive) const = 0;
  // Makes `directory`, a full path, the current directory of its own drive
  // without changing the current drive. Throws FileError naming the
  // directory when it cannot be entered; nothing changes then.
  virtual void SetDirectoryOfItsDrive(const QString& directory) = 0;

  // The folder that holds the program's own file, as a full path.
  virtual QString ProgramFolder() const = 0;

  // Starts `program` with `arguments`, each handed over as one argument
  // (no shell), in the current directory, without waiting for it. False when
  // it could not be started.
  [[nodiscard]] virtual bool StartDetached(const QString& program,
                                           const QStringList& arguments) = 0;

  virtual void Beep() = 0;
  // A message box with the caption "Kestrin", the text and one OK button;
  // returns when the user has closed it.
  virtual void ShowMessage(QWidget* parent, const QString& text) = 0;
  // The file dialogs: the chosen path, or nothing when the user cancelled.
  // The open dialog accepts only existing files; the save dialog asks before
  // an existing file is replaced. Neither changes a current directory.
  virtual std::optional<QString> AskOpenFileName(QWidget* parent,
                                                 const FileDialogRequest& request) = 0;
  virtual std::optional<QString> AskSaveFileName(QWidget* parent,
                                                 const FileDialogRequest& request) = 0;
  // A question with Yes and No; true for Yes.
  virtual bool AskYesNo(QWidget* parent, const QString& text) = 0;

  // Where the windows remember their settings between sessions.
  virtual std::unique_ptr<QSettings> RememberedSettings() = 0;

  // Milliseconds on a clock that only goes forward, from any start: what
  // paces the repaints of a running calculation.
  virtual qint64 ClockMilliseconds() = 0;

  // Ends the program at once.
  virtual void EndProgram() = 0;
};

// Facts about the platform the program was built for.

// The name the About box shows: "Linux", "Windows", ...
QString PlatformName();
// The program that opens a text file given as its one argument.
QString TextEditorProgram();

// The program that shows the help document, and where to get it.
struct HelpViewerProgram {
  QString Program;
  QString MakerAddress;
};
HelpViewerProgram HelpViewer();

}  // namespace kestrin
