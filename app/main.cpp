#include <QApplication>

#include "ui/Form1.h"
#include "ui/KestrinIcon.h"
#include "ui/SystemPlatform.h"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setWindowIcon(kestrin::KestrinIcon());
  kestrin::SystemPlatform platform;
  kestrin::Form1 window(platform);
  window.Load();
  return QApplication::exec();
}
