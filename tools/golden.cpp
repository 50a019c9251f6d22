// Golden files: their digest, text, reader and comparison, and the check of a replayed game.
#include "tools/golden.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <iostream>
#include <span>
#include <sstream>

#include "display/png_file.h"
#include "display/screen_image.h"
#include "game/machine.h"
#include "game/recording.h"
#include "game/state_json.h"
#include "hosts/headless/headless_host.h"
#include "hosts/support/screen_text.h"
#include "runtime/cp437.h"
#include "runtime/file_service.h"
#include "runtime/text_fields.h"

namespace brakmor {
namespace {

// Pads to 16 digits with leading zeros, so 255 becomes "00000000000000ff". Parser::Digest refuses
// any other length, so the padding is part of the file format. The buffer holds the 16 digits and
// the closing NUL.
std::string Hex(uint64_t value) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Used both in messages and by FormatGolden, so the word for a divisor of 0 must stay the "off"
// that the parser looks for.
std::string DivisorText(uint16_t divisor) {
    return divisor == 0 ? "off" : std::to_string(divisor);
}

std::string ChangeText(const GoldenSpeakerChange& change) {
    return DivisorText(change.divisor) + " at " + std::to_string(change.micros) + " µs";
}

// The next blank-separated word of `rest`, taken off its front.
std::string_view Word(std::string_view& rest) {
    const size_t end = std::min(rest.find(' '), rest.size());
    const std::string_view word = rest.substr(0, end);
    // Takes off the word and the one blank after it; the cap keeps the count in range when the
    // word is the last. Further blanks stay in `rest`, which is how the text of a result row keeps
    // its indentation: "3   AB" gives "3" and leaves "  AB".
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return word;
}

// The state's "name":value members in order; values are plain numbers.
std::vector<std::pair<std::string, std::string>> StateFields(std::string_view json) {
    std::vector<std::pair<std::string, std::string>> fields;
    // Text that is no object in braces gives no fields, and CompareState then falls back to
    // showing both states whole.
    if (json.size() < 2 || json.front() != '{' || json.back() != '}')
        return fields;
    json = json.substr(1, json.size() - 2);
    while (!json.empty()) {
        // Splits at each comma without regard to nesting or quotes, so this holds only while no
        // value contains a comma itself. {"a":1,"b":2} gives a with 1 and b with 2.
        const size_t comma = std::min(json.find(','), json.size());
        const std::string_view member = json.substr(0, comma);
        const size_t colon = member.find(':');
        std::string name(member.substr(0, colon));
        std::erase(name, '"');
        fields.emplace_back(name, colon == std::string_view::npos
                                      ? std::string()
                                      : std::string(member.substr(colon + 1)));
        json.remove_prefix(std::min(comma + 1, json.size()));
    }
    return fields;
}

// Adds at most one entry to `out`: the members that differ where the two states have the same
// shape, otherwise both texts in full.
void CompareState(std::string_view stored, std::string_view now, std::vector<std::string>& out) {
    if (stored == now)
        return;
    const auto storedFields = StateFields(stored);
    const auto nowFields = StateFields(now);
    std::vector<std::string> differing;
    if (storedFields.size() == nowFields.size()) {
        for (size_t i = 0; i < storedFields.size(); ++i) {
            // Members are paired by position. A name that is different or has moved makes the
            // pairing meaningless, so what was gathered so far is dropped in favour of the full
            // texts.
            if (storedFields[i].first != nowFields[i].first) {
                differing.clear();
                break;
            }
            if (storedFields[i].second != nowFields[i].second) {
                differing.push_back(storedFields[i].first + " is " + nowFields[i].second +
                                    ", stored " + storedFields[i].second);
            }
        }
    }
    // Reached with differing texts when the member counts or names do not match, or when the
    // difference lies outside the names and values. Without this the mismatch would go unreported.
    if (differing.empty()) {
        out.push_back("the final state differs: now " + std::string(now) + ", stored " +
                      std::string(stored));
        return;
    }
    std::string text = "the final state differs: ";
    for (size_t i = 0; i < differing.size(); ++i)
        text += (i == 0 ? "" : "; ") + differing[i];
    out.push_back(text);
}

void CompareResult(const Golden& stored, const Golden& now, std::vector<std::string>& out) {
    // A row that is not listed reads as empty, because GoldenCheck::Finish leaves out rows without
    // text. A row that has since gained or lost all its text therefore still shows as a
    // difference.
    const auto rowText = [](const std::vector<GoldenResultRow>& rows, int row) {
        for (const GoldenResultRow& r : rows) {
            if (r.row == row)
                return r.text;
        }
        return std::string();
    };
    bool rowsDiffer = false;
    for (int row = 1; row <= kTextRows; ++row) {
        const std::string before = rowText(stored.result, row);
        const std::string after = rowText(now.result, row);
        if (before != after) {
            rowsDiffer = true;
            out.push_back("the result screen differs in row " + std::to_string(row) + ": now \"" +
                          after + "\", stored \"" + before + "\"");
        }
    }
    // The digest covers colours as well as characters, so it can differ while the rows agree. It
    // is reported only then; with differing rows the digest would add nothing.
    if (!rowsDiffer && stored.resultDigest != now.resultDigest) {
        out.push_back("the result screen's pixels differ with the same text (digest now " +
                      Hex(now.resultDigest) + ", stored " + Hex(stored.resultDigest) + ")");
    }
}

// Reports only the first place where the two lists part, since one added or lost change shifts all
// that follow. The counts in the message show how far the lengths differ.
void CompareSpeaker(const Golden& stored, const Golden& now, std::vector<std::string>& out) {
    const auto& a = stored.speaker;
    const auto& b = now.speaker;
    const size_t common = std::min(a.size(), b.size());
    size_t i = 0;
    while (i < common && a[i] == b[i])
        ++i;
    const std::string counts =
        " (" + std::to_string(b.size()) + " changes now, " + std::to_string(a.size()) + " stored)";
    if (i < common) {
        // The two changes at this place may belong to different ticks; the earlier one is where
        // the games first part.
        const int32_t tick = std::min(a[i].tick, b[i].tick);
        out.push_back("tick " + std::to_string(tick) + ": speaker change " + std::to_string(i + 1) +
                      " differs: now " + ChangeText(b[i]) + " in tick " +
                      std::to_string(b[i].tick) + ", stored " + ChangeText(a[i]) + " in tick " +
                      std::to_string(a[i].tick) + counts);
    } else if (b.size() > a.size()) {
        // All common entries agree here, so i is the length of the shorter list and b[i] the first
        // extra change. With 3 stored and 5 now, i is 3 and the message names change 4.
        out.push_back("tick " + std::to_string(b[i].tick) + ": speaker change " +
                      std::to_string(i + 1) + " is new: " + ChangeText(b[i]) + counts);
    } else if (a.size() > b.size()) {
        out.push_back("tick " + std::to_string(a[i].tick) + ": speaker change " +
                      std::to_string(i + 1) + " is missing: stored " + ChangeText(a[i]) + counts);
    }
}

// Reads the text that FormatGolden writes, in one pass, and throws GoldenError at the first line
// it cannot take. It keeps a view of the file name, so the caller's string must outlive the
// parser.
class Parser {
public:
    Parser(std::string_view text, std::string_view file) : lines_(text, file), file_(file) {}

