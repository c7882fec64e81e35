#include "files/PeakList.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "files/FileError.h"

namespace kestrin {
namespace {

using ::testing::ElementsAre;

std::vector<ListedPeak> Parse(const std::string& text) {
  std::istringstream in(text);
  return ParsePeakList(in, "peaks.txt");
}

MATCHER_P3(IsPeak, line, mz, label, "") {
  return arg.LineNumber == line && arg.Mz == mz && arg.Label == label;
}

TEST(PeakList, SkipsCommentsBlankLinesAndTheHeaderAndSplitsOnBlanksTabsAndCommas) {
  EXPECT_THAT(Parse("# exported peaks\r\n"
                    "m/z,intensity,label\r\n"
                    "1622.58,1.5e5,Hex5HexNAc4\r\n"
                    "\r\n"
                    "   \t\r\n"
                    "1624.64\t200\t\"HexNAc8, odd\"\n"
                    "811.79  300  2+ ion \r"
                    "  # indented comment\n"
                    "+500 , , no intensity\n"
                    "1000.5\n"
                    "734.2 Hex3 only a label"),
              ElementsAre(IsPeak(3, 1622.58, "Hex5HexNAc4"), IsPeak(6, 1624.64, "HexNAc8, odd"),
                          IsPeak(7, 811.79, "2+ ion"), IsPeak(9, 500, ", no intensity"),
                          IsPeak(10, 1000.5, ""), IsPeak(11, 734.2, "Hex3 only a label")));
}

struct PeakListErrorCase {
  const char* What;
  const char* Text;
  const char* Message;
  friend void PrintTo(const PeakListErrorCase& c, std::ostream* out) { *out << c.What; }
};

class PeakListError : public ::testing::TestWithParam<PeakListErrorCase> {};

TEST_P(PeakListError, NamesTheFileTheLineAndTheReason) {
  try {
    Parse(GetParam().Text);
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(), GetParam().Message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PeakListError,
    ::testing::Values(PeakListErrorCase{"BadNumber", "mz\n1500\n15OO.2 x\n",
                                        "peaks.txt: line 3: the m/z \"15OO.2\" is not a number"},
                      PeakListErrorCase{"SecondHeader", "mz\nlabel\n",
                                        "peaks.txt: line 2: the m/z \"label\" is not a number"},
                      PeakListErrorCase{"HeaderAfterAPeak", "1500\nmz\n",
                                        "peaks.txt: line 2: the m/z \"mz\" is not a number"},
                      PeakListErrorCase{"Infinite", "1e999\n",
                                        "peaks.txt: the peak list holds no peak"},
                      PeakListErrorCase{"OnlyComments", "# nothing\n\n",
                                        "peaks.txt: the peak list holds no peak"},
                      PeakListErrorCase{"Empty", "", "peaks.txt: the peak list holds no peak"}),
    [](const auto& info) { return std::string(info.param.What); });

}  // namespace
}  // namespace kestrin
