// The headless host: no window and no sound device. Keys come from a script, time is virtual
// (every wait advances it at once), and everything the program showed, wrote and played stays
// here to be inspected. Tests and the runner tool drive the real program through it.
//
// Timer ticks run on the calling thread, at their virtual times, while the program waits:
// with virtual time there is no second thread of control to share anything with. They follow
// the seam's rules (music/music_player.h); tick n after a start falls at the start time plus
// n x 65536 / 1193180 s, rounded down to the microsecond, so the virtual clock does not drift.
//
// The script runs on the user's clock (`wallMicros`) and stands for the user in front of a
// window: what falls due goes through the same key queue and pause as in the windowed hosts
// (hosts/support), so a break goes to the program at once whatever keys wait before it, and a
// scripted pause (the window losing the focus) holds the program inside the host: the
// program's clock (NowMicros) and the timer ticks stand still while the user's clock runs on to
// the next thing scripted. A key then resumes and is not typed; a break ends the hold, and the
// machine stays held while the program ends. Without pauses the two clocks are the same.
//
// One difference on purpose: keys leave the script only as the queue has room, so a script
// that types more than 256 keys at one moment loses none of them, where a window's burst of
// that size would lose the rest.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/support/host_pause.h"
#include "hosts/support/key_queue.h"
#include "runtime/host.h"
#include "runtime/periodic_tick.h"

namespace brakmor {

class HeadlessHost final : public Host, private PauseHold {
public:
    // What the host does when the program waits for input that no script will ever bring.
    enum class WhenStarved {
        Break,  // request a break, so that every run ends
        Enter,  // type Enter once, then break the next time
    };

    struct SpeakerChange {
        int64_t micros;
        uint16_t divisor;  // 0: silent
    };

    // Keys that are waiting from now on.
    void Type(std::string_view keys);
    void TypeExtended(uint8_t scanCode);
    // Keys that arrive when the virtual clock reaches `micros`.
    void TypeAt(int64_t micros, std::string_view keys);
    void RequestBreak();
    void RequestBreakAt(int64_t micros);
    // A pause from now, or when the user's clock reaches `micros`.
    void Pause() { PauseAt(wallMicros_); }
    void PauseAt(int64_t micros);
    void SetWhenStarved(WhenStarved policy) { whenStarved_ = policy; }
    void SetTimeOfDay(const TimeOfDay& time) { timeOfDay_ = time; }

    const std::string& stdoutText() const { return stdout_; }
    const std::string& stderrText() const { return stderr_; }
    // What the program told the speaker, on its clock; and what the user heard, on the user's
    // clock: the same, but silent during a pause.
    const std::vector<SpeakerChange>& speakerChanges() const { return speakerChanges_; }
    const std::vector<SpeakerChange>& heardChanges() const { return heardChanges_; }
    bool breakHandlersInstalled() const { return breakHandlersInstalled_; }
    bool periodicTickRunning() const { return periodicTick_.IsSet(); }
    uint16_t speakerDivisor() const { return speakerDivisor_; }
    int starvedCount() const { return starvedCount_; }
    int64_t wallMicros() const { return wallMicros_; }
    bool paused() const { return pause_.holding(); }
    // Every pause that has ended: the user's clock at its start and end, the program's then.
    struct PauseSpan {
        int64_t wallStart;
        int64_t wallEnd;
        int64_t gameMicros;
    };
    const std::vector<PauseSpan>& pauses() const { return pauses_; }
    // What the console said it was reading, each change once, as PumpInput asked it.
    const std::vector<ConsoleWait>& consoleWaits() const { return consoleWaits_; }

    void AttachVideo(const Video& video) override { video_ = &video; }
    void Present() override {}
    void PumpInput(InputSink& sink) override;
    void WaitForInput(int64_t timeoutMicros) override;
    int64_t NowMicros() override { return pause_.GameMicros(wallMicros_); }
    void SleepUntil(int64_t deadlineMicros) override;
    TimeOfDay LocalTime() override { return timeOfDay_; }
    void WriteStdout(std::string_view bytes) override { stdout_ += bytes; }
    void WriteStderr(std::string_view bytes) override { stderr_ += bytes; }
    void InstallBreakHandlers() override { breakHandlersInstalled_ = true; }
    void RestoreBreakHandlers() override { breakHandlersInstalled_ = false; }
    void SpeakerOn(uint16_t divisor) override;
    void SpeakerOff() override;
    void StartPeriodicTick(std::function<void()> tick) override;
    void StopPeriodicTick() override;

private:
    struct Event {
        enum class Kind { Key, Break, Pause };
        int64_t micros;  // on the user's clock
        Kind kind;
        uint8_t key;
    };

    void Schedule(const Event& event);
    // Hands what is due on the user's clock to the key queue and the pause, in order; holds
    // the program at a pause.
    void TakeDueEvents();
    // Lets the user's clock run to `wallMicros`, with the timer ticks due until then; stops early
    // at a pause, which it holds.
    void AdvanceTo(int64_t wallMicros);
    void Starve();

    // PauseHold: the user's clock runs on to whatever the script brings next.
    int64_t HostMicros() override { return wallMicros_; }
    void Freeze() override;
    void WaitARound() override;
    void Thaw() override;
    void Hear(uint16_t divisor);

    const Video* video_ = nullptr;
    int64_t wallMicros_ = 0;
    KeyQueue keys_;
    HostPause pause_;
    size_t keptInPause_ = 0;  // keys at the front of the script, due but with no room yet
    int64_t pauseStartMicros_ = 0;
    std::vector<PauseSpan> pauses_;
    std::vector<ConsoleWait> consoleWaits_;
    std::deque<Event> events_;  // in order of time
    WhenStarved whenStarved_ = WhenStarved::Break;
    bool enterGiven_ = false;
    int starvedCount_ = 0;
    TimeOfDay timeOfDay_{12, 0, 0, 0};
    std::string stdout_;
    std::string stderr_;
    std::vector<SpeakerChange> speakerChanges_;
    std::vector<SpeakerChange> heardChanges_;
    uint16_t speakerDivisor_ = 0;
    bool breakHandlersInstalled_ = false;
    TickSlot periodicTick_;
    // On the program's clock, so that a pause holds the timer ticks' schedule.
    int64_t timerTickOriginMicros_ = 0;
    int64_t timerTicksSinceStart_ = 0;
    int64_t nextTimerTickMicros_ = 0;
};

}  // namespace brakmor