    // The version line must come before the others; after it the kinds may come in any order. A
    // repeated status, ticks, state or result-screen line replaces the earlier one, while screen,
    // result and speaker lines add up.
    Golden Parse() {
        Golden golden;
        bool versionSeen = false;
        std::string_view line;
        while (Next(line)) {
            if (line.empty() || line.front() == '#')
                continue;
            std::string_view rest = line;
            const std::string_view kind = Word(rest);
            if (!versionSeen) {
                // The version is checked before any other line is interpreted. Versions from 1 up
                // to kGoldenVersion are read; a higher one gets its own message.
                const auto version = ReadNumber<int>(rest, 1, INT_MAX);
                if (kind != "golden" || !version)
                    Fail("not a golden file: its first line must be \"golden " +
                         std::to_string(kGoldenVersion) + "\"");
                if (*version > kGoldenVersion)
                    Fail("a golden file of version " + std::to_string(*version) +
                         ", newer than this one reads");
                versionSeen = true;
            } else if (kind == "status") {
                Number(rest, golden.status, "an exit status");
            } else if (kind == "ticks") {
                Number(rest, golden.lastTick, "a tick count");
            } else if (kind == "screen") {
                GoldenScreen screen;
                // Word takes the tick off the front of `rest`, so the next statement sees the
                // digest alone. The two steps cannot be swapped.
                Number(Word(rest), screen.tick, "a tick");
                Digest(rest, screen.digest);
                // Equal ticks are refused too, so each tick has at most one stored digest to
                // compare with.
                if (!golden.screens.empty() && screen.tick <= golden.screens.back().tick)
                    Fail("the screen ticks must grow from line to line");
                golden.screens.push_back(screen);
            } else if (kind == "state") {
                // Kept as text and not parsed here; CompareState takes it apart only if it differs
                // from the new state.
                golden.state = std::string(rest);
            } else if (kind == "result-screen") {
                Digest(rest, golden.resultDigest);
            } else if (kind == "result") {
                GoldenResultRow row;
                Number(Word(rest), row.row, "a row");
                row.text = std::string(rest);
                golden.result.push_back(std::move(row));
            } else if (kind == "speaker") {
                GoldenSpeakerChange change;
                Number(Word(rest), change.tick, "a tick");
                Number(Word(rest), change.micros, "a time in µs");
                if (rest != "off") {
                    Number(rest, change.divisor, "a divisor or off");
                    // A written 0 is refused so that silence has one spelling only, "off".
                    if (change.divisor == 0)
                        Fail("expected a divisor or off");
                }
                golden.speaker.push_back(change);
            } else {
                Fail("\"" + std::string(kind) + "\" is no line of a golden file");
            }
        }
        // Reached when the text is empty or holds nothing but blank lines and comments.
        if (!versionSeen)
            throw GoldenError(std::string(file_) + ": no \"golden " +
                              std::to_string(kGoldenVersion) + "\" line, not a golden file");
        return golden;
    }

private:
    bool Next(std::string_view& line) { return lines_.Next(line); }

