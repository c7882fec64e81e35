#include "ui/Form2.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPushButton>

#include "core/Version.h"
#include "ui/ClassicFont.h"
#include "ui/Layout.h"

namespace kestrin {
namespace {

QLabel* MakeLabel(QWidget* box, const char* name, const QString& text, const QColor& colour,
                  TwipRect place) {
  auto* label = new QLabel(text, box);
  label->setObjectName(QString::fromLatin1(name));
  label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  label->setGeometry(ToPixels(place));
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

Form2::Form2(const QString& platformName)
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                           Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("Form2"));
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("About KTN"));
  setFixedSize(ToPixels({0, 0, form2::ClientWidth, form2::ClientHeight}).size());
  setFont(ClassicFont(true));
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0, 0, 255));
  setPalette(palette);
  setAutoFillBackground(true);

  const QString program = QString::fromUtf8(ProgramName);
  m_controls.Label1 = MakeLabel(this, "Label1", program + QStringLiteral(" for ") + platformName,
                                QColor(255, 255, 0), form2::Label1);
  m_controls.Label2 =
      MakeLabel(this, "Label2", QStringLiteral("Version ") + QString::fromUtf8(ProgramVersion),
                Qt::white, form2::Label2);
  m_controls.Label3 = MakeLabel(
      this, "Label3", QStringLiteral("Written by the ") + program + QStringLiteral(" developers"),
      Qt::white, form2::Label3);

  auto* command1 = new QPushButton(QStringLiteral("OK Already"), this);
  m_controls.Command1 = command1;
  command1->setObjectName(QStringLiteral("Command1"));
  command1->setFont(ClassicFont(false));
  command1->setGeometry(ToPixels(form2::Command1));
  // A focused button of a plain window takes Enter only with autoDefault.
  command1->setAutoDefault(true);
  command1->setFocus();
  connect(command1, &QPushButton::clicked, this, &QWidget::close);
}

void Form2::closeEvent(QCloseEvent* event) {
  emit Unloaded();
  event->accept();
}

}  // namespace kestrin
