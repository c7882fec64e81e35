// Exact counts of visited combinations.
#pragma once

namespace kestrin {

// A search that skips whole blocks of combinations can end after far more
// visits than 64 bits hold: eight rows of 32767 counts are about 1.3e36
// combinations. 128 bits hold every count a search can reach.
__extension__ typedef unsigned __int128 VisitCount;

}  // namespace kestrin
