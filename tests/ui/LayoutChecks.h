// Checks that hold for the layout of both windows.
#pragma once

#include <QWidget>

namespace kestrin::testing {

// No box, button or list covers another, and each lies inside the window.
void ExpectInputsApartAndInside(const QWidget& window);
// Every label lies beneath the inputs it touches, and its caption, wrapped
// at word boundaries, fits the label and is hidden by none of them.
void ExpectLabelsReadable(const QWidget& window);
// Every button's caption fits inside its frame.
void ExpectButtonCaptionsFit(const QWidget& window);
// The text of every one-line box but those named in `mayScroll` shows
// whole, without scrolling, inside the box's frame.
void ExpectBoxTextsFit(const QWidget& window, const QStringList& mayScroll);

}  // namespace kestrin::testing
