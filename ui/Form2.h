// The About box: the program's name, version and credits.
#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace kestrin {

// The controls of the About box, under their own names.
struct Form2Controls {
  QLabel* Label1 = nullptr;         // "Kestrin for <platform>"
  QLabel* Label2 = nullptr;         // "Version 1.1"
  QLabel* Label3 = nullptr;         // the credits line
  QPushButton* Command1 = nullptr;  // "OK Already"
};

// A window of its own, never a child of the main window: a disabled parent
// would disable the box too. It deletes itself when closed.
class Form2 : public QWidget {
  Q_OBJECT

 public:
  // `platformName` completes the first label: "Kestrin for Linux".
  explicit Form2(const QString& platformName);

  const Form2Controls& Controls() const { return m_controls; }

 signals:
  // The box is being closed, by "OK Already" or by its close control.
  void Unloaded();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  Form2Controls m_controls;
};

}  // namespace kestrin
