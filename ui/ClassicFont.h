// The font of Kestrin's windows.
#pragma once

#include <QFont>

namespace kestrin {

// "MS Sans Serif" at 8.25 points, bold or regular. Where the machine lacks
// it, a sans font of similar width stands in (Microsoft Sans Serif, then
// Liberation Sans or Arial, whose widths are close), then any sans font.
QFont ClassicFont(bool bold);

// The font of the one-line boxes: ClassicFont where "MS Sans Serif" itself
// is installed; elsewhere a narrow sans face (Liberation Sans Narrow, Arial
// Narrow), so that a mass such as 101.04768 fits the narrow Mass boxes whole
// as in the classic boxes, then ClassicFont's stand-ins.
QFont BoxFont();

}  // namespace kestrin
