// Writing lines of items lined up at column tabs.
#pragma once

#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kestrin {

// A tab item: the next item starts in this 1-based column.
struct Tab {
  int Column;
};

// One item of a line: a text written unchanged, a number written as its
// NumberText and one blank, or a tab.
class LineItem {
 public:
  LineItem(std::string_view text) : m_item(std::string(text)) {}
  LineItem(const std::string& text) : m_item(text) {}
  LineItem(const char* text) : m_item(std::string(text)) {}
  LineItem(Tab tab) : m_item(tab) {}
  static LineItem Number(double number) { return LineItem(number); }

  const std::variant<std::string, double, Tab>& Value() const { return m_item; }

 private:
  explicit LineItem(double number) : m_item(number) {}
  std::variant<std::string, double, Tab> m_item;
};

// Writes lines to a stream, byte for byte: items side by side with nothing
// between them, each line ended by CR LF. Tab(n) pads with blanks to column
// n; a line already past column n is ended there and the next item starts in
// column n of a new line, after n - 1 blanks. Lines have no width limit.
// Failures show in the stream's state; the caller checks it.
class LineWriter {
 public:
  explicit LineWriter(std::ostream& out) : m_out(out) {}

  void WriteLine(std::initializer_list<LineItem> items);
  void WriteLine(const std::vector<LineItem>& items);

  // The column at which the next character would stand; 1 after a line end.
  int Column() const { return m_column; }

 private:
  void WriteItems(const LineItem* first, const LineItem* last);
  void Put(std::string_view text);
  void EndLine();

  std::ostream& m_out;
  int m_column = 1;
};

}  // namespace kestrin