    // Being [[noreturn]], it lets callers use a value right after the check that calls it, as
    // Number and Digest do with *field.
    [[noreturn]] void Fail(const std::string& what) const {
        throw GoldenError(lines_.Problem(what));
    }

    // The type of `value` sets the range that is accepted, and `value` changes only when the whole
    // field was read.
    template <typename Value>
    void Number(std::string_view text, Value& value, const char* what) const {
        const NumberField<Value> field = ReadNumber<Value>(text, {.sign = true});
        if (!field)
            Fail(std::string("expected ") + what + ", not " + Quoted(text));
        value = *field;
    }

    void Digest(std::string_view text, uint64_t& value) const {
        const NumberField<uint64_t> field = ReadNumber<uint64_t>(text, {.base = 16});
        // The length is checked besides the number, because a shortened digest such as "ff" would
        // still read as a hexadecimal number.
        if (text.size() != 16 || !field)
            Fail("expected a digest of 16 hexadecimal digits, not " + Quoted(text));
        value = *field;
    }

    // Moves forward as lines are read, so a Parser serves for one Parse call.
    LineReader lines_;
    std::string_view file_;
};

}  // namespace

// A 64-bit FNV-1a hash over the red, green and blue bytes of each pixel in image order. Going
// channel by channel keeps the memory layout of Rgb out of the result. Any change to the order,
// the constants or the drawn image makes the digests in existing golden files differ.
uint64_t ScreenDigest(const Video& video) {
    std::vector<Rgb> image(kScreenPixels);
    DrawScreenImage(video, std::span<Rgb, kScreenPixels>(image.data(), kScreenPixels));
    uint64_t hash = 14695981039346656037ull;
    for (const Rgb& pixel : image) {
        for (const uint8_t byte : {pixel.r, pixel.g, pixel.b}) {
            hash ^= byte;
            hash *= 1099511628211ull;
        }
    }
    return hash;
}

// The counterpart of Parser: a kind of line added or changed here must be added or changed there
// as well. The golden line has to stay ahead of the others, as the parser demands.
std::string FormatGolden(const Golden& golden, std::string_view comment) {
    std::ostringstream out;
    std::istringstream lines{std::string(comment)};
    // Each line of the comment gets its own "# "; a second line without it would be read as an
    // unknown kind of line.
    for (std::string line; std::getline(lines, line);)
        out << "# " << line << "\n";
    out << "golden " << kGoldenVersion << "\n";
    out << "status " << golden.status << "\n";
    out << "ticks " << golden.lastTick << "\n";
    for (const GoldenScreen& screen : golden.screens)
        out << "screen " << screen.tick << " " << Hex(screen.digest) << "\n";
    out << "state " << golden.state << "\n";
    out << "result-screen " << Hex(golden.resultDigest) << "\n";
    for (const GoldenResultRow& row : golden.result)
        out << "result " << row.row << " " << row.text << "\n";
    for (const GoldenSpeakerChange& change : golden.speaker) {
        out << "speaker " << change.tick << " " << change.micros << " "
            << DivisorText(change.divisor) << "\n";
    }
    return out.str();
}

Golden ParseGolden(std::string_view text, std::string_view fileName) {
    return Parser(text, fileName).Parse();
}

// Spreads the screens over the game: its first tick, its quarters and its end. 1000 gives 1, 250,
// 500, 750 and 1000.
std::vector<int32_t> DefaultGoldenTicks(int32_t lastTick) {
    std::vector<int32_t> ticks;
    for (int part = 0; part <= 4; ++part) {
        // The product is taken in 64 bits, as a large lastTick times 4 would overflow 32. The
        // lower bound of 1 is needed because part 0 gives 0, and the first game tick is 1.
        const int32_t tick =
            std::max<int32_t>(1, static_cast<int32_t>(int64_t{lastTick} * part / 4));
        // Short games give the same tick more than once: for 2 the parts give 1, 1, 1, 1, 2, of
        // which 1 and 2 are kept. This also keeps the strict growth that the parser requires.
        if (ticks.empty() || tick > ticks.back())
            ticks.push_back(tick);
    }
    return ticks;
}

// Collects the differences of all parts instead of stopping at the first; an empty list means the
// games agree.
std::vector<std::string> CompareGolden(const Golden& stored, const Golden& now) {
    std::vector<std::string> out;
    if (stored.status != now.status) {
        out.push_back("the exit status is " + std::to_string(now.status) + ", stored " +
                      std::to_string(stored.status));
    }
    if (stored.lastTick != now.lastTick) {
        out.push_back("tick " + std::to_string(std::min(stored.lastTick, now.lastTick)) +
                      ": the game ends after tick " + std::to_string(now.lastTick) + ", stored " +
                      std::to_string(stored.lastTick));
    }
    // Only the stored ticks are walked, so a screen that exists only in `now` is no difference.
    for (const GoldenScreen& screen : stored.screens) {
        const auto found =
            std::find_if(now.screens.begin(), now.screens.end(),
                         [&](const GoldenScreen& s) { return s.tick == screen.tick; });
        if (found == now.screens.end()) {
            out.push_back("tick " + std::to_string(screen.tick) +
                          ": no screen to compare, the game ended before it");
        } else if (found->digest != screen.digest) {
            out.push_back("tick " + std::to_string(screen.tick) +
                          ": the screen differs (digest now " + Hex(found->digest) + ", stored " +
                          Hex(screen.digest) + ")");
        }
    }
    CompareState(stored.state, now.state, out);
    CompareResult(stored, now, out);
    CompareSpeaker(stored, now, out);
    return out;
}

}  // namespace brakmor

