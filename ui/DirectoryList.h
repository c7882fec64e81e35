// A directory list: the folders from the root down to the current one,
// then the folders inside it.
#pragma once

#include <QListWidget>
#include <QString>

namespace kestrin {

class DirectoryList : public QListWidget {
  Q_OBJECT

 public:
  explicit DirectoryList(QWidget* parent = nullptr);

  // The folder the list shows, as a clean full path.
  const QString& Path() const { return m_path; }
  // Shows `path` and raises Changed when it differs from the path shown.
  void SetPath(const QString& path);
  // Shows `path` without raising Changed: for putting back a path that
  // could not be made current.
  void ShowPath(const QString& path);

 signals:
  // The path changed, by the user opening a folder or by SetPath.
  void Changed(const QString& path);

 private:
  void AddFolder(const QString& path, const QString& name, int depth, bool open);
  void Fill();

  QString m_path;
};

}  // namespace kestrin
