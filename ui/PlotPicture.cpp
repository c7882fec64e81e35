#include "ui/PlotPicture.h"

#include <qcustomplot.h>

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSvgGenerator>

#include "core/Version.h"

namespace kestrin {
namespace {

bool WriteSvg(QCustomPlot& plot, const QString& path, const QString& title, QString& error) {
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    error = path + QStringLiteral(": cannot create it: ") + file.errorString();
    return false;
  }
  const QSize size = plot.size();
  QSvgGenerator svg;
  svg.setOutputDevice(&file);
  svg.setSize(size);
  svg.setViewBox(QRect(QPoint(0, 0), size));
  // Fonts at the screen's size: QSvgGenerator would take 72 dots per inch.
  svg.setResolution(plot.logicalDpiX());
  svg.setTitle(title);
  svg.setDescription(QStringLiteral("Made by %1").arg(QString::fromUtf8(ProgramName)));
  QCPPainter painter;
  if (!painter.begin(&svg)) {
    error = path + QStringLiteral(": cannot write the picture to it");
    return false;
  }
  painter.setMode(QCPPainter::pmVectorized);
  plot.toPainter(&painter, size.width(), size.height());
  painter.end();
  if (!file.commit()) {
    error = path + QStringLiteral(": cannot write it: ") + file.errorString();
    return false;
  }
  return true;
}

}  // namespace

bool SavePlotPicture(QCustomPlot& plot, const QString& path, const QString& title, QString& error) {
  const QString format = QFileInfo(path).suffix().toLower();
  if (format != u"png" && format != u"svg" && format != u"pdf") {
    error = path + QStringLiteral(
                       ": cannot save a picture in this format; the name must end in "
                       ".png, .svg or .pdf");
    return false;
  }
  if (format == u"svg") return WriteSvg(plot, path, title, error);

  // QCustomPlot writes these files itself and gives no reason for a
  // failure; opening the file first finds the usual ones.
  {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
      error = path + QStringLiteral(": cannot create it: ") + file.errorString();
      return false;
    }
  }
  const bool written = format == u"png" ? plot.savePng(path, 0, 0, plot.devicePixelRatioF())
                                        : plot.savePdf(path, 0, 0, QCP::epAllowCosmetic,
                                                       QString::fromUtf8(ProgramName));
  if (!written || QFileInfo(path).size() == 0) {
    QFile::remove(path);
    error = path + QStringLiteral(": cannot write the picture to it");
    return false;
  }
  return true;
}

}  // namespace kestrin
