// The music sequencer: PlayMusic, StopMusic, MusicTick and the note-command language.
#include "music/music_player.h"

#include <cmath>

namespace brakmor {
namespace {

constexpr uint16_t kDefaultNoteLength = 4;
constexpr uint16_t kDefaultTempo = 120;
constexpr uint16_t kDefaultOctave = 4;
constexpr uint16_t kNormal = 7;
constexpr uint16_t kLegato = 8;
constexpr uint16_t kStaccato = 6;
constexpr int kHighestNote = kNoteCount - 1;

// A whole note lasts 4 x 60 / tempo seconds at 18.2 ticks per second.
constexpr double kTicksPerWholeNoteAtTempo1 = 4368.0;

uint8_t UpperCase(uint8_t c) {
    return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 'a' + 'A') : c;
}

int Semitone(uint8_t letter) {
    switch (letter) {
        case 'C':
            return 0;
        case 'D':
            return 2;
        case 'E':
            return 4;
        case 'F':
            return 5;
        case 'G':
            return 7;
        case 'A':
            return 9;
        case 'B':
            return 11;
        default:
            return 0;  // a letter taken after ">" or "<" that is no note adds nothing
    }
}

}  // namespace

MusicPlayer::MusicPlayer(Runtime& runtime)
    : runtime_(runtime), host_(runtime.host()), speaker_(runtime.host()) {}

MusicPlayer::~MusicPlayer() {
    if (hooked_) {
        host_.StopPeriodicTick();
        std::lock_guard hold(lock_);
        StopMusicLocked();
    }
}

void MusicPlayer::InitMusic() {
    BuildNoteTable(noteTable_);
    StopMusic();
    // The host offers no handler of its own to chain to (see oldTickHandler_).
    oldTickHandler_ = nullptr;
    host_.StartPeriodicTick([this] { MusicTick(); });
    hooked_ = true;
    oldExitHandler_ = std::move(runtime_.exitProc);
    runtime_.exitProc = [this] { MusicExitHandler(); };
}

void MusicPlayer::MusicExitHandler() {
    StopMusic();
    runtime_.exitProc = std::move(oldExitHandler_);
    oldExitHandler_ = nullptr;
    // Stopping waits for a tick in progress, so the lock must not be held here.
    if (oldTickHandler_) {
        host_.StartPeriodicTick(oldTickHandler_);
    } else {
        host_.StopPeriodicTick();
    }
    hooked_ = false;
}

void MusicPlayer::PlayMusic(std::string_view text) {
    std::lock_guard hold(lock_);
    StopMusicLocked();
    // From here on `position` is 0 and the tick reads none of what follows.
    const size_t length = std::min(text.size(), kMaxMusicText);
    state_.musicText[0] = static_cast<uint8_t>(length);
    for (size_t i = 0; i < length; ++i) {
        state_.musicText[i + 1] = static_cast<uint8_t>(text[i]);
    }
    state_.noteLength = kDefaultNoteLength;
    state_.tempo = kDefaultTempo;
    state_.octave = kDefaultOctave;
    state_.articulation = kNormal;
    // Last of all: this write hands the whole piece to the tick.
    state_.position = 1;
}

void MusicPlayer::StopMusic() {
    std::lock_guard hold(lock_);
    StopMusicLocked();
}

void MusicPlayer::StopMusicLocked() {
    state_.position = 0;
    state_.toneTicks = 0;
    state_.gapTicks = 0;
    ToneOff(speaker_);
}

void MusicPlayer::MusicTick() {
    std::lock_guard hold(lock_);
    MusicTickLocked();
}

bool MusicPlayer::IsIdle() const {
    std::lock_guard hold(lock_);
    return state_.position == 0 && state_.toneTicks == 0 && state_.gapTicks == 0;
}

MusicState MusicPlayer::State() const {
    std::lock_guard hold(lock_);
    return state_;
}

std::optional<uint16_t> MusicPlayer::SoundingDivisor() const {
    std::lock_guard hold(lock_);
    return speaker_.SoundingDivisor();
}

bool MusicPlayer::HasNext() const {
    return state_.position >= 1 && state_.position <= state_.musicText[0];
}

uint8_t MusicPlayer::Next() const {
    return UpperCase(state_.musicText[state_.position]);
}

void MusicPlayer::SkipPastSemicolon() {
    while (HasNext() && Next() != ';') {
        ++state_.position;
    }
    if (HasNext()) {
        ++state_.position;
    }
}

