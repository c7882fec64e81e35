#include "core/NumberConversions.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace kestrin {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

double LargestOfSign(bool negative) {
  const double largest = std::numeric_limits<double>::max();
  return negative ? -largest : largest;
}

// The whole number written by a run of hexadecimal digits, rounded to the
// nearest double. from_chars in hex format rounds correctly, so long runs are
// exact to the last bit a double can hold.
double HexDigitsValue(const std::string& digits) {
  if (digits.empty()) return 0;
  double value = 0;
  const auto result =
      std::from_chars(digits.data(), digits.data() + digits.size(), value, std::chars_format::hex);
  if (result.ec == std::errc::result_out_of_range) return LargestOfSign(false);
  return value;
}

std::string LeadingRun(const std::string& text, size_t from, bool (*accepts)(char)) {
  size_t end = from;
  while (end < text.size() && accepts(text[end])) ++end;
  return text.substr(from, end - from);
}

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool IsOctalDigit(char c) { return c >= '0' && c <= '7'; }

// Octal digits regrouped into hexadecimal ones (three bits each into four
// bits each), so that both radixes share one correctly rounded conversion.
std::string OctalToHexDigits(const std::string& octal) {
  std::string bits;
  bits.reserve(octal.size() * 3);
  for (char c : octal) {
    const int d = c - '0';
    bits += (d & 4) ? '1' : '0';
    bits += (d & 2) ? '1' : '0';
    bits += (d & 1) ? '1' : '0';
  }
  bits.insert(0, (4 - bits.size() % 4) % 4, '0');
  std::string hex;
  hex.reserve(bits.size() / 4);
  for (size_t i = 0; i < bits.size(); i += 4) {
    const int nibble = (bits[i] - '0') * 8 + (bits[i + 1] - '0') * 4 + (bits[i + 2] - '0') * 2 +
                       (bits[i + 3] - '0');
    hex += "0123456789abcdef"[nibble];
  }
  return hex;
}

// The decimal order of magnitude of a mantissa such as "0012.5" or ".003"
// (1 for 12.5, -3 for .003) plus its exponent, saturated far beyond any
// double. Used only to tell overflow from underflow, so the mantissa holds a
// digit other than 0.
long long DecimalOrder(std::string_view mantissa, std::string_view exponent) {
  const size_t point = mantissa.find('.');
  const long long integerDigits =
      static_cast<long long>(point == std::string_view::npos ? mantissa.size() : point);
  long long leadingZeros = 0;
  for (char c : mantissa) {
    if (c == '.') continue;
    if (c != '0') break;
    ++leadingZeros;
  }
  long long exp = 0;
  for (char c : exponent) {
    if (IsDigit(c) && exp < 1'000'000'000) exp = exp * 10 + (c - '0');
  }
  if (!exponent.empty() && exponent[0] == '-') exp = -exp;
  return integerDigits - 1 - leadingZeros + exp;
}

double DecimalPrefixValue(const std::string& s) {
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  const size_t mantissaStart = i;
  int digits = 0;
  bool point = false;
  while (i < s.size()) {
    if (IsDigit(s[i])) {
      ++digits;
    } else if (s[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (digits == 0) return 0;
  const size_t mantissaEnd = i;
  size_t exponentEnd = mantissaEnd;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    size_t j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
    const size_t firstDigit = j;
    while (j < s.size() && IsDigit(s[j])) ++j;
    if (j > firstDigit) exponentEnd = j;
  }

  // from_chars accepts no "+" sign, so the sign is applied afterwards.
  const std::string_view number(s.data() + mantissaStart, exponentEnd - mantissaStart);
  double value = 0;
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::general);
  if (result.ec == std::errc::result_out_of_range) {
    const std::string_view mantissa(s.data() + mantissaStart, mantissaEnd - mantissaStart);
    const std::string_view exponent =
        exponentEnd > mantissaEnd ? number.substr(mantissaEnd - mantissaStart + 1) : "";
    if (DecimalOrder(mantissa, exponent) > 0) return LargestOfSign(negative);
    return negative ? -0.0 : 0.0;
  }
  return negative ? -value : value;
}

}  // namespace

double NumericValue(std::string_view text) {
  std::string s;
  s.reserve(text.size());
  for (char c : text) {
    if (c != ' ' && c != '\t' && c != '\n') s += c;
  }
  if (s.size() >= 2 && s[0] == '&') {
    if (s[1] == 'H' || s[1] == 'h') return HexDigitsValue(LeadingRun(s, 2, IsHexDigit));
    if (s[1] == 'O' || s[1] == 'o') {
      return HexDigitsValue(OctalToHexDigits(LeadingRun(s, 2, IsOctalDigit)));
    }
  }
  return DecimalPrefixValue(s);
}

std::string NumberText(double number) {
  if (std::isnan(number)) return " NaN";
  if (std::isinf(number)) return number < 0 ? "-Infinity" : " Infinity";

  // -0.0 is not negative, so it is written like 0.
  std::string text = number < 0 ? "-" : " ";
  const double magnitude = std::fabs(number);
  char buffer[64];

  if (magnitude < 1e15 && magnitude == std::floor(magnitude)) {
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::fixed, 0).ptr;
    return text.append(buffer, end);
  }

  // 15 significant digits: "d.dddddddddddddde+XX"; the rounding may carry
  // into a new leading digit, which the exponent then reflects.
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14)
          .ptr;
  const std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  const size_t e = scientific.find('e');
  std::string digits;
  digits += scientific[0];
  digits.append(scientific.substr(2, e - 2));
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());

  if (exponent < -4 || exponent >= 15) {
    text += digits[0];
    if (digits.size() > 1) text.append(".").append(digits, 1);
    text += exponent < 0 ? "E-" : "E+";
    const int shown = std::abs(exponent);
    if (shown < 10) text += '0';
    return text.append(std::to_string(shown));
  }
  if (exponent < 0) {
    return text.append("0.").append(static_cast<size_t>(-exponent - 1), '0').append(digits);
  }
  const size_t integerDigits = static_cast<size_t>(exponent) + 1;
  if (digits.size() <= integerDigits) {
    return text.append(digits).append(integerDigits - digits.size(), '0');
  }
  return text.append(digits, 0, integerDigits).append(".").append(digits, integerDigits);
}

}  // namespace kestrin
