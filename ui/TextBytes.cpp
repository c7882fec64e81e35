/*
 * Converts between byte strings and QString by two routes, Latin-1 for form texts and QFile's name
 * encoding for paths; a file failure's message needs both.
 */
#include "ui/TextBytes.h"

#include <QFile>

#include "files/FileError.h"

namespace kestrin {

QString Latin1Text(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string Latin1Bytes(const QString& text) { return text.toLatin1().toStdString(); }

QString FileNameText(const std::string& bytes) {
  return QFile::decodeName(QByteArray::fromStdString(bytes));
}

std::string FileNameBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

QString FileErrorText(const FileError& error) {
  const std::string message = error.what();
  const std::string& path = error.Path();
  // what() begins with the path, unless it had none to name.
  if (path.empty() || message.compare(0, path.size(), path) != 0) return Latin1Text(message);
  // With the path "a.dat" and the message "a.dat: gone", "a.dat" is decoded as a name and ": gone"
  // as Latin-1.
  return FileNameText(path) + Latin1Text(message.substr(path.size()));
}

}  // namespace kestrin
