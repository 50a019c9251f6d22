// How the end of a program is told to a player, on every host: the program's own report exactly
// as it wrote it (its bytes on standard output stay as they are), and under it one German line
// that says what happened and what helps: the file and the folder it was looked for in,
// "neu installieren" where the installation is damaged, "eine ganze Zahl eingeben" where the
// prompt got something else. A normal end and a break have no report and no line.
#pragma once

#include <string>

#include "runtime/runtime.h"

namespace brakmor {

struct EndReport {
    std::string report;  // the program's report line without its line end, or empty
    std::string advice;  // the German line in UTF-8, or empty
};

// The report of `end` for a program that looked for its files in `folder` (the current folder
// it ran in).
EndReport ExplainEnd(const ProgramEnd& end, const std::string& folder);

}  // namespace brakmor
