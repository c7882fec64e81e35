// How group names are matched wherever a user names a group.
#pragma once

#include <string_view>

namespace kestrin {

// Whether two group names are one name to the tables and the rules: equal
// byte for byte but for the case of ASCII letters ("HexNAc" and "hexnac").
// Other bytes, blanks and Latin-1 letters among them, must be equal.
bool SameGroupName(std::string_view a, std::string_view b);

}  // namespace kestrin
