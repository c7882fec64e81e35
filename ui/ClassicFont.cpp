/*
 * Builds the windows' fonts on one family name, for which Qt is given substitutes; BoxFont()
 * starts from ClassicFont() and changes only the families.
 */
#include "ui/ClassicFont.h"

#include <QFontDatabase>
#include <QStringList>

namespace kestrin {

QFont ClassicFont(bool bold) {
  // A static, so the substitutes, which Qt adds to an application-wide table, are registered once,
  // on the first call.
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

QFont BoxFont() {
  QFont font = ClassicFont(false);
  if (!QFontDatabase::hasFamily(font.family())) {
    font.setFamilies(
        {QStringLiteral("Liberation Sans Narrow"), QStringLiteral("Arial Narrow"), font.family()});
  }
  return font;
}

}  // namespace kestrin
