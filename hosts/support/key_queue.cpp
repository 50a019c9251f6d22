// The key queue; see key_queue.h.
#include "hosts/support/key_queue.h"

namespace brakmor {

bool KeyQueue::QueueCodes(std::span<const uint8_t> codes) {
    if (size_ + codes.size() > kCapacity) {
        return false;
    }
    for (const uint8_t code : codes) {
        At(size_++) = {false, code};
    }
    return true;
}

void KeyQueue::QueueBreak() {
    if (size_ == kCapacity) {
        --size_;
    }
    At(size_++) = {true, 0};
}

bool KeyQueue::HasBreak() const {
    for (size_t i = 0; i < size_; ++i) {
        if (At(i).isBreak) {
            return true;
        }
    }
    return false;
}

void KeyQueue::HandOver(InputSink& sink) {
    // Kept keys move up in place; nothing after the first kept key goes over, so their order
    // holds.
    const size_t pending = size_;
    size_t kept = 0;
    for (size_t i = 0; i < pending; ++i) {
        const Item item = At(i);
        if (item.isBreak) {
            sink.Break();
        } else if (kept == 0 && sink.HasKeyRoom()) {
            sink.Key(item.code);
        } else {
            At(kept++) = item;
        }
    }
    const size_t added = size_ - pending;
    for (size_t i = 0; i < added; ++i) {
        At(kept + i) = At(pending + i);
    }
    size_ = kept + added;
}

}  // namespace brakmor
