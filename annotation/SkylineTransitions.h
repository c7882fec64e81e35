// The compositions of a run as a Skyline transition list of small molecules.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "annotation/ResultSink.h"
#include "core/ElementMasses.h"
#include "core/FormState.h"

namespace kestrin {

struct Hit;
struct IonType;
class ReplacingFile;

// The precursor adduct of an ion type as Skyline writes it: the ion's text
// without its trailing charge ("[M-H]-" is "[M-H]", "[M-2H]2-" is
// "[M-2H]") when Skyline reads that charge from the adduct's own charge
// carriers (H, Na, K, Li and NH4 +1; F, Cl, Br, HCOO and CH3COO -1, each
// term counted with its sign and count); the whole text otherwise
// ("[M+C2H3O2]-", "[M]+"), whose trailing charge Skyline then takes.
std::string SkylineAdduct(const IonType& ion);

// The columns of every Skyline list Kestrin writes, joined by commas,
// without a line end: those of one precursor (as AppendSkylinePrecursor
// writes them) and its Explicit Retention Time.
inline constexpr std::string_view SkylineColumns =
    "Molecule List Name,Precursor Name,Precursor Formula,Precursor Adduct,Precursor m/z,"
    "Precursor Charge,Explicit Retention Time";

// Why a precursor has no row in a Skyline list, or Written.
enum class SkylinePrecursor { Written, NoMolecule };

// Appends one precursor's fields, each followed by a comma, to `row`: the
// list's name as a CSV field (`listField`), the composition's name, its
// neutral formula in Hill order, the ion's SkylineAdduct, its monoisotopic
// m/z with six decimals (IonTypeMz of the formula with the ion's adduct
// atoms, as Skyline computes it from the formula and the adduct, which it
// checks the m/z against) and its signed charge ("-2"). Appends nothing
// and returns NoMolecule for a formula Skyline cannot take as a molecule:
// none, an empty one, one with a negative count, or one lacking atoms its
// ion type removes.
SkylinePrecursor AppendSkylinePrecursor(std::string& row, std::string_view listField,
                                        std::string_view compositionName,
                                        const std::optional<ElementFormula>& formula,
                                        const IonType& ion);

// What a Skyline list says on standard error when it left out `count`
// compositions for want of a formula (`path` its name), or nothing for none.
std::optional<std::string> SkylineLeftOutWarning(const std::string& path, std::size_t count);

// A transition list that Skyline imports as small molecules (File > Import
// > Transition List, or Edit > Insert > Transition List), one precursor a
// row and no product columns, which Skyline reads as precursor transitions:
// SkylineColumns (one header line). A row is a composition found as an ion
// type: its AppendSkylinePrecursor fields, the composition named as every
// output spells it (AppendCompositionName), and the retention time of the
// target's spectrum in minutes with four decimals, empty when it has none.
// Numbers are in fixed
// notation with a decimal point, never an exponent or a digit group, so
// that each reads as one number of a comma-separated list. RFC 4180
// fields, CR LF line ends.
//
// The rows are the listed hits (IsListedHit, in the sorted order) of each
// completed search of a part's targets, and, for a part of scored targets,
// the candidates of rank 1 of each target that is not an isotope peak. A search that stopped
// at 500 hits gives none. A candidate whose composition Skyline cannot take
// as a molecule is left out and counted (LeftOut): one with a counted group
// that has no formula, or whose formula is empty, has a negative count, or
// lacks atoms its ion type removes. A row equal to one already written (the
// same composition found at two peaks of one spectrum or of one peak list)
// is not written again; the rows written are kept for that, one for each
// precursor and retention time.
//
// Rows go into a temporary file beside `path` that replaces it on Commit
// (see ReplacingFile); Discard, or destruction without Commit, leaves no
// file and an existing one as it was. Errors are FileError naming `path`.
class SkylineTransitions : public ResultSink {
 public:
  // `listName` is every row's Molecule List Name: the name of the spectra
  // file or peak list searched. The compositions are of the form's counted
  // groups (`groupNames`, CountedGroupNames), whose formulas by row are
  // `groupFormulas` (nothing for a group without one); the formulas of
  // scored candidates are their own.
  // Skyline needs an adduct for every precursor, so the run's searches must
  // be of ion types: a result without one (TargetResult::Ion null) gives no
  // row. Creates the temporary file at once and writes the header, so that
  // a list that cannot be written is refused before any search. Throws
  // FileError naming `path`.
  SkylineTransitions(const std::string& path, const std::string& listName,
                     std::vector<std::string> groupNames,
                     const std::array<std::optional<ElementFormula>, MaxGroups>& groupFormulas);
  ~SkylineTransitions() override;

  void Add(const ResultPart& part, const PreparedPart* prepared) override;
  void Commit() override;
  void Discard() override;

  // How many candidates were left out for want of a formula Skyline can
  // take, each time one was (the same composition found twice counts twice).
  std::size_t LeftOut() const { return m_leftOut; }

 private:
  void AddSearch(const Target& target, const TargetResult& result);
  void AddScored(const Target& target, const ScoredTarget& scored);
  void WriteCandidate(const Target& target, const IonType& ion, const Hit& hit,
                      const std::optional<ElementFormula>& formula);

  std::unique_ptr<ReplacingFile> m_file;
  std::string m_listField;  // the list name as a CSV field
  std::vector<std::string> m_groupNames;
  std::array<std::optional<ElementFormula>, MaxGroups> m_groupFormulas;
  std::unordered_set<std::string> m_written;  // every row written, for its duplicates
  std::size_t m_leftOut = 0;
  std::string m_row;   // reused for every row
  std::string m_name;  // reused for every composition's name
};

}  // namespace kestrin
