// The About box and the Help command.
#include "ui/Form2.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "Form1Fixture.h"
#include "LayoutChecks.h"

namespace kestrin::testing {
namespace {

class About : public Form1Fixture {
 protected:
  // Clicks "About" and returns the box it opened.
  Form2* OpenAbout() {
    Click(Controls().Command6);
    Form2* box = m_form->AboutBox();
    EXPECT_NE(box, nullptr);
    return box;
  }
  // Lets the closed box's deferred deletion run.
  static void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(About, ShowsNameVersionAndCreditsInItsOwnWindow) {
  Start();
  Form2* box = OpenAbout();
  ASSERT_NE(box, nullptr);
  const Form2Controls& c = box->Controls();
  EXPECT_EQ(box->windowTitle(), "About KTN");
  EXPECT_EQ(c.Label1->text(), "Kestrin for " + PlatformName());
  EXPECT_EQ(c.Label2->text(), "Version 1.1");
  EXPECT_EQ(c.Label3->text(), "Written by the Kestrin developers");
  EXPECT_EQ(c.Command1->text(), "OK Already");
  EXPECT_EQ(box->parentWidget(), nullptr) << "a child of Form1 would be disabled with it";
  EXPECT_TRUE(box->isVisible());
  EXPECT_TRUE(box->isEnabled());
  EXPECT_FALSE(m_form->isEnabled());
}

TEST_F(About, LooksAsTheLayoutGivesIt) {
  Form2 box(QStringLiteral("Linux"));
  const Form2Controls& c = box.Controls();
  EXPECT_EQ(box.minimumSize(), QSize(307, 117));
  EXPECT_EQ(box.maximumSize(), QSize(307, 117));
  const Qt::WindowFlags flags = box.windowFlags();
  EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
  EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(box.palette().color(QPalette::Window), QColor(0, 0, 255));
  struct Expected {
    QLabel* Label;
    QRect Place;
    QColor Colour;
  };
  for (const Expected& e : {Expected{c.Label1, {16, 16, 265, 17}, QColor(255, 255, 0)},
                            Expected{c.Label2, {80, 32, 145, 17}, Qt::white},
                            Expected{c.Label3, {24, 48, 257, 17}, Qt::white}}) {
    SCOPED_TRACE(e.Label->objectName().toStdString());
    EXPECT_EQ(e.Label->geometry(), e.Place);
    EXPECT_EQ(e.Label->palette().color(QPalette::WindowText), e.Colour);
    EXPECT_EQ(e.Label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(e.Label->font().bold());
    EXPECT_DOUBLE_EQ(e.Label->font().pointSizeF(), 8.25);
  }
  EXPECT_EQ(c.Command1->geometry(), QRect(112, 72, 81, 33));
  EXPECT_FALSE(c.Command1->font().bold());
  ExpectInputsApartAndInside(box);
  ExpectLabelsReadable(box);
  ExpectButtonCaptionsFit(box);
}

TEST_F(About, OkAlreadyClosesTheBoxAndEnablesTheWindow) {
  Start();
  QPointer<Form2> box = OpenAbout();
  Click(box->Controls().Command1);
  EXPECT_TRUE(m_form->isEnabled());
  Flush();
  EXPECT_TRUE(box.isNull());
  EXPECT_EQ(m_form->AboutBox(), nullptr);
}

TEST_F(About, TheCloseControlEnablesTheWindowToo) {
  Start();
  QPointer<Form2> box = OpenAbout();
  box->close();
  EXPECT_TRUE(m_form->isEnabled());
  Flush();
  EXPECT_TRUE(box.isNull());
}

TEST_F(About, ABoxDestroyedWithoutClosingEnablesTheWindowToo) {
  Start();
  delete OpenAbout();
  EXPECT_TRUE(m_form->isEnabled());
  EXPECT_EQ(m_form->AboutBox(), nullptr);
}

TEST_F(About, EnterOrSpaceInAFreshBoxClosesIt) {
  Start();
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    QPointer<Form2> box = OpenAbout();
    box->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(box));
    EXPECT_EQ(QApplication::focusWidget(), box->Controls().Command1);
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_TRUE(m_form->isEnabled()) << key;
    Flush();
    EXPECT_TRUE(box.isNull()) << key;
  }
}

TEST_F(About, EachAboutOpensAFreshBox) {
  Start();
  QPointer<Form2> first = OpenAbout();
  Click(first->Controls().Command1);
  Flush();
  Form2* second = OpenAbout();
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(first.isNull());
  EXPECT_TRUE(second->isVisible());
  EXPECT_EQ(second->Controls().Label2->text(), "Version 1.1");
  EXPECT_FALSE(m_form->isEnabled());
}

using Help = Form1Fixture;

TEST_F(Help, HandsTheViewerTheHelpDocumentByItsFullPath) {
  m_platform.ProgramDir = QStringLiteral(KESTRIN_BUILD_BINDIR);
  Start();
  Click(Controls().Command7);
  ASSERT_EQ(m_platform.Started.size(), 1u);
  EXPECT_EQ(m_platform.Started[0].Program, "xdg-open");
  ASSERT_EQ(m_platform.Started[0].Arguments.size(), 1);
  const QFileInfo document(m_platform.Started[0].Arguments[0]);
  EXPECT_TRUE(document.isAbsolute());
  EXPECT_TRUE(document.isFile()) << document.filePath().toStdString();
  EXPECT_EQ(m_platform.Messages.size(), 1) << "only the start-up hint";
  EXPECT_TRUE(m_form->isEnabled());
}

TEST_F(Help, AViewerThatCannotStartGetsOneMessageAndTheWindowIsReady) {
  Start();
  m_platform.ProgramsStart = false;
  Click(Controls().Command7);
  ASSERT_EQ(m_platform.Messages.size(), 2);
  EXPECT_EQ(m_platform.Messages[1],
            "The xdg-open file reader is not installed.  It can be obtained from "
            "https://www.freedesktop.org/wiki/Software/xdg-utils/");
  EXPECT_TRUE(m_form->isEnabled());
  Click(Controls().Command7);
  EXPECT_EQ(m_platform.Messages.size(), 3);
}

}  // namespace
}  // namespace kestrin::testing
