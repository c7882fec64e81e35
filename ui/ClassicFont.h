// The font of Kestrin's windows.
#pragma once

#include <QFont>

namespace kestrin {

// "MS Sans Serif" at 8.25 points, bold or regular. Where the machine lacks
// it, a sans font of similar width stands in (Microsoft Sans Serif, then
// Liberation Sans or Arial, whose widths are close), then any sans font.
QFont ClassicFont(bool bold);

}  // namespace kestrin
