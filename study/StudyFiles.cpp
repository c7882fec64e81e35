/*
 * Writes and reads three line-based text files, each a header line followed by records that start
 * with a keyword and separate their fields with tabs. Writers build the whole text in a string
 * through the Put functions and Emit it once; readers step through the lines with a Records
 * object, which throws at the first line that does not fit. PutFeature and Records::Feature are
 * the two halves of one layout that all three files share, so they must change together, along
 * with FeatureFields. Aligned features borrow that layout by way of a StudyFeature.
 */
#include "study/StudyFiles.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "files/FileError.h"
#include "files/TextFiles.h"

namespace kestrin {
namespace {

// Records compares the whole first line with this, so a file with another number after the tab is
// refused.
constexpr std::string_view RunHeader = "kestrin-study-run\t1";
constexpr std::string_view AlignmentHeader = "kestrin-study-alignment\t1";
constexpr std::string_view FillsHeader = "kestrin-study-fills\t1";

// ---- writing: into a text of its own, numbers through to_chars, so
// that no stream's locale touches them.

void PutDouble(std::string& out, double value) {
  // Gives the shortest hexadecimal form that reads back as the same double, without a 0x prefix:
  // 1.5 becomes 1.8p+0.
  char text[64];
  out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::hex).ptr);
}

template <typename Integer>
void PutWhole(std::string& out, Integer value) {
  // A 64-bit integer takes at most 20 characters, sign included.
  char text[24];
  out.append(text, std::to_chars(text, text + sizeof text, value).ptr);
}

// Nothing becomes an empty field, which Records::Optional turns back into nothing; a value of 0 is
// written as 0p+0 and stays distinct from it.
void PutOptional(std::string& out, const std::optional<double>& value) {
  if (value) PutDouble(out, *value);
}

// The tab-separated fields are counts, formula, apex, start, end, area, isotope score, mass error
// and ions. The ions nest three more separators: 2:1:1.8p+8 1.9p+8;5:2: is two ions, the second
// without m/z values. None of these separators can occur in a finite number written here.
void PutFeature(std::string& out, const StudyFeature& feature) {
  for (std::size_t k = 0; k < feature.Counts.size(); ++k) {
    if (k > 0) out += ',';
    PutWhole(out, feature.Counts[k]);
  }
  out += '\t';
  AppendHillFormula(out, feature.Formula);
  for (const std::optional<double>& time : {feature.RtApex, feature.RtStart, feature.RtEnd}) {
    out += '\t';
    PutOptional(out, time);
  }
  out += '\t';
  PutDouble(out, feature.Area);
  out += '\t';
  PutOptional(out, feature.IsotopeScore);
  out += '\t';
  PutOptional(out, feature.ErrorPpm);
  out += '\t';
  for (std::size_t i = 0; i < feature.Ions.size(); ++i) {
    const StudyIon& ion = feature.Ions[i];
    if (i > 0) out += ';';
    PutWhole(out, ion.IonPosition);
    out += ':';
    PutWhole(out, ion.Charge);
    out += ':';
    for (std::size_t p = 0; p < ion.IsotopeMz.size(); ++p) {
      if (p > 0) out += ' ';
      PutDouble(out, ion.IsotopeMz[p]);
    }
  }
}

