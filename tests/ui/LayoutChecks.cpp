#include "LayoutChecks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>

namespace kestrin::testing {
namespace {

std::string Name(const QObject* object) { return object->objectName().toStdString(); }

std::string Text(const QRect& r) {
  return "(" + std::to_string(r.x()) + "," + std::to_string(r.y()) + " " +
         std::to_string(r.width()) + "x" + std::to_string(r.height()) + ")";
}

QList<QWidget*> Inputs(const QWidget& window) {
  QList<QWidget*> inputs;
  for (QWidget* child : window.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (qobject_cast<QLineEdit*>(child) || qobject_cast<QAbstractButton*>(child) ||
        qobject_cast<QComboBox*>(child) || qobject_cast<QAbstractItemView*>(child)) {
      inputs << child;
    }
  }
  return inputs;
}

// Where the label's caption puts ink, in the label's coordinates, measured
// on a copy that is taller than the label, so that nothing is cut off.
QRect InkOf(const QLabel& label) {
  QLabel copy(label.text());
  copy.setFont(label.font());
  copy.setAlignment(label.alignment());
  copy.setWordWrap(label.wordWrap());
  copy.setIndent(label.indent());
  copy.setMargin(label.margin());
  QPalette palette = copy.palette();
  palette.setColor(QPalette::Window, Qt::white);
  palette.setColor(QPalette::WindowText, Qt::black);
  copy.setPalette(palette);
  copy.setAutoFillBackground(true);
  copy.resize(label.width(), label.height() + 40);
  QImage picture(copy.size(), QImage::Format_RGB32);
  picture.fill(Qt::white);
  copy.render(&picture);
  QRect ink;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      if (picture.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
    }
  }
  return ink;
}

}  // namespace

void ExpectInputsApartAndInside(const QWidget& window) {
  const QList<QWidget*> inputs = Inputs(window);
  ASSERT_FALSE(inputs.isEmpty());
  for (qsizetype i = 0; i < inputs.size(); ++i) {
    EXPECT_TRUE(window.rect().contains(inputs[i]->geometry()))
        << Name(inputs[i]) << " " << Text(inputs[i]->geometry());
    for (qsizetype j = i + 1; j < inputs.size(); ++j) {
      EXPECT_FALSE(inputs[i]->geometry().intersects(inputs[j]->geometry()))
          << Name(inputs[i]) << " covers " << Name(inputs[j]);
    }
  }
}

void ExpectLabelsReadable(const QWidget& window) {
  const QObjectList& stacking = window.children();  // bottom to top
  const QList<QWidget*> inputs = Inputs(window);
  for (QLabel* label : window.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_TRUE(window.rect().contains(label->geometry())) << Name(label);
    if (label->text().isEmpty()) continue;
    const QRect ink = InkOf(*label);
    EXPECT_TRUE(label->rect().contains(ink))
        << Name(label) << " \"" << label->text().toStdString() << "\" is drawn at " << Text(ink)
        << " outside " << Text(label->rect());
    const QRect drawnInWindow = ink.translated(label->pos());
    for (const QWidget* input : inputs) {
      if (!input->geometry().intersects(label->geometry())) continue;
      EXPECT_LT(stacking.indexOf(label), stacking.indexOf(input))
          << Name(label) << " lies above " << Name(input);
      EXPECT_FALSE(input->geometry().intersects(drawnInWindow))
          << Name(input) << " hides part of " << Name(label) << "'s caption";
    }
  }
}

void ExpectButtonCaptionsFit(const QWidget& window) {
  for (QPushButton* button : window.findChildren<QPushButton*>(Qt::FindDirectChildrenOnly)) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect contents =
        button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    const QFontMetrics metrics = button->fontMetrics();
    EXPECT_LE(metrics.horizontalAdvance(button->text()), contents.width()) << Name(button);
    EXPECT_LE(metrics.height(), contents.height()) << Name(button);
  }
}

void ExpectBoxTextsFit(const QWidget& window, const QStringList& mayScroll) {
  for (const QLineEdit* box : window.findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) {
    if (mayScroll.contains(box->objectName())) continue;
    // What QLineEdit paints into: the style's contents rectangle less the
    // text margins, less its fixed inner margin of 2 pixels a side, with one
    // pixel of the text's width kept for the cursor.
    QStyleOptionFrame frame;
    frame.initFrom(box);
    frame.rect = box->rect();
    frame.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, box);
    const QRect contents = box->style()
                               ->subElementRect(QStyle::SE_LineEditContents, &frame, box)
                               .marginsRemoved(box->textMargins());
    const int room = contents.width() - 2 * 2;
    const int needed = box->fontMetrics().horizontalAdvance(box->text()) + 1;
    EXPECT_LE(needed, room) << Name(box) << " cuts off \"" << box->text().toStdString() << "\" ("
                            << QFontInfo(box->font()).family().toStdString() << ")";
  }
}

}  // namespace kestrin::testing
