#include "Form1Fixture.h"

#include <QLineEdit>
#include <QTest>

namespace kestrin::testing {

void Form1Fixture::Start(const std::string& table) {
  if (!table.empty()) WriteBytes(m_dir.File("groupmass.txt"), table);
  m_form = std::make_unique<Form1>(m_platform);
  m_form->Load();
  m_form->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(m_form.get()));
}

void Form1Fixture::Click(QWidget* button) { QTest::mouseClick(button, Qt::LeftButton); }

void Form1Fixture::Type(QWidget* box, const QString& text) {
  auto* edit = qobject_cast<QLineEdit*>(box);
  ASSERT_NE(edit, nullptr);
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty()) {
    QTest::keyClick(edit, Qt::Key_Delete);
  } else {
    QTest::keyClicks(edit, text);
  }
}

}  // namespace kestrin::testing
