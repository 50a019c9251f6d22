// The web host's timer tick and speaker: the sound clock (web_sound.h) rendered up to the
// program's time, and its samples handed to the page's audio worklet.
#include <algorithm>

#include "hosts/web/web_host.h"
#include "hosts/web/web_page.h"

namespace brakmor {
namespace {

constexpr size_t kMaxKeptSound = 60 * kSampleRateHz;

}  // namespace

void WebHost::StartPeriodicTick(std::function<void()> tick) {
    RenderSound();  // the samples until now are the tick's past
    sound_.StartTimerTick(std::move(tick));
}

void WebHost::StopPeriodicTick() {
    sound_.StopTimerTick();
}

void WebHost::RenderSound() {
    sound_.RenderUntil(NowNanos());
}

void WebHost::HandOverSound() {
    const std::span<const float> samples = sound_.pending();
    if (samples.empty()) {
        return;
    }
    if (keepSound_ && keptSound_.size() < kMaxKeptSound) {
        const size_t count = std::min(samples.size(), kMaxKeptSound - keptSound_.size());
        keptSound_.insert(keptSound_.end(), samples.begin(),
                          samples.begin() + static_cast<std::ptrdiff_t>(count));
    }
    page_sound(samples.data(), static_cast<int>(samples.size()));
    sound_.TakePending();
}

// From the game's thread, which here is the tick's too: the change sounds from the next sample
// rendered, as on the desktop.
void WebHost::SpeakerOn(uint16_t divisor) {
    speakerSounding_ = true;
    sound_.SpeakerOn(divisor);
}

void WebHost::SpeakerOff() {
    speakerSounding_ = false;
    sound_.SpeakerOff();
}

}  // namespace brakmor
