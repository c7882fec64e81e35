#include "cli/ConsoleHost.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kestrin {
namespace {

// A stream as standard error is: unit-buffered, so that each insertion
// reaches the system as a write of its own, here one piece each.
class Writes : public std::streambuf {
 public:
  std::vector<std::string> Pieces;

 protected:
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    m_piece.append(text, static_cast<std::size_t>(count));
    return count;
  }
  int_type overflow(int_type c) override {
    if (!traits_type::eq_int_type(c, traits_type::eof())) m_piece += traits_type::to_char_type(c);
    return traits_type::not_eof(c);
  }
  int sync() override {
    if (!m_piece.empty()) Pieces.push_back(std::exchange(m_piece, {}));
    return 0;
  }

 private:
  std::string m_piece;
};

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

// Each line, and each rewrite of the terminal's line, is one write: a
// line in pieces costs a system call a piece and can be torn apart by
// another process writing to the same terminal or log.
TEST(ConsoleHost, WritesEachLineWhole) {
  for (const ProgressLines lines : {ProgressLines::Logged, ProgressLines::Rewritten}) {
    Writes errWrites;
    Writes outWrites;
    std::ostream err(&errWrites);
    std::ostream out(&outWrites);
    err.setf(std::ios::unitbuf);
    out.setf(std::ios::unitbuf);
    {
      ConsoleHost host(out, err, lines);
      host.ShowCount({ProgressUnit::Spectra, 9, 10});
      host.ShowCount({ProgressUnit::Spectra, 10, 10});
      host.ShowMessage("a message");
      host.OpenReport("r.txt");
    }
    const std::vector<std::string> logged = {"spectrum 9 of 10\n", "spectrum 10 of 10\n",
                                             "kestrin-report: a message\n"};
    const std::vector<std::string> rewritten = {
        "\rspectrum 9 of 10\rspectrum 9 of 10", "\rspectrum 10 of 10\rspectrum 10 of 10",
        "\r                 \r", "kestrin-report: a message\n"};
    EXPECT_EQ(errWrites.Pieces, lines == ProgressLines::Logged ? logged : rewritten);
    EXPECT_EQ(outWrites.Pieces, std::vector<std::string>{"r.txt\n"});
  }
}

}  // namespace
}  // namespace kestrin
