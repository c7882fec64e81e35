#include "ui/PlotLegend.h"

#include <qcustomplot.h>

namespace kestrin {

void PlaceLegendAbove(QCustomPlot& plot) {
  plot.plotLayout()->insertRow(0);
  plot.plotLayout()->addElement(0, 0, plot.legend);
  // As short as its entries: the rest of the height for the plot.
  plot.plotLayout()->setRowStretchFactor(0, 0.001);
  plot.legend->setFillOrder(QCPLegend::foColumnsFirst);
  plot.legend->setBorderPen(Qt::NoPen);
  plot.legend->setVisible(true);
}

QStringList LegendNames(const QCustomPlot& plot) {
  QStringList entries;
  for (int i = 0; i < plot.legend->itemCount(); ++i) {
    if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot.legend->item(i))) {
      entries << item->plottable()->name();
    }
  }
  return entries;
}

}  // namespace kestrin
