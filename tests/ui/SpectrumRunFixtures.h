// Small runs that the spectrum window's tests and its worker's share.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "ui/PeakTableModel.h"

namespace kestrin::testing {

// A table's m/z as the window shows them.
inline QString Shown(const std::string& mz) { return MzText(std::stod(mz)); }
// A table's "isotope K of MZ" as the window shows it.
inline QString ShownStatus(const std::string& status) {
  const std::size_t of = status.rfind(' ');
  return QString::fromStdString(status.substr(0, of + 1)) + Shown(status.substr(of + 1));
}

// Rows A (100) and B (1): every ratio up to 2099 is 100a + b in one way.
inline constexpr const char* TwoGroupForm =
    "two groups\r\n 1 , 0 , 0 \r\nA, 100 , 20 , 0 \r\nB, 1 , 99 , 0 \r\n";

// A peak list searched as two ion types within 0.7 Da. Each m/z is 100a +
// b, plus H less an electron (1.007276451989) or less that.
inline constexpr const char* TwoPeaks = "# two peaks\n305.6,1000,first\n404.125,20\n";
inline constexpr const char* TwoPeaksCsv =
    "line,target_mz,ion,charge,label,mz,error_da,error_ppm,A,B,status\r\n"
    "2,305.6,[M+H]+,1,first,305.007276451989,0.592724,1943.310,3,4,complete\r\n"
    "2,305.6,[M+H]+,1,first,306.007276451989,-0.407276,-1330.937,3,5,complete\r\n"
    "2,305.6,[M-H]-,-1,first,304.992723548011,0.607276,1991.118,3,6,complete\r\n"
    "2,305.6,[M-H]-,-1,first,305.992723548011,-0.392724,-1283.441,3,7,complete\r\n"
    "3,404.125,[M+H]+,1,,404.007276451989,0.117724,291.390,4,3,complete\r\n"
    "3,404.125,[M-H]-,-1,,403.992723548011,0.132276,327.423,4,5,complete\r\n";

inline  // A CSV table's rows as fields; none of the example's fields is quoted.
    std::vector<std::vector<std::string>>
    CsvRows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  std::size_t start = 0;
  for (std::size_t end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::vector<std::string> fields;
    std::stringstream line(csv.substr(start, end - start));
    for (std::string field; std::getline(line, field, ',');) fields.push_back(field);
    if (csv[end - 1] == ',') fields.emplace_back();
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace kestrin::testing
