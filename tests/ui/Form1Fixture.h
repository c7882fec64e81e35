// A main window started in a fresh current directory, on the fake platform.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "FakePlatform.h"
#include "support/TempDir.h"
#include "ui/Form1.h"

namespace kestrin::testing {

class Form1Fixture : public ::testing::Test {
 protected:
  // Writes `table` as "groupmass.txt" (none when it is empty), then creates
  // the window and runs its start-up.
  void Start(const std::string& table = "");

  const Form1Controls& Controls() const { return m_form->Controls(); }
  // A path inside the test's folder.
  QString PathOf(const std::string& name) const { return QString::fromStdString(m_dir.File(name)); }
  // Clicks a button with the mouse, as a user would.
  static void Click(QWidget* button);
  // Replaces a box's text by typing, key by key, any character; the event
  // loop runs after each key, as between a user's keystrokes.
  static void Type(QWidget* box, const QString& text);
  // Pastes `text` at the box's cursor through the clipboard and the paste
  // key, then lets the event loop run.
  static void Paste(QWidget* box, const QString& text);

  TempDir m_dir;
  CurrentDirectory m_cwd{m_dir.Path()};
  FakePlatform m_platform;
  std::unique_ptr<Form1> m_form;
};

}  // namespace kestrin::testing
