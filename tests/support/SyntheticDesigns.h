// The designs of the committed example run and study, for the program
// that writes them and for tests that want the same data in memory.
#pragma once

#include "support/SyntheticRun.h"

namespace kestrin::testing {

// examples/lc-glycans.mzML: six minutes of free N-glycans in negative
// mode, a spectrum a second, against examples/lc-glycans.dat (the groups
// of FreeNGlycanGroups): Man5, G0F, the two G1F isomers, G2F, G2S1 (whose
// formula Hex4HexNAc4dHex1NeuGc1 shares), G2FS2 and a faint
// tetrasialylated glycan whose monoisotopic peak is mostly lost, at one to
// three charge states each, over 40 noise peaks a spectrum, +3 ppm off.
SyntheticRunDesign ExampleRunDesign();

// examples/study/: `samplesPerGroup` controls and as many cases (at least
// 1; the example has 3) of the example run's glycans, each run drifting up
// to 0.15 minutes and 2 %, with 10 % variation: G2S1 twice as abundant in
// the cases, G0F half, a trisialylated glycan absent from the controls,
// and a faint G1 at a tenth of its area in the second sample of each group.
SyntheticStudyDesign ExampleStudyDesign(int samplesPerGroup = 3);

// A study of runs of the whole-run benchmark's size, for timing a study:
// `samplesPerGroup` controls and as many cases (at least 1), each 2,000
// spectra 0.01 minutes apart with 350 noise peaks from 500 to 3000, of 120
// free N-glycans of random compositions (3 to 9 Hex, 2 to 6 HexNAc, up to
// 2 dHex and 4 NeuAc) eluting over the 20 minutes, as [M-H]- and [M-2H]2-
// or, with two NeuAc or more, as [M-2H]2- and [M-3H]3-; a quarter of them
// 0.5 to 2 times as abundant in the cases, four absent from the controls,
// four from the cases, 15 % variation, drifts up to 0.3 minutes and 2 %.
SyntheticStudyDesign BenchmarkStudyDesign(int samplesPerGroup = 4);

}  // namespace kestrin::testing
