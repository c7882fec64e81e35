#include "ui/DirectoryList.h"

#include <QDir>
#include <QStyle>

namespace kestrin {
namespace {

constexpr int PathRole = Qt::UserRole;

QString CleanFullPath(const QString& path) { return QDir::cleanPath(QDir(path).absolutePath()); }

}  // namespace

DirectoryList::DirectoryList(QWidget* parent) : QListWidget(parent) {
  // The list is narrow: long names end in "..." (the tooltip has the path)
  // rather than behind a horizontal scroll bar that would hide a row.
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setTextElideMode(Qt::ElideRight);
  setIconSize(QSize(12, 12));
  // Opening a folder (double-click, or Enter on the selected one) makes it
  // the path; selecting one alone changes nothing.
  connect(this, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { SetPath(item->data(PathRole).toString()); });
}

void DirectoryList::SetPath(const QString& path) {
  const QString clean = CleanFullPath(path);
  const bool changed = clean != m_path;
  ShowPath(clean);
  if (changed) emit Changed(m_path);
}

void DirectoryList::ShowPath(const QString& path) {
  m_path = CleanFullPath(path);
  Fill();
}

void DirectoryList::AddFolder(const QString& path, const QString& name, int depth, bool open) {
  auto* item =
      new QListWidgetItem(style()->standardIcon(open ? QStyle::SP_DirOpenIcon : QStyle::SP_DirIcon),
                          QString(2 * depth, u' ') + name, this);
  item->setData(PathRole, path);
  item->setToolTip(QDir::toNativeSeparators(path));
}

void DirectoryList::Fill() {
  clear();
  QStringList chain;  // from the folder shown up to its root
  for (QString folder = m_path;;) {
    chain.prepend(folder);
    const QString parent = QFileInfo(folder).path();
    if (parent == folder) break;
    folder = parent;
  }
  int depth = 0;
  for (const QString& folder : chain) {
    const QString name = depth == 0 ? QDir::toNativeSeparators(folder) : QDir(folder).dirName();
    AddFolder(folder, name, depth++, true);
  }
  setCurrentRow(count() - 1);
  const QFileInfoList inside =
      QDir(m_path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& folder : inside) {
    AddFolder(folder.absoluteFilePath(), folder.fileName(), depth, false);
  }
}

}  // namespace kestrin