// --- The check of a replayed game ----------------------------------------------------------

namespace brakmor {

bool WriteScreenPng(const Video& video, const std::string& path, std::string& error) {
    std::vector<Rgb> screen(kScreenPixels);
    DrawScreenImage(video, std::span<Rgb, kScreenPixels>(screen.data(), kScreenPixels));
    return WritePng(path, kScreenWidth, kScreenHeight, screen, error);
}

// The name is taken from the member file_, since the parameter has already been moved from. This
// needs file_ to be declared before game_, because members are initialised in the order of their
// declaration.
GoldenCheck::GoldenCheck(std::filesystem::path file, bool write, std::filesystem::path pictures)
    : file_(std::move(file)),
      game_(file_.stem().string()),
      write_(write),
      pictures_(std::move(pictures)) {}

// Must succeed before the game runs, as it settles the ticks at which AfterTick takes digests. On
// false the reason has already been printed. When comparing, true also means that stored_ is set,
// which Finish relies on.
bool GoldenCheck::Load(std::optional<int32_t> knownLastTick) {
    // The checks of a recording: a regular file of a bounded size, or nothing is read.
    const FileContents file = ReadBoundedFile(file_, kMaxGoldenBytes);
    if (file.read()) {
        try {
            stored_ = ParseGolden(file.bytes, file_.string());
        } catch (const GoldenError& error) {
            // When writing, a file that does not parse is no obstacle: stored_ stays empty and the
            // ticks come from the game's length, as for a new file.
            if (!write_) {
                std::cerr << "brakmor-run: " << error.what() << "\n";
                return false;
            }
        }
    } else if (!file.missing()) {
        // A file that is there but could not be read stops a write too, so it is not replaced.
        std::cerr << "brakmor-run: " << ReadProblem(file_, file, "a golden file") << "\n";
        return false;
    } else if (!write_) {
        std::cerr << "brakmor-run: there is no golden file " << file_.string()
                  << "; write it with: " << kRefresh << "\n";
        return false;
    }
    if (stored_) {
        // The ticks of the existing file win over the default ones, so ticks chosen by hand
        // survive a refresh.
        for (const GoldenScreen& screen : stored_->screens)
            ticks_.push_back(screen.tick);
    } else if (knownLastTick) {
        ticks_ = DefaultGoldenTicks(*knownLastTick);
    } else {
        std::cerr << "brakmor-run: a new golden file needs the game's length: replay a "
                     "recording with an end line, or give --ticks\n";
        return false;
    }
    return true;
}

void GoldenCheck::AfterTick(const Machine& machine, const HeadlessHost& host, int32_t tick) {
    // Comes before the early return because it must run on each tick. Otherwise changes made on
    // ticks without a screen would be put down to a later tick.
    LabelSpeakerChanges(host, tick);
    if (std::find(ticks_.begin(), ticks_.end(), tick) == ticks_.end())
        return;
    const uint64_t digest = ScreenDigest(machine.video);
    now_.screens.push_back({tick, digest});
    // Pictures are of use only in a comparison; when writing, a changed digest is expected.
    if (stored_ && !write_) {
        for (const GoldenScreen& screen : stored_->screens) {
            if (screen.tick == tick && screen.digest != digest)
                SavePicture(machine.video, "tick-" + std::to_string(tick));
        }
    }
}

// The returned value takes the place of the game's exit status. That status is itself compared or
// stored, so a game ending with 3 still gives 0 here if 3 is what the file says.
int GoldenCheck::Finish(const Machine& machine, const HeadlessHost& host, int status,
                        int32_t lastTick) {
    // Speaker changes made after the last tick get the number after it: when the game ends after
    // tick 900 they are labelled 901.
    LabelSpeakerChanges(host, lastTick + 1);
    now_.status = status;
    now_.lastTick = lastTick;
    now_.state = GameStateJson(machine.game);
    now_.resultDigest = ScreenDigest(machine.video);
    for (int row = 1; row <= kTextRows; ++row) {
        const std::string text = TextRow(machine.video, row);
        if (!text.empty())
            now_.result.push_back({row, Cp437ToUtf8(text)});
    }
    if (write_)
        return Write();
    const std::vector<std::string> differences = CompareGolden(*stored_, now_);
    if (differences.empty())
        return 0;
    // Asked again by digest, because the differences may lie elsewhere, in the speaker for
    // example, and then the result screen needs no picture.
    if (stored_->resultDigest != now_.resultDigest)
        SavePicture(machine.video, "result");
    for (const std::string& difference : differences)
        std::cerr << "brakmor-run: golden replay " << game_ << ": " << difference << "\n";
    for (const std::string& picture : picturesSaved_)
        std::cerr << "brakmor-run: the screen as it is now: " << picture << "\n";
    std::cerr << "brakmor-run: " << game_ << " no longer plays as " << file_.string()
              << " says; if the change is intended, refresh the golden replays with: " << kRefresh
              << "\n";
    return 1;
}

// Gives the host's new changes the tick they were first seen in. labelled_ counts those already
// done, so each is copied once: with labelled_ at 3 and 5 changes in the list, entries 3 and 4 get
// this tick. This depends on the host's list only growing.
void GoldenCheck::LabelSpeakerChanges(const HeadlessHost& host, int32_t tick) {
    const auto& changes = host.speakerChanges();
    for (; labelled_ < changes.size(); ++labelled_)
        now_.speaker.push_back({tick, changes[labelled_].micros, changes[labelled_].divisor});
}

// Does nothing unless a picture folder was given. A failed write is reported but leaves the
// outcome of the comparison as it is.
void GoldenCheck::SavePicture(const Video& video, const std::string& what) {
    if (pictures_.empty())
        return;
    MakeFolders(pictures_);  // a folder that cannot be made fails the picture's write below
    const std::string path = (pictures_ / (game_ + "-" + what + ".png")).string();
    std::string error;
    if (WriteScreenPng(video, path, error))
        picturesSaved_.push_back(path);
    else
        std::cerr << "brakmor-run: cannot write " << path << ": " << error << "\n";
}

// Called at the end of Finish, once now_ is complete. Returns 2 when the file could not be
// written, the status the runner also uses when Load fails, and 0 otherwise, whatever the game's
// own status was.
int GoldenCheck::Write() {
    const std::string comment =
        "Golden replay of " + game_ + ".rec, written by " + kRefresh +
        ".\nThe screen lines' ticks may be changed by hand; a refresh keeps them.";
    if (const auto failure = ReplaceWholeFile(file_, FormatGolden(now_, comment))) {
        std::cerr << "brakmor-run: cannot write " << file_.string() << ": " << failure->reason()
                  << "\n";
        return 2;
    }
    std::cerr << "brakmor-run: wrote " << file_.string() << "\n";
    return 0;
}

}  // namespace brakmor
