#include "core/CountRules.h"

#include <optional>

#include "core/ElementMasses.h"  // NotationError
#include "core/GroupName.h"

namespace kestrin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsNameStart(char c) { return IsLetter(c) || c == '_'; }
bool IsNameCharacter(char c) { return IsNameStart(c) || IsDigit(c); }

bool IsPlainName(std::string_view name) {
  if (name.empty() || !IsNameStart(name.front())) return false;
  for (const char c : name) {
    if (!IsNameCharacter(c)) return false;
  }
  return true;
}

const char* RelationText(RuleRelation relation) {
  switch (relation) {
    case RuleRelation::AtMost:
      return "<=";
    case RuleRelation::AtLeast:
      return ">=";
    case RuleRelation::Below:
      return "<";
    case RuleRelation::Above:
      return ">";
    case RuleRelation::Equal:
      break;
  }
  return "=";
}

class RuleReader {
 public:
  RuleReader(std::string_view text, const FormState& form, int groupCount)
      : m_text(text), m_form(form), m_groupCount(groupCount) {}

  CountRule Read() {
    SkipBlanks();
    if (AtEnd()) Fail(0, "the rule is empty");
    ReadSum(1);
    SkipBlanks();
    const std::optional<RuleRelation> relation = ReadRelation();
    if (!relation) {
      Fail(m_at, AtEnd() ? "it has no comparison: <=, >=, <, > or = belongs here"
                         : "expected +, -, <=, >=, <, > or =");
    }
    m_rule.Relation = *relation;
    m_rule.Text += ' ';
    m_rule.Text += RelationText(*relation);
    m_rule.Text += ' ';
    ReadSum(-1);
    SkipBlanks();
    if (!AtEnd()) Fail(m_at, "expected +, - or the end of the rule");
    if (!m_namesGroup) Fail(0, "it names no counted group" + UncountedList());
    return m_rule;
  }

 private:
  [[noreturn]] void Fail(std::size_t offset, std::string reason) const {
    throw NotationError("the rule", m_text, offset, std::move(reason));
  }

  bool AtEnd() const { return m_at == m_text.size(); }
  char Next() const { return m_text[m_at]; }

  void SkipBlanks() {
    while (!AtEnd() && (Next() == ' ' || Next() == '\t')) ++m_at;
  }

  std::optional<RuleRelation> ReadRelation() {
    if (AtEnd()) return std::nullopt;
    const char first = Next();
    const bool orEqual = m_at + 1 < m_text.size() && m_text[m_at + 1] == '=';
    if (first == '<' || first == '>') {
      m_at += orEqual ? 2 : 1;
      if (first == '<') return orEqual ? RuleRelation::AtMost : RuleRelation::Below;
      return orEqual ? RuleRelation::AtLeast : RuleRelation::Above;
    }
    if (first == '=') {
      ++m_at;
      return RuleRelation::Equal;
    }
    return std::nullopt;
  }

  // One side of the rule; `side` is 1 for the left, -1 for the right, whose
  // terms are taken away.
  void ReadSum(int side) {
    int sign = 1;
    SkipBlanks();
    if (!AtEnd() && (Next() == '+' || Next() == '-')) {
      sign = Next() == '-' ? -1 : 1;
      ++m_at;
      if (sign < 0) m_rule.Text += '-';
    }
    while (true) {
      ReadTerm(side * sign);
      SkipBlanks();
      if (AtEnd() || (Next() != '+' && Next() != '-')) return;
      sign = Next() == '-' ? -1 : 1;
      ++m_at;
      m_rule.Text += sign < 0 ? " - " : " + ";
    }
  }

