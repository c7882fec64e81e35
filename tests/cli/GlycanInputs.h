// A form of native glycans, its formula table and one glycan's envelope,
// which the isotope and feature runs of kestrin-report are tested on.
#pragma once

namespace kestrin::testing {

// Native glycans as [M-H]-: Hex5HexNAc4 with its water is 1640.5922 u,
// C62H104N4O46, whose [M-H]- is 1639.5848953683 from the element masses.
inline constexpr const char* GlycanForm =
    "glycans\r\n 1 , 0 , 0 \r\nHex, 162.0528 , 9 , 0 \r\nHexNAc, 203.0794 , 7 , 0 \r\n"
    "H2O, 18.0106 , 1 , 1 \r\n";
inline constexpr const char* GlycanFormulas = "Hex,C6H10O5\r\nHexNAc,C8H13NO5\r\nH2O,H2O\r\n";
// Its envelope as [M-H]-, with the heights relative to M+0 of the neutral
// molecule's, from IsoSpec's isotope abundances of C, H, N and O (M+1
// 0.7204, M+2 0.3504, M+3 0.1278, M+4 0.0388 of M). The ion has one H
// less, which lowers its M+1 by 0.0002 and its per-spectrum score below
// 1.000.
inline constexpr const char* GlycanEnvelope =
    "1639.58492 100000\r\n1640.58819 72040\r\n1641.59085 35035\r\n1642.59353 12776\r\n"
    "1643.59609 3883\r\n";

}  // namespace kestrin::testing
