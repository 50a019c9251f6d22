// A helper the session's tests start twice at once, to race two programs over the same files as
// two windows would:
//
//   brakmor_session_race best FOLDER FIRST STEP COUNT
//       COUNT games, each recorded in FOLDER as a window records it (a line "points N" in its
//       recording) and finished with FIRST, FIRST + STEP, ... points
//   brakmor_session_race settings FILE KEY VALUE...
//       one change of KEY to each VALUE in turn, each saved as a window saves it
//
// It ends with 0 when every step was taken, 1 when one could not be.
#include <cstdio>
#include <string>
#include <vector>

#include "hosts/user/session.h"
#include "hosts/user/settings.h"
#include "runtime/text_fields.h"

namespace {

using namespace brakmor;

int RaceBestGames(const std::filesystem::path& folder, int first, int step, int count) {
    for (int i = 0; i < count; ++i) {
        BestGamesFolder games(folder);
        const auto recording = games.NewRecording();
        if (!recording) {
            return 1;
        }
        GameState game;
        game.score = static_cast<int16_t>(first + i * step);
        const CreatedFile file = OpenForWriting(*recording, CreateMode::kOverwrite);
        if (!file.file || file.file->Write("points " + std::to_string(game.score) + "\n") ||
            file.file->Close()) {
            return 1;
        }
        games.Finish(game, "2027-01-02 10:30", *recording);
    }
    return 0;
}

int RaceSettings(const std::filesystem::path& file, const std::string& key,
                 const std::vector<std::string>& values) {
    SettingsStore store(file);
    UserSettings now = store.saved();
    store.Opened(now, true);
    for (const std::string& value : values) {
        // The value as the file would have it, read by the settings' own reader.
        const ParsedSettings parsed = ParseSettings(key + " = " + value + "\n", "change");
        if (!parsed.problems.empty()) {
            return 1;
        }
        TakeSettings(now, parsed.settings, {key});
        store.Save(now);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> words(argv + 1, argv + argc);
    if (words.size() == 5 && words[0] == "best") {
        const auto first = ReadNumber<int>(words[2], {.sign = true});
        const auto step = ReadNumber<int>(words[3], {.sign = true});
        const auto count = ReadNumber<int>(words[4]);
        if (first && step && count) {
            return RaceBestGames(words[1], *first, *step, *count);
        }
    }
    if (words.size() >= 4 && words[0] == "settings") {
        return RaceSettings(words[1], words[2], {words.begin() + 3, words.end()});
    }
    std::fprintf(stderr, "usage: brakmor_session_race best|settings ...\n");
    return 2;
}
