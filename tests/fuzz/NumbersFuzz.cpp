// NumericValue on any text is finite; and for any finite double x with
// t = NumberText(x): NumericValue(t) is the finite double nearest to the
// decimal t shows, NumberText of it gives t again, and a number item written by the
// line writer reads back (ReadValue) as that same value.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

#include "core/NumberConversions.h"
#include "files/FieldReader.h"
#include "files/LineWriter.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace kestrin;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  fuzz::Check(std::isfinite(NumericValue(text)), "NumericValue gave a value that is not finite");

  if (size < sizeof(double)) return 0;
  double x;
  std::memcpy(&x, data, sizeof x);
  if (!std::isfinite(x)) return 0;
  const std::string t = NumberText(x);
  const double value = NumericValue(t);

  double nearest = 0;
  const std::string shown = t.substr(t[0] == ' ' ? 1 : 0);
  const auto parsed = std::from_chars(shown.data(), shown.data() + shown.size(), nearest);
  fuzz::Check(parsed.ptr == shown.data() + shown.size(),
              "NumberText wrote a text that is no decimal");
  // Rounded to 15 digits, the largest doubles show a decimal just beyond the
  // range; the nearest finite double is then the largest one.
  if (parsed.ec == std::errc::result_out_of_range) {
    nearest = std::copysign(std::numeric_limits<double>::max(), x);
  } else {
    fuzz::Check(parsed.ec == std::errc(), "NumberText wrote a text that is no decimal");
  }
  fuzz::Check(value == nearest, "NumericValue is not the double nearest to the text");
  fuzz::Check(NumberText(value) == t, "NumberText of the value read back differs");

  std::ostringstream written;
  LineWriter writer(written);
  writer.WriteLine({LineItem::Number(x), ",", LineItem::Number(-x)});
  std::istringstream in(written.str());
  FieldReader reader(in, "line");
  const FieldValue first = reader.ReadValue();
  const FieldValue second = reader.ReadValue();
  fuzz::Check(first.IsNumber() && first.AsNumber() == value, "a number item read back changed");
  fuzz::Check(second.IsNumber() && second.AsNumber() == NumericValue(NumberText(-x)),
              "a negated number item read back changed");
  fuzz::Check(reader.AtEnd(), "a written line left fields behind");
  return 0;
}
