// Pictures of the window's plots, as files.
#pragma once

#include <QString>

class QCustomPlot;

namespace kestrin {

// Writes `plot` as it is drawn now, at its size, to `path`: PNG (at the
// plot's device pixel ratio), SVG or PDF, chosen by the extension in any
// case; `title` names the drawing inside an SVG file. On failure returns
// false and sets `error` to one sentence, "<path>: <cause>".
[[nodiscard]] bool SavePlotPicture(QCustomPlot& plot, const QString& path, const QString& title,
                                   QString& error);

}  // namespace kestrin