void Emit(std::ostream& out, const std::string& text) {
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

// ---- reading

std::vector<std::string_view> Split(std::string_view text, char separator) {
  // There is always one part more than there are separators: a,,b gives three parts with an empty
  // middle one, and an empty text gives one empty part. So front() always exists, but a field that
  // may be an empty list has to be tested before it is split. The parts are views into the
  // caller's text.
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// A cursor over the lines of a file, read whole at construction. Take and TakeRest hand out views
// into m_lines, which does not change afterwards, so fields stay valid while the Records object
// lives and must be copied to outlast it. A value is parsed after its line is taken and before the
// next is, because the one-argument Fail names the line last taken.
class Records {
 public:
  Records(std::istream& in, std::string path, std::string_view header)
      : m_lines(SplitLines(in)), m_path(std::move(path)) {
    if (m_lines.empty() || m_lines.front() != header) {
      Fail(1, "this is not the file of a study's step it should be: its first line must be \"" +
                  std::string(header.substr(0, header.find('\t'))) + "\" and the version 1");
    }
    m_next = 1;
  }

  bool AtEnd() const { return m_next == m_lines.size(); }
  // m_next is the zero-based index of the next line, and thereby the one-based number of the last
  // one taken.
  int LineNumber() const { return static_cast<int>(m_next); }  // of the line last taken

  // The fields of the next line, which must start with `keyword`.
  std::vector<std::string_view> Take(std::string_view keyword, std::size_t fields) {
    if (AtEnd())
      Fail(LineNumber() + 1, "the file ends before its \"" + std::string(keyword) + "\" line");
    const std::string& line = m_lines[m_next++];
    std::vector<std::string_view> parts = Split(line, '\t');
    if (parts.front() != keyword) {
      Fail(LineNumber(), "a \"" + std::string(keyword) + "\" line is due here, not \"" +
                             std::string(parts.front().substr(0, 40)) + "\"");
    }
    parts.erase(parts.begin());
    // 0 stands for any number of fields: a correction line is as long as its knots make it.
    if (fields != 0 && parts.size() != fields) {
      Fail(LineNumber(), std::to_string(parts.size()) + " fields after \"" + std::string(keyword) +
                             "\" where " + std::to_string(fields) + " are due");
    }
    return parts;
  }
  // The rest of the next line after `keyword` and a tab.
  std::string_view TakeRest(std::string_view keyword) {
    if (AtEnd())
      Fail(LineNumber() + 1, "the file ends before its \"" + std::string(keyword) + "\" line");
    const std::string_view line = m_lines[m_next++];
    // Only the first tab separates here, so a sample name that contains tabs comes back whole.
    if (line.substr(0, keyword.size()) != keyword || line.size() <= keyword.size() ||
        line[keyword.size()] != '\t') {
      Fail(LineNumber(), "a \"" + std::string(keyword) + "\" line is due here");
    }
    return line.substr(keyword.size() + 1);
  }
  [[noreturn]] void Fail(int line, const std::string& cause) const {
    throw FileError(FileError::Kind::Layout, m_path, "line " + std::to_string(line) + ": " + cause);
  }
  [[noreturn]] void Fail(const std::string& cause) const { Fail(LineNumber(), cause); }

  double Double(std::string_view field, const char* what) const {
    double value = 0;
    const auto [end, error] =
        std::from_chars(field.data(), field.data() + field.size(), value, std::chars_format::hex);
    // The whole field must be used up, so 1.8p+0x is refused; from_chars also accepts inf and nan,
    // which isfinite turns away.
    if (field.empty() || error != std::errc() || end != field.data() + field.size() ||
        !std::isfinite(value)) {
      Fail("the " + std::string(what) + " \"" + std::string(field.substr(0, 40)) +
           "\" is not a finite number written in hexadecimal");
    }
    return value;
  }
  std::optional<double> Optional(std::string_view field, const char* what) const {
    if (field.empty()) return std::nullopt;
    return Double(field, what);
  }
  template <typename Integer>
  Integer Whole(std::string_view field, const char* what) const {
    Integer value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    // A value that does not fit Integer is refused, not cut down: 40000 fails as a std::int16_t
    // count, and so does a minus sign for an unsigned type.
    if (field.empty() || error != std::errc() || end != field.data() + field.size()) {
      Fail("the " + std::string(what) + " \"" + std::string(field.substr(0, 40)) +
           "\" is not a whole number in range");
    }
    return value;
  }

  // `first` is the position of the counts among the fields: 0 for a run's feature, 1 where a
  // feature number comes before them. Fields up to first + 8 are read unchecked, so the caller
  // must have had Take verify their number.
  StudyFeature Feature(const std::vector<std::string_view>& fields, std::size_t first) const {
    StudyFeature feature;
    const std::vector<std::string_view> counts = Split(fields[first], ',');
    if (counts.size() != feature.Counts.size()) {
      Fail(std::to_string(counts.size()) + " counts where " +
           std::to_string(feature.Counts.size()) + " are due");
    }
    for (std::size_t k = 0; k < counts.size(); ++k) {
      feature.Counts[k] = Whole<std::int16_t>(counts[k], "count");
    }
    if (!fields[first + 1].empty()) {
      // Turned into a FileError, so that a bad formula is reported with path and line like any
      // other bad field.
      try {
        feature.Formula = ParseFormula(fields[first + 1]);
      } catch (const NotationError& error) {
        Fail(error.what());
      }
      if (feature.Formula.HasNegativeCount()) Fail("the formula has a negative count");
    }
    feature.RtApex = Optional(fields[first + 2], "apex");
    feature.RtStart = Optional(fields[first + 3], "start");
    feature.RtEnd = Optional(fields[first + 4], "end");
    feature.Area = Double(fields[first + 5], "area");
    feature.IsotopeScore = Optional(fields[first + 6], "isotope score");
    feature.ErrorPpm = Optional(fields[first + 7], "mass error");
    if (!fields[first + 8].empty()) {
      for (const std::string_view entry : Split(fields[first + 8], ';')) {
        const std::vector<std::string_view> parts = Split(entry, ':');
        if (parts.size() != 3) Fail("an ion is not \"position:charge:m/z ...\"");
        StudyIon ion;
        ion.IonPosition = Whole<std::size_t>(parts[0], "ion position");
        ion.Charge = Whole<int>(parts[1], "charge");
        if (ion.Charge == 0) Fail("an ion of charge 0");
        if (!feature.Ions.empty() && feature.Ions.back().IonPosition >= ion.IonPosition) {
          Fail("the ions are not in increasing positions");
        }
        // An ion may have no m/z values; splitting the empty text would give one empty part, which
        // Double refuses.
        if (!parts[2].empty()) {
          for (const std::string_view mz : Split(parts[2], ' ')) {
            ion.IsotopeMz.push_back(Double(mz, "m/z"));
          }
        }
        feature.Ions.push_back(std::move(ion));
      }
    }
    return feature;
  }

 private:
  std::vector<std::string> m_lines;
  std::string m_path;
  std::size_t m_next = 0;
};

// The number of fields PutFeature writes. A fill line has one more, for its number, and an aligned
// line two more, for its number and its Found list.
constexpr std::size_t FeatureFields = 9;

}  // namespace

void WriteStudyRun(std::ostream& out, const std::string& sample, const StudyRun& run) {
  std::string text(RunHeader);
  text += "\nsample\t" + sample + "\ntimes\t" + (run.HasTimes ? "yes" : "no") + "\noffset\t";
  PutDouble(text, run.MassOffsetPpm);
  text += '\n';
  for (const StudyFeature& feature : run.Features) {
    text += "feature\t";
    PutFeature(text, feature);
    text += '\n';
  }
  Emit(out, text);
}

NamedStudyRun ReadStudyRun(std::istream& in, const std::string& path) {
  Records records(in, path, RunHeader);
  NamedStudyRun named;
  // Copied, as the view ends with `records` when the function returns.
  named.Sample = std::string(records.TakeRest("sample"));
  const std::string_view times = records.Take("times", 1).front();
  if (times != "yes" && times != "no") records.Fail("times must be \"yes\" or \"no\"");
  named.Run.HasTimes = times == "yes";
  named.Run.MassOffsetPpm = records.Double(records.Take("offset", 1).front(), "offset");
  while (!records.AtEnd()) {
    named.Run.Features.push_back(records.Feature(records.Take("feature", FeatureFields), 0));
  }
  return named;
}

void WriteStudyAlignment(std::ostream& out, const StudyAlignment& alignment) {
  std::string text(AlignmentHeader);
  text += "\nruns\t";
  PutWhole(text, alignment.Corrections.size());
  text += '\n';
  for (const RetentionCorrection& correction : alignment.Corrections) {
    text += "correction";
    // Keyword and tab alone make one empty field, which ReadStudyAlignment reads as a default
    // correction.
    if (correction.Knots().empty()) text += '\t';
    for (const RetentionCorrection::Knot& knot : correction.Knots()) {
      text += '\t';
      PutDouble(text, knot.Own);
      text += '\t';
      PutDouble(text, knot.Study);
    }
    text += '\n';
  }
  for (const AlignedFeature& aligned : alignment.Features) {
    text += "aligned\t";
    PutWhole(text, aligned.Number);
    text += '\t';
    // Takes the form of a StudyFeature so that PutFeature can write it. Area, score and error are
    // not set, and the reader refuses a line where they hold anything.
    StudyFeature described;
    described.Counts = aligned.Counts;
    described.Formula = aligned.Formula;
    described.Ions = aligned.Ions;
    described.RtApex = aligned.RtApex;
    described.RtStart = aligned.RtStart;
    described.RtEnd = aligned.RtEnd;
    PutFeature(text, described);
    text += '\t';
    // One entry a run, empty where the run did not find the feature: 4,,0 is position 4 in the
    // first run, nothing in the second and position 0 in the third.
    for (std::size_t r = 0; r < aligned.Found.size(); ++r) {
      if (r > 0) text += ',';
      if (aligned.Found[r]) PutWhole(text, *aligned.Found[r]);
    }
    text += '\n';
  }
  Emit(out, text);
}

StudyAlignment ReadStudyAlignment(std::istream& in, const std::string& path) {
  Records records(in, path, AlignmentHeader);
  StudyAlignment alignment;
  const auto runs = records.Whole<std::size_t>(records.Take("runs", 1).front(), "number of runs");
  if (runs == 0) records.Fail("a study of no run");
  // Each run has a line of its own: a count beyond the file's lines is
  // refused as the lines run out, before anything of that size is made.
  for (std::size_t r = 0; r < runs; ++r) {
    const std::vector<std::string_view> fields = records.Take("correction", 0);
    if (fields.size() == 1 && fields.front().empty()) {
      alignment.Corrections.emplace_back();
      continue;
    }
    if (fields.size() % 2 != 0) records.Fail("a correction's times do not come in pairs");
    std::vector<RetentionCorrection::Knot> knots;
    for (std::size_t k = 0; k < fields.size(); k += 2) {
      const RetentionCorrection::Knot knot{records.Double(fields[k], "time"),
                                           records.Double(fields[k + 1], "time")};
      // Own times must rise strictly, while study times may stay level: after the knot 5.0 to 5.1,
      // 6.0 to 5.1 passes and another at own time 5.0 does not.
      if (!knots.empty() && (knot.Own <= knots.back().Own || knot.Study < knots.back().Study)) {
        records.Fail("a correction's times do not increase");
      }
      knots.push_back(knot);
    }
    alignment.Corrections.emplace_back(std::move(knots));
  }
  // The aligned time's description has no area: it is written as 0.
  while (!records.AtEnd()) {
    const std::vector<std::string_view> fields = records.Take("aligned", FeatureFields + 2);
    AlignedFeature aligned;
    aligned.Number = records.Whole<std::size_t>(fields[0], "feature number");
    // Numbers run 1, 2, 3 without a gap, as AlignStudy gives them, so feature n stands at position
    // n - 1 of Features.
    if (aligned.Number != alignment.Features.size() + 1) {
      records.Fail("the feature is numbered " + std::to_string(aligned.Number) + " where " +
                   std::to_string(alignment.Features.size() + 1) + " is due");
    }
    StudyFeature described = records.Feature(fields, 1);
    if (described.Area != 0 || described.IsotopeScore || described.ErrorPpm) {
      records.Fail("an aligned feature has an area, a score or an error");
    }
    aligned.Counts = described.Counts;
    aligned.Formula = described.Formula;
    aligned.Ions = std::move(described.Ions);
    aligned.RtApex = described.RtApex;
    aligned.RtStart = described.RtStart;
    aligned.RtEnd = described.RtEnd;
    const std::vector<std::string_view> found = Split(fields[FeatureFields + 1], ',');
    if (found.size() != runs) {
      records.Fail(std::to_string(found.size()) + " runs' entries where " + std::to_string(runs) +
                   " are due");
    }
    for (const std::string_view entry : found) {
      if (entry.empty()) {
        aligned.Found.emplace_back();
      } else {
        aligned.Found.emplace_back(records.Whole<std::size_t>(entry, "feature position"));
      }
    }
    alignment.Features.push_back(std::move(aligned));
  }
  return alignment;
}

void WriteStudyFills(std::ostream& out, const std::vector<StudyFill>& fills) {
  std::string text(FillsHeader);
  text += '\n';
  for (const StudyFill& fill : fills) {
    text += "fill\t";
    PutWhole(text, fill.Number);
    text += '\t';
    PutFeature(text, fill.Measured);
    text += '\n';
  }
  Emit(out, text);
}

std::vector<StudyFill> ReadStudyFills(std::istream& in, const std::string& path) {
  Records records(in, path, FillsHeader);
  std::vector<StudyFill> fills;
  while (!records.AtEnd()) {
    const std::vector<std::string_view> fields = records.Take("fill", FeatureFields + 1);
    StudyFill fill;
    fill.Number = records.Whole<std::size_t>(fields[0], "feature number");
    // Gaps are allowed, since a run is filled only for some aligned features: 2 then 5 passes, 5
    // then 5 does not.
    if (fill.Number == 0 || (!fills.empty() && fill.Number <= fills.back().Number)) {
      records.Fail("the feature numbers do not increase from 1");
    }
    fill.Measured = records.Feature(fields, 1);
    fills.push_back(std::move(fill));
  }
  return fills;
}

}  // namespace kestrin
