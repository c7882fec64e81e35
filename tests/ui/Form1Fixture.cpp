#include "Form1Fixture.h"

#include <QClipboard>
#include <QGuiApplication>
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
    return;
  }
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar character = text[i];
    if (character.unicode() < 0x80) {
      QTest::keyClick(edit, character.toLatin1());
    } else {
      // Qt Test knows the keys of ASCII only; any other character comes as
      // the text of a key event, as a keyboard layout or input method sends
      // it, a character beyond U+FFFF as its two halves at once.
      const qsizetype length =
          character.isHighSurrogate() && i + 1 < text.size() ? qsizetype{2} : qsizetype{1};
      QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, text.mid(i, length), Qt::NoModifier);
      i += length - 1;
    }
    QCoreApplication::processEvents();
  }
}

void Form1Fixture::Paste(QWidget* box, const QString& text) {
  QGuiApplication::clipboard()->setText(text);
  box->setFocus();
  QTest::keySequence(box, QKeySequence::Paste);
  QCoreApplication::processEvents();
}

}  // namespace kestrin::testing
