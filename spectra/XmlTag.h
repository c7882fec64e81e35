// The tags of XML text in a window, read as far as editing them needs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

bool IsXmlBlank(char c);

// Writes blanks over `from` to before `to`.
void Blank(char* from, char* to);

// A tag's name: "<cvParam a=..." gives "cvParam".
std::string_view TagName(std::string_view tag);

struct XmlAttribute {
  std::size_t Begin = 0;  // the place in the tag of its name
  std::size_t End = 0;    // one past its closing quote
  std::string_view Name;
  std::string_view Value;
};

// The attributes of `tag`, "<name a="v" b='w'/>", as far as they read.
std::vector<XmlAttribute> Attributes(std::string_view tag);

// The places of a tag's "<" and ">".
struct TagPlace {
  std::size_t Open = 0;
  std::size_t Close = 0;
};

// The next tag of `text` from `at`. Nothing when there is none, or when the
// next one is cut by the end of `text`: `cut` is then its place.
std::optional<TagPlace> NextTag(std::string_view text, std::size_t at,
                                std::optional<std::size_t>& cut);

// Notes on elements by their start tags, found again from the place a
// file's index gives for one: the tag's own, or one in the blanks before it.
class ElementNotes {
 public:
  // A note on the element whose start tag is at `tag`, after blanks from
  // `blanks`; a note there already stays.
  void Add(std::int64_t blanks, std::int64_t tag, std::string note);
  std::optional<std::string> At(std::int64_t place) const;

 private:
  std::map<std::int64_t, std::pair<std::int64_t, std::string>> m_notes;  // by the tag's place
};

}  // namespace kestrin