  void ReadTerm(int sign) {
    SkipBlanks();
    if (AtEnd()) Fail(m_at, "the rule ends where a group name or a whole number belongs");
    std::optional<std::int64_t> number;
    if (IsDigit(Next())) {
      number = ReadNumber();
      SkipBlanks();
      const bool times = !AtEnd() && Next() == '*';
      if (times) {
        ++m_at;
        SkipBlanks();
      }
      if (AtEnd() || !(Next() == '"' || IsNameStart(Next()))) {
        if (times) Fail(m_at, "expected a group name after \"*\"");
        Add(m_rule.Constant, sign * *number, m_at);
        m_rule.Text += std::to_string(*number);
        return;
      }
    } else if (!(Next() == '"' || IsNameStart(Next()))) {
      Fail(m_at, "expected a group name or a whole number");
    }
    const std::size_t nameAt = m_at;
    const std::string_view written = ReadName();
    if (number) m_rule.Text += std::to_string(*number) + ' ';
    const std::optional<int> row = CountedRow(written, nameAt);
    if (!row) {
      AddUncounted(written);
      m_rule.Text += Shown(written);
      return;
    }
    Add(m_rule.Coefficients[*row], sign * number.value_or(1), nameAt);
    m_namesGroup = true;
    m_rule.Text += Shown(m_form.Rows[*row].Name);
  }

  static std::string Shown(std::string_view name) {
    return IsPlainName(name) ? std::string(name) : '"' + std::string(name) + '"';
  }

  void AddUncounted(std::string_view name) {
    for (const std::string& listed : m_rule.UncountedNames) {
      if (SameGroupName(listed, name)) return;
    }
    m_rule.UncountedNames.emplace_back(name);
  }

  // ": no counted group is named "pmEnd" or "Na"", for a rule that names
  // only groups the form does not count.
  std::string UncountedList() const {
    const std::vector<std::string>& names = m_rule.UncountedNames;
    if (names.empty()) return "";
    std::string list = ": no counted group is named ";
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (i > 0) list += i + 1 == names.size() ? " or " : ", ";
      list += '"' + names[i] + '"';
    }
    return list;
  }

  std::int64_t ReadNumber() {
    const std::size_t start = m_at;
    std::int64_t value = 0;
    while (!AtEnd() && IsDigit(Next())) {
      value = value * 10 + (Next() - '0');
      if (value > MaxRuleNumber) {
        Fail(start, "a number of a rule is at most " + std::to_string(MaxRuleNumber));
      }
      ++m_at;
    }
    return value;
  }

  // The name at m_at, without its quotes.
  std::string_view ReadName() {
    const std::size_t start = m_at;
    if (Next() != '"') {
      while (!AtEnd() && IsNameCharacter(Next())) ++m_at;
      return m_text.substr(start, m_at - start);
    }
    const std::size_t close = m_text.find('"', start + 1);
    if (close == std::string_view::npos) Fail(start, "the quoted name has no closing \"");
    if (close == start + 1) Fail(start, "the quoted name is empty");
    m_at = close + 1;
    return m_text.substr(start + 1, close - start - 1);
  }

  // The counted row of that name, if any; one name may not stand for two.
  std::optional<int> CountedRow(std::string_view name, std::size_t nameAt) const {
    std::optional<int> found;
    for (int k = 0; k < m_groupCount; ++k) {
      if (!SameGroupName(m_form.Rows[k].Name, name)) continue;
      if (found) {
        // Built by appending: GCC 12 warns falsely of an overlapping copy in
        // a chain of string + operators here.
        std::string reason = "\"";
        reason.append(name).append("\" names more than one counted group (rows ");
        reason.append(std::to_string(*found + 1)).append(" and ").append(std::to_string(k + 1));
        Fail(nameAt, reason + ")");
      }
      found = k;
    }
    return found;
  }

  // Adds to a coefficient or the constant, which stay within MaxRuleSum so
  // that a rule's value over any counts fits in 64 bits.
  void Add(std::int64_t& total, std::int64_t amount, std::size_t offset) {
    total += amount;
    if (total > MaxRuleSum || total < -MaxRuleSum) {
      Fail(offset, "the rule's numbers add up to more than " + std::to_string(MaxRuleSum));
    }
  }

  std::string_view m_text;
  const FormState& m_form;
  int m_groupCount;
  std::size_t m_at = 0;
  CountRule m_rule;
  bool m_namesGroup = false;
};

}  // namespace

CountRule ParseCountRule(std::string_view text, const FormState& form, int groupCount) {
  return RuleReader(text, form, groupCount).Read();
}

}  // namespace kestrin
