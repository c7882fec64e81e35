#include "core/NumberConversions.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>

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

namespace {

// The significant digits of a number rounded to 15 of them, without
// trailing zeros, and the decimal exponent of the rounded number.
struct RoundedDigits {
  std::string Digits;
  int Exponent;
};

constexpr std::uint64_t PowerOfTen(int power) {
  std::uint64_t value = 1;
  for (int i = 0; i < power; ++i) value *= 10;
  return value;
}

// The 15 digits of numbers from 1e-4 to 1e15, where the masses and ratios
// of forms lie, worked out in integers; nothing elsewhere.
std::optional<RoundedDigits> DigitsInIntegers(double magnitude) {
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return std::nullopt;
  constexpr std::uint64_t Least = PowerOfTen(14);
  constexpr std::uint64_t Beyond = PowerOfTen(15);
  // The decimal exponent e of the number, first guessed from the binary
  // one: the digits, 15 of them for the right e, say whether it is.
  int binaryExponent = 0;
  std::frexp(magnitude, &binaryExponent);
  // log10(2) * (binaryExponent - 1) is within one of the decimal exponent.
  int exponent = static_cast<int>(std::floor((binaryExponent - 1) * 0.30102999566398120));
  for (int attempt = 0; attempt < 3 && exponent >= -5 && exponent <= 14; ++attempt) {
    std::optional<std::uint64_t> scaled = RoundedTimesPowerOfTen(magnitude, 14 - exponent);
    if (!scaled) break;
    if (*scaled > Beyond) {
      ++exponent;
      continue;
    }
    if (*scaled < Least) {
      --exponent;
      continue;
    }
    // 10^14 is also what a number just below 10^e rounds to with e one too
    // high; then one more digit is still below 10^15.
    if (*scaled == Least) {
      const std::optional<std::uint64_t> finer = RoundedTimesPowerOfTen(magnitude, 15 - exponent);
      if (finer && *finer < Beyond) {
        scaled = finer;
        --exponent;
      }
    }
    // A rounding that carries into a 16th digit gives 10^15: the number
    // rounds to 1 followed by zeros, one exponent up.
    std::uint64_t whole = *scaled;
    if (whole == Beyond) {
      whole = Least;
      ++exponent;
    }
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, whole).ptr;
    return RoundedDigits{std::string(buffer, end), exponent};
  }
  return std::nullopt;
}

// The same digits as the library prints them, for any finite number above 0.
RoundedDigits DigitsByLibrary(double magnitude) {
  // "d.dddddddddddddde+XX"; the rounding may carry into a new leading
  // digit, which the exponent then reflects.
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14)
          .ptr;
  const std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  const size_t e = scientific.find('e');
  RoundedDigits rounded;
  rounded.Digits += scientific[0];
  rounded.Digits.append(scientific.substr(2, e - 2));
  rounded.Exponent = std::atoi(std::string(scientific.substr(e + 1)).c_str());
  return rounded;
}

RoundedDigits FifteenDigits(double magnitude) {
  std::optional<RoundedDigits> inIntegers = DigitsInIntegers(magnitude);
  RoundedDigits rounded = inIntegers ? std::move(*inIntegers) : DigitsByLibrary(magnitude);
  while (rounded.Digits.size() > 1 && rounded.Digits.back() == '0') rounded.Digits.pop_back();
  return rounded;
}

}  // namespace

std::optional<std::uint64_t> RoundedTimesPowerOfTen(double magnitude, int power) {
  if (!(magnitude >= 0) || !std::isfinite(magnitude) || power < 0 || power > 19) {
    return std::nullopt;
  }
  if (magnitude == 0) return 0;
  // magnitude = m * 2^q exactly, m a whole number below 2^53 (read off
  // the double's bits); m * 10^power is below 2^117, so the product and the
  // halving below are exact in 128 bits.
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const auto biased = static_cast<int>(bits >> 52);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  const std::uint64_t m = biased == 0 ? fraction : fraction | (std::uint64_t{1} << 52);
  const int q = (biased == 0 ? 1 : biased) - 1075;
  __extension__ typedef unsigned __int128 Wide;
  const Wide product = static_cast<Wide>(m) * PowerOfTen(power);
  Wide whole;
  if (q >= 0) {
    if (q >= 64 || (product >> (64 - q)) != 0) return std::nullopt;
    whole = product << q;
  } else {
    const int shift = -q;
    // Below a half: 0.
    if (shift >= 118) return 0;
    whole = product >> shift;
    const Wide rest = product - (whole << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  }
  if ((whole >> 64) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(whole);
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

  const auto [digits, exponent] = FifteenDigits(magnitude);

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
