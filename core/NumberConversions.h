// Text to number and number to text, the same way everywhere in Kestrin.
// Neither conversion looks at the process locale: the point is the only
// decimal separator, whatever the user's settings say.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

// The leading number of a text, 0 when there is none; never fails.
//  - Spaces, tabs and line feeds are removed first, wherever they stand
//    (" 1 2" is 12, "- 5" is -5).
//  - "&H" or "&O" (any case) followed by hexadecimal or octal digits is that
//    whole number, read unsigned and without a width limit ("&HFFFF" is
//    65535), rounded to the nearest double when it has more than 53 bits.
//  - Otherwise the longest beginning of the form [sign] digits-with-at-most-
//    one-point [E|e [sign] digits], holding at least one digit, gives the
//    nearest double ("12abc" is 12, "1,5" is 1, "1.2.3" is 1.2, "1e" is 1).
//    Only "E"/"e" open an exponent; "D" does not.
//  - A number beyond the range of a double gives the largest finite double of
//    its sign; one too small for it gives 0 of its sign. The result is always
//    finite.
double NumericValue(std::string_view text);

// The text of a number as Kestrin writes and shows it: one blank before a
// number that is not negative, "-" before a negative one.
//  - Whole numbers of at most 15 digits in plain digits: " 3", "-2",
//    " 4294967296".
//  - Other numbers rounded to 15 significant digits, without trailing zeros:
//    " 250.5", " 33.3333333333333", " 0.5" (a 0 before the point).
//  - Exponent form where the decimal exponent of the rounded number is below
//    -4 or at least 15: the mantissa with the point after its first digit,
//    "E", the exponent's sign and at least two digits (" 1E+15",
//    " 1.5E-05").
//  - Infinities and NaN, which no calculation stores but which a sum can
//    reach, give " Infinity", "-Infinity" and " NaN".
// NumericValue of the text is the double nearest to the decimal it shows,
// and NumberText of that double gives the same text again.
std::string NumberText(double number);

// Appends NumberText(number) to `out`, with no text made in between.
void AppendNumberText(std::string& out, double number);

// Writes NumberText(number) at `out`, which has room for this many
// characters, and returns its end. (The longest text is 22: a sign, 15
// digits, a point and "E-308".)
inline constexpr std::size_t NumberTextCapacity = 32;
char* WriteNumberText(char* out, double number);

// Writes `number` with `decimals` decimals (0 to 17) at `out`, which has
// room for this many characters, and returns its end: locale-free, never in
// exponent form, and without a minus sign on a number that shows as zero
// ("-0.0000004" with 6 decimals is "0.000000"). The digits are those the
// standard library prints, rounded from the exact value, halves to even.
// (The longest text is 328: a sign, 309 digits, a point and 17 decimals.)
inline constexpr std::size_t FixedTextCapacity = 400;
char* WriteFixedText(char* out, double number, int decimals);

// NumericValue(NumberText(number)): the number as its text reads back, that
// is rounded to 15 significant digits (0 for infinities and NaN), worked
// out without the text where forms' numbers lie.
double NumberTextValue(double number);

// The exact value of `magnitude` (0 or more) times 10^power, rounded to the
// nearest whole number, halves to the even one: the digits a correctly
// rounded decimal text of the number shows. For a power of 0 to 19 and a
// result below 2^64; nothing otherwise, and for NaN and infinities. Exact
// where printing through a library is slow, since it needs no big numbers.
std::optional<std::uint64_t> RoundedTimesPowerOfTen(double magnitude, int power);

}  // namespace kestrin
