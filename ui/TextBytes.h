// How the window turns Kestrin's byte strings into Qt's texts and back.
#pragma once

#include <QString>
#include <string>

namespace kestrin {

class FileError;

// Form texts, and the status texts and messages the calculation builds from
// them, are bytes of ISO 8859-1 (Latin-1): one byte is one character, U+0000
// to U+00FF, both ways, so that a character takes one column of a report.
QString Latin1Text(const std::string& bytes);
// `text` holds only Latin-1 characters, as the boxes' CharacterValidator
// makes sure; any other character would become '?'.
std::string Latin1Bytes(const QString& text);

// Paths that come from the file system (the dialogs, the folder list, the
// drives) are bytes in the file system's own encoding, UTF-8 on Linux.
QString FileNameText(const std::string& bytes);
std::string FileNameBytes(const QString& path);

// A file operation's failure as the window shows it: its path as a file
// name, the rest as Latin-1 (Kestrin's reasons quote form texts).
QString FileErrorText(const FileError& error);

}  // namespace kestrin
