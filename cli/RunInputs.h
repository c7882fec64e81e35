// What every kind of kestrin-report run reads before it searches: the
// job's options, the form with its table's masses, the group formulas and
// the rules.
#pragma once

#include <memory>
#include <ostream>
#include <string>

#include "annotation/AnnotationJob.h"
#include "core/CountRules.h"
#include "core/FormState.h"
#include "core/SearchSettings.h"
#include "files/GroupFormulaTable.h"

namespace CLI {
class App;
}

namespace kestrin {

// Each setting of the run as the option of its name, read by the setting
// itself; its limits are checked with the job's, once every option is in.
void AddJobOptions(CLI::App& app, AnnotationJob& job);

// The form as the window would hold it after Read Form, with the masses of
// the job's table (or of "groupmass.txt" in the current directory, when it
// is there) filled in by name. Warnings go to `err`.
FormState ReadFormWithTable(const std::string& formPath, const AnnotationJob& job,
                            std::ostream& err);

// The formulas of the form's groups from the job's formula table, or from
// "groupformula.txt" in the current directory (which the run has made
// sure is there). The warnings go to `err`.
GroupFormulas LoadGroupFormulas(const AnnotationJob& job, const FormState& state,
                                const SearchSettings& settings, std::ostream& err);

// The run's rules, for the form's counted groups: those of the job's rule
// file in file order, then each rule text; nothing when there are none. A
// rule that names groups the form does not count is warned about on
// `err`. Throws NotationError for a rule text, FileError for the file.
std::shared_ptr<const CountRules> LoadRules(const AnnotationJob& job, const FormState& state,
                                            int groupCount, std::ostream& err);

}  // namespace kestrin
