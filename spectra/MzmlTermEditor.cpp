#include "spectra/MzmlTermEditor.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "spectra/XmlTag.h"

namespace kestrin {
namespace {

constexpr std::string_view ArrayTag = "binaryDataArray";
constexpr std::string_view ArrayEnd = "</binaryDataArray>";

// The arrays Kestrin reads, by their terms.
struct ArrayKind {
  std::string_view Accession;
  std::string_view Name;
};
constexpr std::array<ArrayKind, 3> ReadArrays = {{
    {"MS:1000514", "m/z"},
    {"MS:1000515", "intensity"},
    {"MS:1000595", "time"},
}};

// The binary data types this library's mzML reader cannot decode.
constexpr std::array<std::pair<std::string_view, std::string_view>, 2> IntegerTypes = {{
    {"MS:1000519", "32-bit integers"},
    {"MS:1000522", "64-bit integers"},
}};

// The time units a cvParam may name without their accession.
constexpr std::array<std::pair<std::string_view, std::string_view>, 3> TimeUnits = {{
    {"second", "UO:0000010"},
    {"minute", "UO:0000031"},
    {"hour", "UO:0000032"},
}};

// The place of the next "<binary" start tag of an array from `from`.
std::size_t FindBinary(std::string_view text, std::size_t from) {
  while (true) {
    const std::size_t at = text.find("<binary", from);
    if (at == std::string_view::npos || at + 7 >= text.size()) return std::string_view::npos;
    const char next = text[at + 7];
    if (next == '>' || next == '/' || IsXmlBlank(next)) return at;
    from = at + 7;
  }
}

}  // namespace

MzmlTermEditor::MzmlTermEditor(std::function<bool(std::string_view accession)> known,
                               std::string library)
    : m_known(std::move(known)), m_library(std::move(library)) {}

std::optional<std::string> MzmlTermEditor::Problem(std::int64_t place) const {
  return m_problems.At(place);
}

std::size_t MzmlTermEditor::Edit(char* window, std::size_t size, std::int64_t start, bool last) {
  const std::string_view text(window, size);
  // A window that does not follow the last one starts where a parser seeks
  // to, at an element's start, never inside an array.
  if (start != m_next) {
    m_blanking = false;
    m_blanks = start;
  }
  std::size_t handed = size;
  // Blanks the array from `from` to its end tag; false when the end lies
  // beyond the window, whose bytes from `handed` are then given again.
  const auto blankArray = [&](std::size_t from) {
    const std::size_t end = text.find(ArrayEnd, from);
    if (end != std::string_view::npos) {
      Blank(window + from, window + end + ArrayEnd.size());
      m_blanking = false;
      return end + ArrayEnd.size();
    }
    // The end tag may begin in the window's last bytes.
    const std::size_t keep = size - std::min(size, ArrayEnd.size() - 1);
    handed = last || keep <= from ? size : keep;
    Blank(window + from, window + handed);
    m_blanking = true;
    return std::string_view::npos;
  };

  std::size_t at = 0;
  if (m_blanking) at = blankArray(0);
  while (at != std::string_view::npos) {
    std::optional<std::size_t> cut;
    const std::optional<TagPlace> place = NextTag(text, at, cut);
    if (!place) {
      // A tag cut by the window's end is seen whole in the next window.
      if (cut && !last && *cut > 0) handed = *cut;
      break;
    }
    const auto [open, close] = *place;
    const std::string_view tag = text.substr(open, close + 1 - open);
    const std::string_view name = TagName(tag);
    if (name == ArrayTag) {
      const std::size_t binary = FindBinary(text, close);
      if (binary == std::string_view::npos) {
        if (!last && open > 0) {
          handed = open;
          break;
        }
        // A head longer than the window: left to the parser as it is.
        at = close + 1;
        continue;
      }
      std::string problem;
      switch (Judge(text.substr(open, binary - open), problem)) {
        case ArrayVerdict::Keep:
          at = close + 1;
          continue;
        case ArrayVerdict::AsItIs:
          at = binary;
          continue;
        case ArrayVerdict::Unreadable:
          m_problems.Add(m_spectrumBlanks, m_spectrum, std::move(problem));
          break;
        case ArrayVerdict::Skip:
          break;
      }
      at = blankArray(open);
      continue;
    }
    if (name == "spectrum") {
      m_spectrum = start + static_cast<std::int64_t>(open);
      m_spectrumBlanks = m_blanks;
    }
    EditTag(window + open, tag.size());
    at = close + 1;
    m_blanks = start + static_cast<std::int64_t>(at);
  }
  m_next = start + static_cast<std::int64_t>(handed);
  return handed;
}

bool MzmlTermEditor::Known(std::string_view accession) {
  const auto found = m_knownAccessions.find(accession);
  if (found != m_knownAccessions.end()) return found->second;
  const bool known = m_known(accession);
  m_knownAccessions.emplace(accession, known);
  return known;
}

MzmlTermEditor::ArrayVerdict MzmlTermEditor::Judge(std::string_view head, std::string& problem) {
  std::vector<std::string_view> accessions;
  bool groupReference = false;
  for (std::size_t at = head.find('<', 1); at != std::string_view::npos;
       at = head.find('<', at + 1)) {
    const std::size_t close = head.find('>', at);
    if (close == std::string_view::npos) break;
    const std::string_view tag = head.substr(at, close + 1 - at);
    const std::string_view name = TagName(tag);
    if (name == "referenceableParamGroupRef") groupReference = true;
    if (name != "cvParam") continue;
    for (const XmlAttribute& attribute : Attributes(tag)) {
      if (attribute.Name == "accession") accessions.push_back(attribute.Value);
    }
  }
  const auto kind = std::find_if(ReadArrays.begin(), ReadArrays.end(), [&](const ArrayKind& k) {
    return std::find(accessions.begin(), accessions.end(), k.Accession) != accessions.end();
  });
  if (kind == ReadArrays.end()) return groupReference ? ArrayVerdict::AsItIs : ArrayVerdict::Skip;
  const std::string array = "its " + std::string(kind->Name) + " array ";
  for (const std::string_view accession : accessions) {
    if (!Known(accession)) {
      problem = array + "is described by the term " + std::string(accession) + ", which " +
                m_library + " does not know";
      return ArrayVerdict::Unreadable;
    }
    for (const auto& [type, words] : IntegerTypes) {
      if (accession != type) continue;
      problem = array + "is stored as " + std::string(words) + " (" + std::string(type) +
                "), which " + m_library + " cannot decode";
      return ArrayVerdict::Unreadable;
    }
  }
  return ArrayVerdict::Keep;
}

void MzmlTermEditor::EditTag(char* tag, std::size_t size) {
  const std::string_view text(tag, size);
  const std::string_view name = TagName(text);
  const std::vector<XmlAttribute> attributes = Attributes(text);
  std::vector<bool> kept(attributes.size(), true);
  const XmlAttribute* unitName = nullptr;
  bool unitAccession = false;
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const XmlAttribute& attribute = attributes[i];
    if (attribute.Name == "unitName") unitName = &attribute;
    if (attribute.Name == "unitAccession") unitAccession = true;
    if ((attribute.Name == "accession" || attribute.Name == "unitAccession") &&
        !Known(attribute.Value)) {
      Blank(tag + attribute.Begin, tag + attribute.End);
      kept[i] = false;
    }
  }
  if (name != "cvParam" || unitAccession || unitName == nullptr) return;
  const auto unit = std::find_if(TimeUnits.begin(), TimeUnits.end(),
                                 [&](const auto& u) { return u.first == unitName->Value; });
  if (unit == TimeUnits.end()) return;
  // The tag again with what ProteoWizard reads of it (accession, value) and
  // the unit's accession, when that fits in its bytes.
  std::string rewritten = "<cvParam";
  for (std::size_t i = 0; i < attributes.size(); ++i) {
    const std::string_view attribute = attributes[i].Name;
    if (!kept[i] || attribute == "cvRef" || attribute == "name" || attribute == "unitCvRef" ||
        attribute == "unitName") {
      continue;
    }
    rewritten += ' ';
    rewritten += text.substr(attributes[i].Begin, attributes[i].End - attributes[i].Begin);
  }
  rewritten += " unitAccession=\"";
  rewritten += unit->second;
  rewritten += '"';
  const std::string_view ending = text.ends_with("/>") ? "/>" : ">";
  if (rewritten.size() + ending.size() > size) return;
  rewritten.resize(size - ending.size(), ' ');
  rewritten += ending;
  std::copy(rewritten.begin(), rewritten.end(), tag);
}

}  // namespace kestrin
