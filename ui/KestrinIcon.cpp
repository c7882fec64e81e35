#include "ui/KestrinIcon.h"

namespace kestrin {

// The same picture is installed for the desktop entry.
QIcon KestrinIcon() { return QIcon(QStringLiteral(":/kestrin/kestrin.png")); }

}  // namespace kestrin
