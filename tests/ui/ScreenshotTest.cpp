// Pictures of both windows for the user guide and for looking at the
// layout: written as PNG files into the build folder's screenshots/.
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>

#include "Form1Fixture.h"
#include "ui/Form2.h"

namespace kestrin::testing {
namespace {

const QString Folder = QStringLiteral(KESTRIN_SCREENSHOT_DIR);

void Save(QWidget& window, const QString& name) {
  ASSERT_TRUE(QDir().mkpath(Folder));
  const QPixmap picture = window.grab();
  EXPECT_EQ(picture.size(), window.size());
  EXPECT_TRUE(picture.save(Folder + u'/' + name, "PNG")) << name.toStdString();
}

using Screenshot = Form1Fixture;

TEST_F(Screenshot, OfBothWindows) {
  Start("A,100\r\nB,57\r\n");
  Type(Controls().Text1[1], "B");
  Type(Controls().Text3[1], "3");
  Save(*m_form, QStringLiteral("Form1.png"));
  Click(Controls().Command6);
  ASSERT_NE(m_form->AboutBox(), nullptr);
  Save(*m_form->AboutBox(), QStringLiteral("Form2.png"));
}

}  // namespace
}  // namespace kestrin::testing
