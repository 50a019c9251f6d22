// The speaker rendered on the page's clock.
#include "hosts/web/web_sound.h"

#include <algorithm>

namespace brakmor {
namespace {

// The sample of the page's clock that `nanos` falls in.
int64_t SampleAt(int64_t nanos) {
    return nanos * (kSampleRateHz / 1000) / 1'000'000;
}

}  // namespace

void WebSound::RenderUntil(int64_t nowNanos) {
    if (rendering_) {
        return;
    }
    int64_t behind = SampleAt(nowNanos) - skipped_ - audio_.position();
    if (behind > kMaxLagSamples) {
        skipped_ += behind;
        behind = 0;
    }
    rendering_ = true;
    while (behind > 0) {
        const int count = static_cast<int>(std::min<int64_t>(behind, 4096));
        const size_t start = pending_.size();
        pending_.resize(start + static_cast<size_t>(count));
        audio_.Render(pending_.data() + start, count);
        behind -= count;
    }
    rendering_ = false;
    if (pending_.size() > kMaxPending) {
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(
                                                                pending_.size() - kMaxPending));
    }
}

int64_t WebSound::NextTimerTickNanos() const {
    if (!audio_.TimerTickRunning()) {
        return -1;
    }
    // The first tick whose sample has not been rendered; it runs when that sample is.
    const int64_t position = audio_.position();
    int64_t tick = position * kPcTimerHz / (int64_t{65536} * kSampleRateHz);
    while (TimerTickStartSample(tick) < position) {
        ++tick;
    }
    // RenderUntil renders sample s once SampleAt(now) > s + skipped_.
    const int64_t sample = TimerTickStartSample(tick) + skipped_ + 1;
    constexpr int64_t kSamplesPerMilli = kSampleRateHz / 1000;
    return (sample * 1'000'000 + kSamplesPerMilli - 1) / kSamplesPerMilli;
}

}  // namespace brakmor
