// The program flow from start-up to the exit status.
#include "game/program.h"

#include <algorithm>
#include <string>

#include "game/colours.h"
#include "game/program_texts.h"
#include "game/status_line.h"

namespace brakmor {
namespace {

constexpr int16_t kEndingScore = 10000;  // the loop goes on until the score is above this

// A tick that ends this far behind its deadline (a hit's pause, a stalled window) moves the
// schedule on instead of being caught up in a burst of ticks.
constexpr int64_t kMaxLagMicros = 100'000;

struct ImageFile {
    const char* name;
    Image GameState::*single;  // null for a ship picture
    int shipIndex;
};

constexpr ImageFile kImageFiles[] = {
    {"tanker.dat", nullptr, 0},
    {"Sub.dat", nullptr, 1},
    {"pt.dat", nullptr, 2},
    {"panzja.dat", nullptr, 3},
    {"Panzer.dat", &GameState::playerImage, 0},
    {"Bang.dat", &GameState::explosionImage, 0},
};

uint32_t SeedFromTimeOfDay(const TimeOfDay& time) {
    const uint32_t low =
        static_cast<uint32_t>(time.hundredths) | (static_cast<uint32_t>(time.second) << 8);
    const uint32_t high =
        static_cast<uint32_t>(time.minute) | (static_cast<uint32_t>(time.hour) << 8);
    return low | (high << 16);
}

void DrawClockFigure(Machine& machine) {
    RedrawStatusFigure(machine.graph, kClockColumn, ClockFigure(machine.game.clock));
}

// The recording's side of the loop: it hears every key the key steps read and writes the last
// tick played however the loop is left, a break or a halt included.
class LoopRecording {
public:
    LoopRecording(Crt& crt, RecordingWriter* recorder) : crt_(crt), recorder_(recorder) {
        if (recorder_ != nullptr)
            crt_.keyReadHook = [this](uint8_t code) { recorder_->KeyRead(tick, code); };
    }
    ~LoopRecording() {
        if (recorder_ == nullptr)
            return;
        crt_.keyReadHook = nullptr;
        recorder_->End(lastTickPlayed);
    }
    LoopRecording(const LoopRecording&) = delete;
    LoopRecording& operator=(const LoopRecording&) = delete;

    // The loop ended as the game ends: keys still waiting go to the result line, and into the
    // recording, so that its replay reads them there too.
    void LoopEnded() {
        if (recorder_ != nullptr)
            recorder_->KeysLeft(lastTickPlayed, crt_.WaitingCodes());
    }

    // The recording begins once the first tick has run.
    void Played(int32_t playedTick) {
        lastTickPlayed = playedTick;
        if (recorder_ != nullptr)
            recorder_->TickPlayed(playedTick);
    }

