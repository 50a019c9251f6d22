// The end told to the player; see end_report.h.
#include "hosts/user/end_report.h"

#include <string_view>

#include "display/driver_file.h"
#include "display/graph.h"

namespace brakmor {
namespace {

// Turns the end of a program into the two texts a player sees, the report and the advice. A
// location in the end decides first: with one, the runtime's own report is kept and the advice is
// chosen by status and by the file the location names. Without one, only status 1 gets texts, and
// other ends leave both strings empty.
constexpr int kGraphicsStatus = 1;

// The file of a file operation's location ("LoadImages, opening Sub.dat"), or empty.
std::string FileOf(std::string_view location) {
    // The first ", " parts the operation from its step: "LoadImages, opening Sub.dat" leaves
    // "opening Sub.dat".
    const size_t comma = location.find(", ");
    if (comma == std::string_view::npos) {
        return {};
    }
    std::string_view rest = location.substr(comma + 2);
    // Each step word carries its trailing blank, so what follows a match is the bare file name. A
    // step not listed here gives an empty name, and ExplainEnd then falls back to the general
    // advice.
    for (std::string_view step : {"opening ", "sizing ", "reading ", "closing ", "allocating "}) {
        if (rest.starts_with(step)) {
            return std::string(rest.substr(step.size()));
        }
    }
    return {};
}

std::string FileAdvice(int code, const std::string& file, const std::string& folder) {
    const std::string where = "Die Datei " + file + " im Ordner " + folder;
    switch (code) {
        case kFileNotFound:
        case kPathNotFound:
            return "Die Datei " + file + " fehlt im Ordner " + folder +
                   ": Brakmor neu installieren.";
        case kAccessDenied:
            return where +
                   " lässt sich nicht lesen: die Rechte prüfen oder Brakmor neu "
                   "installieren.";
        case kTooManyOpenFiles:
            return "Zu viele Dateien offen, als " + file + " im Ordner " + folder +
                   " gelesen werden sollte: andere Programme schließen und neu starten.";
        case kDiskReadError:
            return where + " ist zu kurz oder beschädigt: Brakmor neu installieren.";
        case kOutOfMemory:
            return "Zu wenig Speicher für die Datei " + file +
                   ": andere Programme schließen und neu starten.";
        default:
            return "Fehler " + std::to_string(code) + " bei der Datei " + file + " im Ordner " +
                   folder + ": Brakmor neu installieren.";
    }
}

}  // namespace

EndReport ExplainEnd(const ProgramEnd& end, const std::string& folder) {
    EndReport told;
    if (end.errorLocation) {
        told.report = Runtime::ErrorReport(end.status, *end.errorLocation);
        // If the report held nothing but line ends, the search gives npos, npos + 1 wraps to 0,
        // and the whole string is erased.
        told.report.erase(told.report.find_last_not_of("\r\n") + 1);
        const std::string file = FileOf(*end.errorLocation);
        // Tested before the file name, so wrong input gets its own advice whatever the location
        // says.
        if (end.status == kInvalidNumericFormat) {
            told.advice =
                "Das war keine Zahl: bei der Frage nach dem Beschleuniger eine ganze "
                "Zahl eingeben, etwa 0 (Standard) bis 11.";
        } else if (!file.empty()) {
            told.advice = FileAdvice(end.status, file, folder);
        } else {
            told.advice = "Fehler " + std::to_string(end.status) +
                          ": Brakmor neu starten; hilft das nicht, neu installieren.";
        }
    } else if (end.status == kGraphicsStatus) {
        // Only the graphics library ends the program with 1 and no location: drawing without
        // a screen, because its driver file was missing or no driver.
        told.report = kNotInitializedMessage;
        told.advice = std::string("Der Grafiktreiber ") + kDriverFileName + " fehlt im Ordner " +
                      folder + " oder ist beschädigt: Brakmor neu installieren.";
    }
    return told;
}

}  // namespace brakmor