void MusicPlayer::MusicTickLocked() {
    MusicState& s = state_;
    if (oldTickHandler_) {
        oldTickHandler_();
    }
    if (s.toneTicks > 0) {
        --s.toneTicks;
        if (s.toneTicks > 0) {
            return;
        }
    }
    if (s.gapTicks > 0) {
        s.toneTicks = s.gapTicks;
        s.gapTicks = 0;
        ToneOff(speaker_);
        return;
    }
    if (s.position == 0) {
        return;
    }
    if (s.position > s.musicText[0]) {
        s.position = 0;
        ToneOff(speaker_);
        return;
    }
    while (HasNext()) {
        const uint8_t command = Next();
        ++s.position;
        switch (command) {
            case 'O':
                s.octave = ReadNumber(0, 6, kDefaultOctave);
                break;
            case 'L':
                s.noteLength = ReadNumber(1, 64, kDefaultNoteLength);
                break;
            case 'T':
                s.tempo = ReadNumber(32, 255, kDefaultTempo);
                break;
            case 'M':
                if (HasNext()) {
                    const uint8_t style = Next();
                    ++s.position;
                    if (style == 'L') {
                        s.articulation = kLegato;
                    } else if (style == 'N') {
                        s.articulation = kNormal;
                    } else if (style == 'S') {
                        s.articulation = kStaccato;
                    }
                }
                break;
            case 'P':
                ToneOff(speaker_);
                NoteDuration();
                return;
            case 'N': {
                const uint16_t note = ReadNumber(1, kNoteCount, 0);
                ToneOff(speaker_);
                if (note > 0) {
                    ToneOn(speaker_, noteTable_[note - 1]);
                }
                NoteDuration();
                return;
            }
            case 'X':
                SkipPastSemicolon();
                break;
            case 'A':
            case 'B':
            case 'C':
            case 'D':
            case 'E':
            case 'F':
            case 'G':
            case '>':
            case '<':
                PlayNote(command);
                return;
            default:
                break;  // blanks, ";", digits, "." and anything else are skipped
        }
    }
}

void MusicPlayer::PlayNote(uint8_t command) {
    MusicState& s = state_;
    int note = 12 * s.octave;
    uint8_t letter = command;
    // ">" and "<" shift only the note that follows and take its letter with them, even at the
    // end of the text, where the position still moves on by one.
    if (letter == '>') {
        if (HasNext()) {
            letter = Next();
        }
        ++s.position;
        if (note <= 71) {
            note += 12;
        }
    }
    if (letter == '<') {
        if (HasNext()) {
            letter = Next();
        }
        ++s.position;
        if (note >= 12) {
            note -= 12;
        }
    }
    note += Semitone(letter);
    if (HasNext() && (Next() == '#' || Next() == '+')) {
        ++s.position;
        if (note < kHighestNote) {
            ++note;
        }
    }
    if (HasNext() && Next() == '-') {
        ++s.position;
        if (note > 0) {
            --note;
        }
    }
    ToneOff(speaker_);
    ToneOn(speaker_, noteTable_[note]);
    NoteDuration();
}

uint16_t MusicPlayer::ReadNumber(uint16_t min, uint16_t max, uint16_t fallback) {
    if (HasNext() && Next() == '=') {
        SkipPastSemicolon();
        return fallback;
    }
    uint16_t value = 0;
    while (HasNext() && Next() >= '0' && Next() <= '9') {
        // Unsigned 16-bit arithmetic: L65600 wraps to 64.
        value = static_cast<uint16_t>(value * 10u + (Next() - '0'));
        ++state_.position;
    }
    return value >= min && value <= max ? value : fallback;
}

void MusicPlayer::NoteDuration() {
    MusicState& s = state_;
    const uint16_t length = ReadNumber(1, 64, s.noteLength);
    double divisor = length;
    // A dot multiplies the length divisor by 3/4, so each dot makes the note 4/3 as long.
    while (HasNext() && Next() == '.') {
        ++s.position;
        divisor *= 0.75;
    }
    // Only the low 16 bits of the rounded count are kept. fmod is exact on any finite double,
    // so even a count far past 2^31 (58 dots and more) gives a defined result.
    const double rounded = std::round(kTicksPerWholeNoteAtTempo1 / (s.tempo * divisor));
    const auto ticks = static_cast<uint16_t>(std::fmod(rounded, 65536.0));
    uint16_t gap = 0;
    if (s.articulation < kLegato) {
        const auto product = static_cast<uint16_t>((kLegato - s.articulation) * ticks);
        gap = static_cast<uint16_t>(product >> 3);
    }
    s.toneTicks = static_cast<uint16_t>(ticks - gap);
    s.gapTicks = gap;
}

}  // namespace brakmor
