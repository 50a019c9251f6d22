// The web host's speaker; see web_speaker.h.
#include "hosts/web/web_speaker.h"

#include <algorithm>

#include "hosts/web/web_page.h"

namespace brakmor {
namespace {

constexpr size_t kMaxKeptSound = 60 * kSampleRateHz;

}  // namespace

void WebSpeaker::SpeakerOn(uint16_t divisor) {
    sounding_ = true;
    sound_.SpeakerOn(divisor);
}

void WebSpeaker::SpeakerOff() {
    sounding_ = false;
    sound_.SpeakerOff();
}

void WebSpeaker::HandOver() {
    std::span<float> samples = sound_.pending();
    if (samples.empty()) {
        return;
    }
    gain_.Apply(samples.data(), static_cast<int>(samples.size()));
    if (keepSound_ && keptSound_.size() < kMaxKeptSound) {
        const size_t count = std::min(samples.size(), kMaxKeptSound - keptSound_.size());
        keptSound_.insert(keptSound_.end(), samples.begin(),
                          samples.begin() + static_cast<std::ptrdiff_t>(count));
    }
    page_sound(samples.data(), static_cast<int>(samples.size()));
    sound_.TakePending();
}

}  // namespace brakmor
