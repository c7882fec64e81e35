#include "spectra/XmlTag.h"

#include <algorithm>
#include <utility>

namespace kestrin {

bool IsXmlBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

void Blank(char* from, char* to) { std::fill(from, to, ' '); }

std::string_view TagName(std::string_view tag) {
  std::size_t end = 1;
  while (end < tag.size() && !IsXmlBlank(tag[end]) && tag[end] != '/' && tag[end] != '>') ++end;
  return tag.substr(1, end - 1);
}

std::vector<XmlAttribute> Attributes(std::string_view tag) {
  std::vector<XmlAttribute> attributes;
  std::size_t at = 1 + TagName(tag).size();
  while (true) {
    while (at < tag.size() && IsXmlBlank(tag[at])) ++at;
    const std::size_t begin = at;
    while (at < tag.size() && tag[at] != '=' && !IsXmlBlank(tag[at]) && tag[at] != '/' &&
           tag[at] != '>') {
      ++at;
    }
    if (at == begin || at + 1 >= tag.size() || tag[at] != '=') return attributes;
    const char quote = tag[at + 1];
    if (quote != '"' && quote != '\'') return attributes;
    const std::size_t close = tag.find(quote, at + 2);
    if (close == std::string_view::npos) return attributes;
    attributes.push_back(
        {begin, close + 1, tag.substr(begin, at - begin), tag.substr(at + 2, close - at - 2)});
    at = close + 1;
  }
}

std::optional<TagPlace> NextTag(std::string_view text, std::size_t at,
                                std::optional<std::size_t>& cut) {
  const std::size_t open = text.find('<', at);
  if (open == std::string_view::npos) return std::nullopt;
  const std::size_t close = text.find('>', open);
  if (close == std::string_view::npos) {
    cut = open;
    return std::nullopt;
  }
  return TagPlace{open, close};
}

void ElementNotes::Add(std::int64_t blanks, std::int64_t tag, std::string note) {
  m_notes.try_emplace(tag, blanks, std::move(note));
}

std::optional<std::string> ElementNotes::At(std::int64_t place) const {
  const auto found = m_notes.lower_bound(place);
  if (found == m_notes.end() || found->second.first > place) return std::nullopt;
  return found->second.second;
}

}  // namespace kestrin
