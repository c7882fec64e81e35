#include "cli/ConsoleHost.h"

#include <gtest/gtest.h>

#include <sstream>

namespace kestrin {
namespace {

TEST(ConsoleHost, PrintsAStatusLineAtEachRepaintThatHasOne) {
  std::ostringstream out, err;
  ConsoleHost host(out, err, ProgressLines::Logged);
  host.ShowStatus("one");
  host.ShowStatus("two");
  host.Repaint();
  host.ShowStatus("");
  host.Repaint();
  host.ShowStatus("three");
  host.Repaint();
  host.ShowMessage("a message");
  host.OpenReport("r.txt");
  EXPECT_EQ(err.str(), "two\nthree\nkestrin-report: a message\n");
  EXPECT_EQ(out.str(), "r.txt\n");
}

TEST(ConsoleHost, OnATerminalRewritesOneLineAndClearsItBeforeAMessage) {
  std::ostringstream out, err;
  ConsoleHost host(out, err, ProgressLines::Rewritten);
  host.ShowStatus("long status");
  host.Repaint();
  host.ShowStatus("short");
  host.Repaint();
  host.ShowMessage("stop");
  EXPECT_EQ(err.str(),
            "\rlong status\rlong status"
            "\rshort      \rshort"
            "\r     \r"
            "kestrin-report: stop\n");
}

// A count is a line of its own at once, in the words the console has
// always printed.
TEST(ConsoleHost, PrintsEachCountAsItsLine) {
  std::ostringstream out, err;
  ConsoleHost host(out, err, ProgressLines::Logged);
  host.ShowCount({ProgressUnit::Spectra, 3, 12});
  host.ShowCount({ProgressUnit::Targets, 1, 2});
  EXPECT_EQ(err.str(), "spectrum 3 of 12\ntarget 1 of 2\n");
}

TEST(ConsoleHost, QuietPrintsNoProgressButMessages) {
  std::ostringstream out, err;
  ConsoleHost host(out, err, ProgressLines::None);
  host.ShowStatus("progress");
  host.Repaint();
  host.ShowMessage("stop");
  host.Finish();
  EXPECT_EQ(err.str(), "kestrin-report: stop\n");
}

}  // namespace
}  // namespace kestrin
