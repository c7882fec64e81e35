// The main window's look: places, captions, alignments, fonts, colours and
// title bar, as the layout gives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <set>

#include "FakePlatform.h"
#include "LayoutChecks.h"
#include "ui/Form1.h"

namespace kestrin::testing {
namespace {

// One control as the layout has it, in twips.
struct Placed {
  QString Name;
  int Left, Top, Width, Height;
  QString Caption;  // labels and buttons
  Qt::Alignment Align;
};

std::vector<Placed> Form1Table() {
  const Qt::Alignment left = Qt::AlignLeft, right = Qt::AlignRight, centred = Qt::AlignHCenter;
  std::vector<Placed> table = {
      {"Label8", 240, 240, 975, 255, "Ion Name", left},
      {"Text7", 1080, 240, 1695, 375, {}, left},
      {"Label9", 3120, 240, 735, 495, "Output file", right},
      {"Text8", 3960, 240, 1815, 375, {}, right},
      {"Drive1", 3960, 720, 1815, 315, {}, {}},
      {"Dir1", 3960, 1080, 1815, 1215, {}, {}},
      {"Label1", 360, 960, 735, 255, "Group", centred},
      {"Label2", 1440, 960, 735, 255, "Mass", centred},
      {"Label3", 2040, 840, 975, 375, "Maximum Number", centred},
      {"Label11", 2880, 840, 855, 375, "Minimum Number", centred},
      {"Label4", 3840, 2520, 735, 255, "Charge", centred},
      {"Text4", 4680, 2520, 615, 375, {}, right},
      {"Label5", 4200, 3000, 1095, 495, "Target  M/Z Range", centred},
      {"Label6", 3840, 3600, 375, 375, "Hi", centred},
      {"Text5", 4320, 3600, 975, 375, {}, right},
      {"Label7", 3840, 4080, 375, 375, "Lo", centred},
      {"Text6", 4320, 4080, 975, 375, {}, right},
      {"Command1", 4080, 4680, 1335, 495, "Calculate", {}},
      {"Command2", 4080, 5280, 1335, 495, "Exit", {}},
      {"Command4", 240, 5400, 1095, 375, "Save Form", {}},
      {"Command3", 1440, 5400, 1095, 375, "Clear Form", {}},
      {"Command5", 2640, 5400, 1215, 375, "Read Form", {}},
      {"Label10", 1080, 6000, 2895, 375, {}, left},
      {"Command7", 3960, 6000, 735, 375, "Help", {}},
      {"Command6", 4800, 6000, 735, 375, "About", {}},
      {"Command8", 120, 6000, 930, 375, "Spectrum...", {}},
  };
  for (int k = 0; k < MaxGroups; ++k) {
    const int top = 1440 + 480 * k;
    const QString index = QStringLiteral("(%1)").arg(k);
    table.push_back({"Text1" + index, 240, top, 1095, 375, {}, right});
    table.push_back({"Text2" + index, 1440, top, 735, 375, {}, right});
    table.push_back({"Text3" + index, 2280, top, 615, 375, {}, right});
    table.push_back({"Text9" + index, 3000, top, 615, 375, {}, left});
  }
  return table;
}

class Form1Layout : public ::testing::Test {
 protected:
  FakePlatform m_platform;
  Form1 m_form{m_platform};
};

TEST_F(Form1Layout, EveryControlStandsAtItsPlaceWithItsCaptionAndAlignment) {
  const std::vector<Placed> table = Form1Table();
  std::set<QString> named;
  for (const Placed& control : table) {
    SCOPED_TRACE(control.Name.toStdString());
    auto* widget = m_form.findChild<QWidget*>(control.Name, Qt::FindDirectChildrenOnly);
    ASSERT_NE(widget, nullptr);
    named.insert(control.Name);
    EXPECT_EQ(widget->geometry(),
              QRect(control.Left / 15, control.Top / 15, control.Width / 15, control.Height / 15));
    if (auto* label = qobject_cast<QLabel*>(widget)) {
      EXPECT_EQ(label->text(), control.Caption);
      EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, control.Align);
      EXPECT_TRUE(label->wordWrap());
    } else if (auto* button = qobject_cast<QPushButton*>(widget)) {
      EXPECT_EQ(button->text(), control.Caption);
      EXPECT_TRUE(button->autoDefault());
    } else if (auto* box = qobject_cast<QLineEdit*>(widget)) {
      EXPECT_EQ(box->alignment() & Qt::AlignHorizontal_Mask, control.Align);
    }
  }
  // No control beyond the layout's.
  for (const QWidget* child : m_form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    EXPECT_EQ(named.count(child->objectName()), 1u) << child->objectName().toStdString();
  }
}

TEST_F(Form1Layout, NoInputCoversAnotherAndLabelsStayReadableBeneathThem) {
  ExpectInputsApartAndInside(m_form);
  ExpectLabelsReadable(m_form);
  ExpectButtonCaptionsFit(m_form);
}

TEST_F(Form1Layout, FixedSizeGreyWindowWithMinimiseAndCloseOnly) {
  EXPECT_EQ(m_form.windowTitle(), "Kestrin");
  EXPECT_EQ(m_form.minimumSize(), QSize(392, 437));
  EXPECT_EQ(m_form.maximumSize(), QSize(392, 437));
  const Qt::WindowFlags flags = m_form.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(m_form.palette().color(QPalette::Window), QColor(192, 192, 192));
  EXPECT_EQ(m_form.parentWidget(), nullptr);
}

TEST_F(Form1Layout, TheIconSaysKtnInRedInsideAGreyFrame) {
  const QImage icon = m_form.windowIcon().pixmap(32, 32).toImage();
  ASSERT_EQ(icon.size(), QSize(32, 32));
  EXPECT_EQ(icon.pixelColor(0, 0), QColor(128, 128, 128));
  EXPECT_EQ(icon.pixelColor(31, 16), QColor(128, 128, 128));
  int red = 0;
  for (int y = 8; y < 24; ++y) {
    for (int x = 4; x < 28; ++x) red += icon.pixelColor(x, y) == QColor(255, 0, 0);
  }
  EXPECT_GT(red, 40);
}

TEST_F(Form1Layout, MsSansSerifOrASimilarSansEverywhereBoldOnlyInTheStatusLine) {
  const std::set<QString> similar = {
      "MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arimo", "Arial", "Helvetica"};
  // Where MS Sans Serif itself is missing, the boxes take a narrow face, so
  // that masses fit them.
  const std::set<QString> narrow = {"MS Sans Serif", "Liberation Sans Narrow", "Arial Narrow"};
  for (const QWidget* child : m_form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    SCOPED_TRACE(child->objectName().toStdString());
    const bool box = qobject_cast<const QLineEdit*>(child) != nullptr;
    EXPECT_TRUE(child->font().families().contains("MS Sans Serif") ||
                child->font().family() == "MS Sans Serif");
    EXPECT_DOUBLE_EQ(child->font().pointSizeF(), 8.25);
    EXPECT_EQ(child->font().bold(), child->objectName() == "Label10");
    EXPECT_EQ((box ? narrow : similar).count(QFontInfo(child->font()).family()), 1u)
        << "resolved to " << QFontInfo(child->font()).family().toStdString()
        << "; scripts/install-deps.sh installs Liberation Sans and Liberation Sans Narrow";
  }
}

TEST_F(Form1Layout, HeadingsAndStatusInWindowTextOtherLabelsInButtonText) {
  const std::set<QString> windowText = {"Label1", "Label2", "Label3", "Label10", "Label11"};
  const QPalette standard = QApplication::palette();
  for (const QLabel* label : m_form.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    const QPalette::ColorRole role =
        windowText.count(label->objectName()) ? QPalette::WindowText : QPalette::ButtonText;
    EXPECT_EQ(label->palette().color(QPalette::WindowText), standard.color(role))
        << label->objectName().toStdString();
    EXPECT_FALSE(label->autoFillBackground());
  }
}

}  // namespace
}  // namespace kestrin::testing
