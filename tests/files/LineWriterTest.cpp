#include "files/LineWriter.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>
#include <vector>

namespace kestrin {
namespace {

struct LineCase {
  const char* Name;
  std::vector<LineItem> Items;
  std::string Expected;
  // Names the case in test output, instead of its bytes.
  friend void PrintTo(const LineCase& c, std::ostream* out) { *out << c.Name; }
};

std::string Written(const std::vector<LineItem>& items) {
  std::ostringstream out;
  LineWriter writer(out);
  writer.WriteLine(items);
  return out.str();
}

class LineWriterLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(LineWriterLine, WritesTheExpectedBytes) {
  EXPECT_EQ(Written(GetParam().Items), GetParam().Expected);
}

const LineCase LineCases[] = {
    {"EmptyTextIsAnEmptyLine", {""}, "\r\n"},
    {"NoItemsIsAnEmptyLine", {}, "\r\n"},
    {"TextsSideBySide", {"Mass", ",", "A"}, "Mass,A\r\n"},
    {"TabBeforeColumnPads", {"Mass", Tab{10}, "A"}, "Mass     A\r\n"},
    {"TabAtColumnWritesNothing", {"123456789", Tab{10}, "A"}, "123456789A\r\n"},
    {"TabOnePastColumnBreaksLine", {"1234567890", Tab{10}, "A"}, "1234567890\r\n         A\r\n"},
    {"TabPastColumnBreaksLine", {"123456789012", Tab{10}, "A"}, "123456789012\r\n         A\r\n"},
    {"TabAfterBreakCountsFromNewLine",
     {"123456789012", Tab{10}, "A", Tab{18}, "B"},
     "123456789012\r\n         A       B\r\n"},
    {"TabThenEmptyTextLeavesTrailingBlanks", {"Mass", Tab{10}, ""}, "Mass     \r\n"},
    {"TabsOnlyLeaveLastTabMinusOneBlanks",
     {Tab{18}, "", Tab{24}, ""},
     std::string(23, ' ') + "\r\n"},
    {"TabOneAtLineStartWritesNothing", {Tab{1}, "A"}, "A\r\n"},
    {"TabOneMidLineBreaksWithNoBlanks", {"AB", Tab{1}, "C"}, "AB\r\nC\r\n"},
    {"ConsecutiveTabs", {"A", Tab{10}, Tab{18}, "B"}, "A" + std::string(16, ' ') + "B\r\n"},
    {"NumbersWithCommas",
     {LineItem::Number(1), ",", LineItem::Number(500), ",", LineItem::Number(100)},
     " 1 , 500 , 100 \r\n"},
    {"NegativeNumberHasNoLeadingBlank", {LineItem::Number(-2), "|"}, "-2 |\r\n"},
    {"ZeroNumber", {LineItem::Number(0), "|"}, " 0 |\r\n"},
    {"FractionNumber", {LineItem::Number(500.5), "|"}, " 500.5 |\r\n"},
    {"FractionBelowOne", {LineItem::Number(0.25), "|"}, " 0.25 |\r\n"},
    {"FifteenDigitRatio", {LineItem::Number(100.0 / 3), "|"}, " 33.3333333333333 |\r\n"},
    {"LargeNumberInExponentForm", {LineItem::Number(1e15), "|"}, " 1E+15 |\r\n"},
    {"NumberCountsItsBlanksForTabs", {LineItem::Number(1), Tab{4}, "X"}, " 1 X\r\n"},
    {"NumberPastTabBreaksLine",
     {LineItem::Number(123456789), Tab{10}, "X"},
     " 123456789 \r\n         X\r\n"},
    {"TextIsWrittenUnchanged", {"a\tb \"c\" \xE9"}, "a\tb \"c\" \xE9\r\n"},
};

INSTANTIATE_TEST_SUITE_P(Cases, LineWriterLine, ::testing::ValuesIn(LineCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(LineWriter, ColumnStartsAtOneAfterEveryLine) {
  std::ostringstream out;
  LineWriter writer(out);
  EXPECT_EQ(writer.Column(), 1);
  writer.WriteLine({"123456789012", Tab{10}, "A"});
  EXPECT_EQ(writer.Column(), 1);
  // A tab on the second line counts from that line's start, not the first's.
  writer.WriteLine({"AB", Tab{5}, "C"});
  EXPECT_EQ(out.str(), "123456789012\r\n         A\r\nAB  C\r\n");
}

}  // namespace
}  // namespace kestrin
