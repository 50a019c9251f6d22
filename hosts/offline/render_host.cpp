// The render host's clock and recording.
#include "hosts/offline/render_host.h"

#include <algorithm>

namespace brakmor {

void RenderHost::Render(int64_t count) {
    // A deadline or timer tick already passed gives a negative count, which would shrink
    // recording_ below.
    if (count <= 0) {
        return;
    }
    // In slices, so that the sample count fits the renderer's int.
    constexpr int64_t kSlice = 1 << 20;
    if (stream_) {
        while (count > 0) {
            const int64_t slice = std::min(count, kSlice);
            // Sized for each slice, so the stream gets a shorter last block; recording_ does not
            // grow in this mode.
            block_.resize(static_cast<size_t>(slice));
            audio_.Render(block_.data(), static_cast<int>(slice));
            stream_(block_);
            count -= slice;
        }
        return;
    }
    const size_t start = recording_.size();
    recording_.resize(start + static_cast<size_t>(count));
    // Taken after the resize, which may move the buffer.
    float* out = recording_.data() + start;
    while (count > 0) {
        const int64_t slice = std::min(count, kSlice);
        audio_.Render(out, static_cast<int>(slice));
        out += slice;
        count -= slice;
    }
}

void RenderHost::RenderUntilTimerTick(int64_t tick) {
    Render(TimerTickStartSample(tick) - samples());
}

void RenderHost::WaitForInput(int64_t timeoutMicros) {
    SleepUntil(NowMicros() + timeoutMicros);
}

void RenderHost::SleepUntil(int64_t deadlineMicros) {
    // Rounded up, so a deadline between two samples takes the later one: 1 microsecond gives
    // sample 1, not 0, at rates up to 1 MHz.
    const int64_t target = (deadlineMicros * kSampleRateHz + 999'999) / 1'000'000;
    Render(target - samples());
}

}  // namespace brakmor