    int32_t tick = 0;
    int32_t lastTickPlayed = 0;

private:
    Crt& crt_;
    RecordingWriter* recorder_;
};

void GameLoop(Machine& machine, const RunOptions& options) {
    Host& host = machine.host;
    GameState& game = machine.game;
    const Recording* replay = options.replay;
    size_t replayed = 0;  // keys of the replay already typed
    LoopRecording recording(machine.crt, options.recorder);
    const int64_t ticksPerSecond =
        std::clamp(options.ticksPerSecond, kMinGameTicksPerSecond, kMaxGameTicksPerSecond);
    // Deadlines count whole ticks from a start, so that a rate like 120 does not drift.
    int64_t start = host.NowMicros();
    int64_t ticksSinceStart = 1;
    const auto deadlineOf = [&] { return start + ticksSinceStart * 1'000'000 / ticksPerSecond; };
    int64_t deadline = deadlineOf();
    for (int32_t tick = 1;; ++tick) {
        recording.tick = tick;
        while (replay != nullptr && replayed < replay->keys.size() &&
               replay->keys[replayed].tick <= tick) {
            machine.crt.TypeAhead(replay->keys[replayed++].codes);
        }
        if (options.observer != nullptr)
            options.observer->BeforeTick(machine, tick);
        GameTick(machine);
        DrawClockFigure(machine);
        recording.Played(tick);
        if (options.observer != nullptr)
            options.observer->AfterTick(machine, tick);
        if (game.clock < kClockEndBelowTenths || game.score > kEndingScore) {
            recording.LoopEnded();
            return;
        }
        if (replay != nullptr && replay->endTick == tick) {
            recording.LoopEnded();
            return;  // the recorded game was broken off here
        }
        const int64_t now = host.NowMicros();
        if (now - deadline > kMaxLagMicros) {
            start = now;
            ticksSinceStart = 0;
        } else if (now < deadline) {
            host.SleepUntil(deadline);
        }
        ++ticksSinceStart;
        deadline = deadlineOf();
    }
}

}  // namespace

void LoadImages(Machine& machine) {
    Runtime& runtime = machine.runtime;
    for (const ImageFile& file : kImageFiles) {
        const std::string operation = "LoadImages";
        InputFile input(runtime, file.name, operation);
        // The block size is a 16-bit count: a file of 64 KiB or more loads its size modulo 64 KiB.
        const auto blockSize = static_cast<uint16_t>(input.Size() & 0xFFFF);
        Image block = AllocateBlock(runtime, blockSize, operation + ", allocating " + file.name);
        input.ReadFromStart(block.data(), block.size());
        input.Close();
        Image& target = file.single != nullptr ? machine.game.*file.single
                                               : machine.game.shipImages[file.shipIndex];
        target = std::move(block);
    }
}

void ShowIntro(Machine& machine) {
    Crt& crt = machine.crt;
    crt.ClrScr();
    for (const char* line : kMissionText) {
        crt.WriteLn(line);
    }
    while (!crt.KeyPressed()) {
    }
    crt.ReadKey();
}

void OpenGraphics(Machine& machine) {
    Graph& graph = machine.graph;
    int16_t driver = graph.InstallUserDriver("Egavga", nullptr);
    int16_t mode = kEgaHiMode;
    graph.InitGraph(driver, mode, "");
    graph.SetFillStyle(kSolidFill, kSea);
    graph.Bar(0, 0, graph.GetMaxX(), graph.GetMaxY());
}

void ProgramFlow(Machine& machine, const RunOptions& options) {
    Crt& crt = machine.crt;
    Graph& graph = machine.graph;
    GameState& game = machine.game;

    const Recording* replay = options.replay;
    if (replay != nullptr) {
        // The recorded prompt line, and a blank for the mission text.
        crt.TypeAhead(replay->promptLine + "\r ");
        crt.SetKeyboardIgnored(true);
    }

    crt.WriteLn(kPromptLine);
    // Any 32-bit number is accepted; its low 16 bits are kept, so 70000 is 4464.
    game.accelerator = Wrap16(crt.ReadLnInteger());

    const uint32_t seed = replay != nullptr ? replay->seed
                          : options.seed    ? *options.seed
                                            : SeedFromTimeOfDay(machine.host.LocalTime());
    machine.random.Seed(seed);
    if (options.recorder != nullptr)
        options.recorder->Begin(crt.lastLine(), seed, static_cast<int32_t>(options.ticksPerSecond));

    game.chargeActive = 0;
    game.bonusGiven = 0;
    game.shipX = 0;
    game.shipY = 200;
    game.playerX = 300;
    game.playerY = 270;

    LoadImages(machine);
    ShowIntro(machine);
    OpenGraphics(machine);
    game.clock = kClockStartTenths;

    graph.OutTextXY(1, kStatusRow, "Zeit");
    graph.OutTextXY(kClockColumn, kStatusRow, std::to_string(ClockFigure(game.clock)));
    graph.OutTextXY(100, kStatusRow, "Punkte");
    graph.OutTextXY(kScoreColumn, kStatusRow, std::to_string(game.score));
    DrawPlayer(machine);

    GameLoop(machine, options);
    crt.SetKeyboardIgnored(false);  // the result screen waits for the player's Enter

    graph.CloseGraph();
    crt.WriteLn(Won(game) ? "Du hast gewonnen !" : "Du hast verloren");
    crt.Write("Punkte : ");
    crt.Write(game.score);
    crt.ReadLn();
}

int RunBrakmor(Machine& machine, const RunOptions& options) {
    return machine.runtime.Run([&] {
        // Start-up: the records are fresh; the console starts, then the graphics library
        // (whose defaults the Graph record already holds), then the music player, whose tick
        // runs from here to the closing sequence.
        machine.crt.Start();
        machine.music.InitMusic();
        ProgramFlow(machine, options);
    });
}

}  // namespace brakmor
