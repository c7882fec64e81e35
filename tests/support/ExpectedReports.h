// Report bytes written out by hand from the report's layout, shared by the
// tests of every front end that calculates the start-up form.
#pragma once

#include <string>

namespace kestrin::testing {

// The fourteen lines of the report of the form the window starts with.
inline const std::string StartUpReport =
    "Ion description:  Ion 1\r\n"
    "The total number of possible groups= 1\r\n"
    "The charge of the molecule is 1\r\n"
    "The number of combinations is  3\r\n"
    "Nonzero combinations in the range \r\n"
    "     low mass = 100 to high mass = 500 will be displayed\r\n"
    "Maximum number of A groups is  2\r\n"
    "Minimum number of A groups is  0\r\n"
    "The total number of nonzero combinations found in the range is  2\r\n"
    "Combinations with less than minimum numbers specified will not be displayed\r\n"
    "\r\n"
    "Mass     A                                                   \r\n"
    " 100      1       0     0       0       0       0       0     0\r\n"
    " 200      2       0     0       0       0       0       0     0\r\n";

}  // namespace kestrin::testing
