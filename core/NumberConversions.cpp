#include "core/NumberConversions.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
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

namespace {

// 10^0 to 10^19, every power a 64-bit number holds.
constexpr std::array<std::uint64_t, 20> PowersOfTen = [] {
  std::array<std::uint64_t, 20> powers{};
  std::uint64_t value = 1;
  for (std::uint64_t& power : powers) {
    power = value;
    value *= 10;
  }
  return powers;
}();

constexpr std::uint64_t PowerOfTen(int power) {
  return PowersOfTen[static_cast<std::size_t>(power)];
}

// RoundedTimesPowerOfTen into `whole`, false where it gives nothing: inline
// in the writers below, which run for every number of a table, where the
// optional's return through memory stalled each call.
[[gnu::always_inline]] inline bool RoundScaled(double magnitude, int power, std::uint64_t& whole) {
  if (!(magnitude >= 0) || !std::isfinite(magnitude) || power < 0 || power > 19) return false;
  if (magnitude == 0) {
    whole = 0;
    return true;
  }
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
  Wide scaled;
  if (q >= 0) {
    if (q >= 64 || (product >> (64 - q)) != 0) return false;
    scaled = product << q;
  } else {
    const int shift = -q;
    // Below a half: 0.
    if (shift >= 118) {
      whole = 0;
      return true;
    }
    scaled = product >> shift;
    const Wide rest = product - (scaled << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  if ((scaled >> 64) != 0) return false;
  whole = static_cast<std::uint64_t>(scaled);
  return true;
}

// "00" to "99", the digits of each number below 100, written two at a time.
constexpr std::array<char, 200> DigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[static_cast<std::size_t>(2 * i)] = static_cast<char>('0' + i / 10);
    pairs[static_cast<std::size_t>(2 * i + 1)] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// A number from 1e-4 to 1e15 rounded to 15 significant digits, worked out
// in integers: Whole (10^14 to 10^15 - 1) times 10^(Exponent - 14).
struct FifteenDigitNumber {
  std::uint64_t Whole;
  int Exponent;
};

// Nothing outside 1e-4 to 1e15, where the masses and ratios of forms lie.
std::optional<FifteenDigitNumber> RoundedInIntegers(double magnitude) {
  if (!(magnitude >= 1e-4 && magnitude < 1e15)) return std::nullopt;
  constexpr std::uint64_t Least = PowerOfTen(14);
  constexpr std::uint64_t Beyond = PowerOfTen(15);
  // The decimal exponent e of the number, first guessed from the binary
  // one: the digits, 15 of them for the right e, say whether it is.
  // magnitude = f * 2^b with f in [1, 2) (it is a normal number), and
  // floor(b * log10(2)), here (b * 78913) >> 18, is e or e - 1; one
  // comparison with the next power of ten then settles it but for numbers
  // within a rounding of that power, which the digits settle.
  static constexpr std::array<double, 21> Powers = {1e-5, 1e-4, 1e-3, 1e-2, 1e-1, 1e0,  1e1,
                                                    1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                                                    1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  const int binaryExponent = static_cast<int>(std::bit_cast<std::uint64_t>(magnitude) >> 52) - 1023;
  int exponent = (binaryExponent * 78913) >> 18;
  if (magnitude >= Powers[static_cast<std::size_t>(exponent + 6)]) ++exponent;
  for (int attempt = 0; attempt < 3 && exponent >= -5 && exponent <= 14; ++attempt) {
    std::uint64_t scaled = 0;
    if (!RoundScaled(magnitude, 14 - exponent, scaled)) break;
    if (scaled > Beyond) {
      ++exponent;
      continue;
    }
    if (scaled < Least) {
      --exponent;
      continue;
    }
    // 10^14 is also what a number just below 10^e rounds to with e one too
    // high; then one more digit is still below 10^15.
    if (scaled == Least) {
      std::uint64_t finer = 0;
      if (RoundScaled(magnitude, 15 - exponent, finer) && finer < Beyond) {
        scaled = finer;
        --exponent;
      }
    }
    // A rounding that carries into a 16th digit gives 10^15: the number
    // rounds to 1 followed by zeros, one exponent up.
    if (scaled == Beyond) return FifteenDigitNumber{Least, exponent + 1};
    return FifteenDigitNumber{scaled, exponent};
  }
  return std::nullopt;
}

// The same rounding as the library prints it, for any finite number above
// 0: "d.dddddddddddddde+XX", whose rounding may carry into a new leading
// digit, which the exponent then reflects.
FifteenDigitNumber DigitsByLibrary(double magnitude) {
  char buffer[64];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14)
          .ptr;
  const std::string_view scientific(buffer, static_cast<size_t>(end - buffer));
  const size_t e = scientific.find('e');
  FifteenDigitNumber rounded{static_cast<std::uint64_t>(scientific[0] - '0'), 0};
  for (size_t i = 2; i < e; ++i) {
    rounded.Whole = rounded.Whole * 10 + static_cast<std::uint64_t>(scientific[i] - '0');
  }
  const std::string_view exponent = scientific.substr(e + (scientific[e + 1] == '+' ? 2 : 1));
  std::from_chars(exponent.data(), exponent.data() + exponent.size(), rounded.Exponent);
  return rounded;
}

FifteenDigitNumber FifteenDigits(double magnitude) {
  const std::optional<FifteenDigitNumber> inIntegers = RoundedInIntegers(magnitude);
  return inIntegers ? *inIntegers : DigitsByLibrary(magnitude);
}

// Whether a magnitude (0 or more, or NaN) is a whole number below 10^15,
// which NumberText writes in all its digits.
bool IsWholeBelow1e15(double magnitude) {
  return magnitude < 1e15 &&
         static_cast<double>(static_cast<std::uint64_t>(magnitude)) == magnitude;
}

// Writes the 15 digits of `whole` (10^14 to 10^15 - 1) at out[0] to
// out[14], two at a time.
void WriteFifteenDigits(char* out, std::uint64_t whole) {
  for (int i = 13; i >= 1; i -= 2) {
    const auto pair = static_cast<std::size_t>(whole % 100);
    whole /= 100;
    out[i] = DigitPairs[2 * pair];
    out[i + 1] = DigitPairs[2 * pair + 1];
  }
  out[0] = static_cast<char>('0' + whole);
}

// The text of a number rounded to Whole * 10^(Exponent - 14), Exponent
// from -4 to 14, in plain digits: the digits are written where they stand
// and the point put among them, then the trailing zeros of the fraction,
// and a point left last, are taken off.
char* WritePlainDigits(char* out, const FifteenDigitNumber& rounded) {
  if (rounded.Exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > rounded.Exponent; --i) *out++ = '0';
    WriteFifteenDigits(out, rounded.Whole);
    out += 15;
  } else {
    // The digits one place on, then those of the whole part moved back
    // over the gap and the point put after them.
    WriteFifteenDigits(out + 1, rounded.Whole);
    for (int i = 0; i <= rounded.Exponent; ++i) out[i] = out[i + 1];
    out[rounded.Exponent + 1] = '.';
    out += 16;
  }
  // The first digit is never 0, so this stops at the point at the latest.
  while (out[-1] == '0') --out;
  if (out[-1] == '.') --out;
  return out;
}

}  // namespace

std::optional<std::uint64_t> RoundedTimesPowerOfTen(double magnitude, int power) {
  std::uint64_t whole = 0;
  if (!RoundScaled(magnitude, power, whole)) return std::nullopt;
  return whole;
}

char* WriteNumberText(char* out, double number) {
  const auto put = [&out](std::string_view text) {
    out = std::copy(text.begin(), text.end(), out);
  };
  if (std::isnan(number)) {
    put(" NaN");
    return out;
  }
  if (std::isinf(number)) {
    put(number < 0 ? "-Infinity" : " Infinity");
    return out;
  }
  // -0.0 is not negative, so it is written like 0.
  *out++ = number < 0 ? '-' : ' ';
  const double magnitude = std::fabs(number);
  if (IsWholeBelow1e15(magnitude)) {
    return std::to_chars(out, out + NumberTextCapacity, static_cast<std::uint64_t>(magnitude)).ptr;
  }
  const FifteenDigitNumber rounded = FifteenDigits(magnitude);
  if (rounded.Exponent >= -4 && rounded.Exponent <= 14) return WritePlainDigits(out, rounded);
  // The exponent form: the first digit, the point and the others without
  // their trailing zeros, "E", the exponent's sign and at least two digits.
  char digits[15];
  WriteFifteenDigits(digits, rounded.Whole);
  std::size_t count = sizeof digits;
  while (count > 1 && digits[count - 1] == '0') --count;
  *out++ = digits[0];
  if (count > 1) {
    *out++ = '.';
    put(std::string_view(digits + 1, count - 1));
  }
  put(rounded.Exponent < 0 ? "E-" : "E+");
  const int shown = std::abs(rounded.Exponent);
  if (shown < 10) *out++ = '0';
  return std::to_chars(out, out + 8, shown).ptr;
}

char* WriteFixedText(char* out, double number, int decimals) {
  // Where the digits fit 64 bits they are worked out in integers, as the
  // library would print them, without its cost.
  std::uint64_t scaled = 0;
  if (RoundScaled(std::fabs(number), decimals, scaled)) {
    // A negative number that rounds to 0 is written without its sign.
    if (number < 0 && scaled != 0) *out++ = '-';
    // The digits right-aligned in `digits`, with zeros before them up to
    // one whole digit and the decimals.
    char digits[24];
    char* const end = digits + sizeof digits;
    char* first = end;
    while (scaled >= 100) {
      const auto pair = static_cast<std::size_t>(scaled % 100);
      scaled /= 100;
      *--first = DigitPairs[2 * pair + 1];
      *--first = DigitPairs[2 * pair];
    }
    if (scaled >= 10) {
      *--first = DigitPairs[2 * scaled + 1];
      *--first = DigitPairs[2 * scaled];
    } else {
      *--first = static_cast<char>('0' + scaled);
    }
    while (end - first <= decimals) *--first = '0';
    const char* const point = end - decimals;
    while (first != point) *out++ = *first++;
    if (decimals > 0) {
      *out++ = '.';
      while (first != end) *out++ = *first++;
    }
    return out;
  }
  char* const end =
      std::to_chars(out, out + FixedTextCapacity, number, std::chars_format::fixed, decimals).ptr;
  const std::string_view text(out, static_cast<std::size_t>(end - out));
  if (text.front() == '-' && text.find_first_not_of("-0.") == std::string_view::npos) {
    return std::copy(out + 1, end, out);
  }
  return end;
}

std::string NumberText(double number) {
  char text[NumberTextCapacity];
  return std::string(text, WriteNumberText(text, number));
}

void AppendNumberText(std::string& out, double number) {
  char text[NumberTextCapacity];
  out.append(text, WriteNumberText(text, number));
}

double NumberTextValue(double number) {
  const double magnitude = std::fabs(number);
  // A whole number is written in all its digits, which read back as itself
  // (-0 as 0).
  if (IsWholeBelow1e15(magnitude)) return magnitude == 0 ? 0 : number;
  // Otherwise the text shows Whole * 10^(Exponent - 14), and 14 - Exponent
  // is 0 to 19: both Whole (below 2^53) and 10^(14 - Exponent) (below
  // 10^23) are doubles exactly, so their quotient, rounded once, is the
  // double nearest to that decimal, which is what reading the text gives.
  if (const std::optional<FifteenDigitNumber> rounded = RoundedInIntegers(magnitude)) {
    const double value = static_cast<double>(rounded->Whole) /
                         static_cast<double>(PowerOfTen(14 - rounded->Exponent));
    return number < 0 ? -value : value;
  }
  return NumericValue(NumberText(number));
}

}  // namespace kestrin
