// The legend every plot of the window has: a row of its own above the
// plot, where it hides nothing drawn.
#pragma once

#include <QStringList>

class QCustomPlot;

namespace kestrin {

// Puts the plot's legend in a new first row of its layout, its entries
// side by side, without a frame, and shows it.
void PlaceLegendAbove(QCustomPlot& plot);
// The names of the legend's entries, left to right.
QStringList LegendNames(const QCustomPlot& plot);

}  // namespace kestrin
