#include "spectra/MzxmlTimeEditor.h"

#include <charconv>
#include <cmath>
#include <system_error>

#include "spectra/XmlTag.h"

namespace kestrin {
namespace {

// A decimal number, all of `text`: how ProteoWizard reads a time.
std::optional<double> Decimal(std::string_view text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// "PT<seconds>S", the one duration ProteoWizard reads.
bool InSeconds(std::string_view text) {
  return text.size() > 3 && text.starts_with("PT") && text.ends_with('S') &&
         Decimal(text.substr(2, text.size() - 3));
}

}  // namespace

std::optional<double> DurationSeconds(std::string_view text) {
  if (!text.starts_with("PT") || text.size() == 2) return std::nullopt;
  constexpr std::pair<char, double> Parts[] = {{'H', 3600}, {'M', 60}, {'S', 1}};
  double seconds = 0;
  std::size_t at = 2;
  for (const auto& [unit, size] : Parts) {
    const std::size_t end = text.find(unit, at);
    if (end == std::string_view::npos) continue;
    const std::optional<double> count = Decimal(text.substr(at, end - at));
    if (!count || *count < 0 || !std::isfinite(*count)) return std::nullopt;
    seconds += *count * size;
    at = end + 1;
  }
  if (at != text.size()) return std::nullopt;
  return seconds;
}

std::size_t MzxmlTimeEditor::Edit(char* window, std::size_t size, std::int64_t start, bool last) {
  const std::string_view text(window, size);
  if (start != m_next) m_blanks = start;
  std::size_t at = 0;
  while (true) {
    std::optional<std::size_t> cut;
    const std::optional<TagPlace> place = NextTag(text, at, cut);
    if (!place) {
      // A tag cut by the window's end is seen whole in the next window.
      const std::size_t handed = cut && !last && *cut > 0 ? *cut : size;
      m_next = start + static_cast<std::int64_t>(handed);
      return handed;
    }
    const std::string_view tag = text.substr(place->Open, place->Close + 1 - place->Open);
    if (TagName(tag) == "scan") {
      for (const XmlAttribute& attribute : Attributes(tag)) {
        if (attribute.Name != "retentionTime" || InSeconds(attribute.Value)) continue;
        m_times.Add(m_blanks, start + static_cast<std::int64_t>(place->Open),
                    std::string(attribute.Value));
        Blank(window + place->Open + attribute.Begin, window + place->Open + attribute.End);
      }
    }
    at = place->Close + 1;
    m_blanks = start + static_cast<std::int64_t>(at);
  }
}

std::optional<std::string> MzxmlTimeEditor::RetentionTime(std::int64_t place) const {
  return m_times.At(place);
}

}  // namespace kestrin
