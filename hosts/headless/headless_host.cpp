// The headless host's script and virtual clock.
#include "hosts/headless/headless_host.h"

#include <algorithm>

namespace brakmor {
namespace {

int64_t TickMicros(int64_t origin, int64_t tick) {
    return origin + tick * 65536 * 1'000'000 / kPcTimerHz;
}

}  // namespace

void HeadlessHost::TypeAt(int64_t micros, std::string_view keys) {
    for (const char key : keys) {
        const Event event{micros, false, static_cast<uint8_t>(key)};
        // Keep the script ordered by time; keys of one time stay in the order typed.
        const auto after = std::upper_bound(events_.begin(), events_.end(), micros,
                                            [](int64_t t, const Event& e) { return t < e.micros; });
        events_.insert(after, event);
    }
}

void HeadlessHost::Type(std::string_view keys) {
    TypeAt(now_, keys);
}

void HeadlessHost::TypeExtended(uint8_t scanCode) {
    const char keys[2] = {0, static_cast<char>(scanCode)};
    Type(std::string_view(keys, 2));
}

void HeadlessHost::RequestBreak() {
    const auto after = std::upper_bound(events_.begin(), events_.end(), now_,
                                        [](int64_t t, const Event& e) { return t < e.micros; });
    events_.insert(after, Event{now_, true, 0});
}

void HeadlessHost::PumpInput(InputSink& sink) {
    // Keys wait here while the console's buffer is full, so a long script loses none of them.
    while (!events_.empty() && events_.front().micros <= now_) {
        const Event event = events_.front();
        if (!event.isBreak && !sink.HasKeyRoom()) {
            return;
        }
        events_.pop_front();
        if (event.isBreak) {
            sink.Break();
        } else {
            sink.Key(event.key);
        }
    }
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
    if (!events_.empty() && events_.front().micros <= now_) {
        return;
    }
    if (events_.empty()) {
        Starve();
        return;
    }
    AdvanceTo(std::min(events_.front().micros, now_ + timeoutMicros));
}

void HeadlessHost::SleepUntil(int64_t deadlineMicros) {
    AdvanceTo(deadlineMicros);
}

void HeadlessHost::AdvanceTo(int64_t micros) {
    if (micros <= now_) {
        return;
    }
    while (periodicTick_.IsSet() && nextTickMicros_ <= micros) {
        now_ = std::max(now_, nextTickMicros_);
        ++ticksSinceStart_;
        nextTickMicros_ = TickMicros(tickOriginMicros_, ticksSinceStart_ + 1);
        periodicTick_.Run();
    }
    now_ = micros;
}

void HeadlessHost::SpeakerOn(uint16_t divisor) {
    if (divisor != speakerDivisor_) {
        speakerDivisor_ = divisor;
        speakerChanges_.push_back({now_, divisor});
    }
}

void HeadlessHost::SpeakerOff() {
    SpeakerOn(0);
}

void HeadlessHost::StartPeriodicTick(std::function<void()> tick) {
    periodicTick_.Set(std::move(tick));
    tickOriginMicros_ = now_;
    ticksSinceStart_ = 0;
    nextTickMicros_ = TickMicros(tickOriginMicros_, 1);
}

void HeadlessHost::StopPeriodicTick() {
    periodicTick_.Clear();
}

}  // namespace brakmor
