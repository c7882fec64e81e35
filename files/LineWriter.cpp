#include "files/LineWriter.h"

#include <algorithm>

#include "core/NumberConversions.h"

namespace kestrin {

void LineWriter::WriteLine(std::initializer_list<LineItem> items) {
  WriteItems(items.begin(), items.end());
}

void LineWriter::WriteLine(const std::vector<LineItem>& items) {
  WriteItems(items.data(), items.data() + items.size());
}

void LineWriter::WriteItems(const LineItem* first, const LineItem* last) {
  for (const LineItem* item = first; item != last; ++item) {
    const auto& value = item->Value();
    if (const auto* text = std::get_if<std::string>(&value)) {
      Put(*text);
    } else if (const auto* number = std::get_if<double>(&value)) {
      Put(NumberText(*number));
      Put(" ");
    } else {
      const int target = std::max(1, std::get<Tab>(value).Column);
      if (m_column > target) {
        EndLine();
        m_out << std::string(static_cast<size_t>(target - 1), ' ');
        m_column = target;
      } else if (m_column < target) {
        Put(std::string(static_cast<size_t>(target - m_column), ' '));
      }
    }
  }
  EndLine();
}

void LineWriter::Put(std::string_view text) {
  m_out << text;
  m_column += static_cast<int>(text.size());
}

void LineWriter::EndLine() {
  m_out << "\r\n";
  m_column = 1;
}

}  // namespace kestrin
