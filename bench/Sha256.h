// SHA-256 of a byte string, to check reports against recorded digests.
#pragma once

#include <string>

namespace kestrin::bench {

// The digest as 64 lower-case hexadecimal digits.
std::string Sha256Hex(const std::string& bytes);

}  // namespace kestrin::bench
