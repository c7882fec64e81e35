// Readable spectrum peaks in test failures.
#pragma once

#include <ostream>

#include "annotation/SpectrumSource.h"

namespace kestrin {

inline void PrintTo(const Peak& peak, std::ostream* out) {
  *out << "(" << peak.Mz << ", " << peak.Intensity << ")";
}

}  // namespace kestrin
