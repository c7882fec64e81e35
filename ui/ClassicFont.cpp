#include "ui/ClassicFont.h"

#include <QStringList>

namespace kestrin {

QFont ClassicFont(bool bold) {
  static const QString family = [] {
    const QString name = QStringLiteral("MS Sans Serif");
    QFont::insertSubstitutions(
        name, QStringList() << QStringLiteral("Microsoft Sans Serif")
                            << QStringLiteral("Liberation Sans") << QStringLiteral("Arimo")
                            << QStringLiteral("Arial") << QStringLiteral("Helvetica"));
    return name;
  }();
  QFont font(family);
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(8.25);
  font.setBold(bold);
  return font;
}

}  // namespace kestrin
