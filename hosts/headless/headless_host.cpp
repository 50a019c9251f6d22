// The headless host's script and virtual clock.
#include "hosts/headless/headless_host.h"

#include <algorithm>
#include <limits>

namespace brakmor {
namespace {

int64_t TimerTickMicros(int64_t origin, int64_t tick) {
    return origin + tick * 65536 * 1'000'000 / kPcTimerHz;
}

}  // namespace

void HeadlessHost::Schedule(const Event& event) {
    // Keep the script ordered by time; what is given for one time stays in the order given.
    const auto after = std::upper_bound(events_.begin(), events_.end(), event.micros,
                                        [](int64_t t, const Event& e) { return t < e.micros; });
    events_.insert(after, event);
}

void HeadlessHost::TypeAt(int64_t micros, std::string_view keys) {
    for (const char key : keys) {
        Schedule({micros, Event::Kind::Key, static_cast<uint8_t>(key)});
    }
}

void HeadlessHost::Type(std::string_view keys) {
    TypeAt(wallMicros_, keys);
}

void HeadlessHost::TypeExtended(uint8_t scanCode) {
    const char keys[2] = {0, static_cast<char>(scanCode)};
    Type(std::string_view(keys, 2));
}

void HeadlessHost::RequestBreak() {
    RequestBreakAt(wallMicros_);
}

void HeadlessHost::RequestBreakAt(int64_t micros) {
    Schedule({micros, Event::Kind::Break, 0});
}

void HeadlessHost::PauseAt(int64_t micros) {
    Schedule({micros, Event::Kind::Pause, 0});
}

void HeadlessHost::PumpInput(InputSink& sink) {
    const ConsoleWait wait = sink.Waiting();
    if (consoleWaits_.empty() || consoleWaits_.back() != wait) {
        consoleWaits_.push_back(wait);
    }
    TakeDueEvents();
    keys_.HandOver(sink);
}

void HeadlessHost::TakeDueEvents() {
    // Keys go into the queue from the front of the script while it has room; those behind wait
    // in the script, in order. Breaks and pauses act when they fall due, whatever waits before.
    size_t index = 0;
    while (index < events_.size() && events_[index].micros <= wallMicros_) {
        const Event event = events_[index];
        if (event.kind == Event::Kind::Key) {
            if (index == 0 && keys_.QueueCode(event.key)) {
                events_.pop_front();
            } else {
                ++index;
            }
            continue;
        }
        events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(index));
        if (event.kind == Event::Kind::Break) {
            keys_.QueueBreak();
            pause_.OnBreak();
        } else {
            keptInPause_ = index;
            pause_.OnLookedAway();
            pause_.Hold(*this);
        }
    }
}

void HeadlessHost::Freeze() {
    pauseStartMicros_ = wallMicros_;
    Hear(0);
}

void HeadlessHost::WaitARound() {
    // The keys due before the pause stay for the program; with nothing after them the starving
    // rule answers.
    const auto next =
        events_.begin() + static_cast<std::ptrdiff_t>(std::min(keptInPause_, events_.size()));
    if (next == events_.end()) {
        Starve();
        return;
    }
    const Event event = *next;
    wallMicros_ = std::max(wallMicros_, event.micros);
    if (event.kind == Event::Kind::Break) {
        pause_.OnBreak();  // left in the script for the program to find
        return;
    }
    events_.erase(next);
    if (event.kind == Event::Kind::Key) {
        pause_.OnPress(PressRole::Types, true);
    } else {
        pause_.OnLookedAway();
    }
}

void HeadlessHost::Thaw() {
    pauses_.push_back({pauseStartMicros_, wallMicros_, NowMicros()});
    Hear(speakerDivisor_);
    keptInPause_ = 0;
}

void HeadlessHost::Starve() {
    ++starvedCount_;
    if (whenStarved_ == WhenStarved::Enter && !enterGiven_) {
        enterGiven_ = true;
        Type("\r");
    } else {
        RequestBreak();
    }
}

void HeadlessHost::WaitForInput(int64_t timeoutMicros) {
    if (pause_.ending() || !keys_.empty() ||
        (!events_.empty() && events_.front().micros <= wallMicros_)) {
        return;
    }
    if (events_.empty()) {
        Starve();
        return;
    }
    AdvanceTo(std::min(events_.front().micros, wallMicros_ + timeoutMicros));
}

void HeadlessHost::SleepUntil(int64_t deadlineMicros) {
    // The deadline is on the program's clock, which a pause holds.
    while (!pause_.ending() && NowMicros() < deadlineMicros) {
        AdvanceTo(pause_.HostMicros(deadlineMicros));
    }
}

void HeadlessHost::AdvanceTo(int64_t wallMicros) {
    if (pause_.holding()) {
        return;  // held for good: a break ended the pause, and the program is ending
    }
    // A pause scripted before the target stops the clock there.
    int64_t pauseMicros = std::numeric_limits<int64_t>::max();
    for (const Event& event : events_) {
        if (event.micros > wallMicros) {
            break;
        }
        if (event.kind == Event::Kind::Pause) {
            pauseMicros = std::max(event.micros, wallMicros_);
            break;
        }
    }
    const int64_t stop = std::min(wallMicros, pauseMicros);
    while (periodicTick_.IsSet() && pause_.HostMicros(nextTimerTickMicros_) <= stop) {
        wallMicros_ = std::max(wallMicros_, pause_.HostMicros(nextTimerTickMicros_));
        ++timerTicksSinceStart_;
        nextTimerTickMicros_ = TimerTickMicros(timerTickOriginMicros_, timerTicksSinceStart_ + 1);
        periodicTick_.Run();
    }
    wallMicros_ = std::max(wallMicros_, stop);
    if (pauseMicros <= wallMicros) {
        TakeDueEvents();
    }
}

void HeadlessHost::SpeakerOn(uint16_t divisor) {
    if (divisor != speakerDivisor_) {
        speakerDivisor_ = divisor;
        speakerChanges_.push_back({NowMicros(), divisor});
        if (!pause_.holding()) {
            Hear(divisor);
        }
    }
}

void HeadlessHost::Hear(uint16_t divisor) {
    const uint16_t heard = heardChanges_.empty() ? 0 : heardChanges_.back().divisor;
    if (divisor != heard) {
        heardChanges_.push_back({wallMicros_, divisor});
    }
}

void HeadlessHost::SpeakerOff() {
    SpeakerOn(0);
}

void HeadlessHost::StartPeriodicTick(std::function<void()> tick) {
    periodicTick_.Set(std::move(tick));
    timerTickOriginMicros_ = NowMicros();
    timerTicksSinceStart_ = 0;
    nextTimerTickMicros_ = TimerTickMicros(timerTickOriginMicros_, 1);
}

void HeadlessHost::StopPeriodicTick() {
    periodicTick_.Clear();
}

}  // namespace brakmor
