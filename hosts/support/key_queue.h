// What the user typed, waiting for the program: the one queue every host keeps between its
// platform's events and the console (runtime/host.h's InputSink).
//
// The rules: a fixed ring of 256 items, so that polling never allocates; an extended key (0 and
// its scan code) goes in whole or not at all; once the ring is full further keys are dropped, as
// a full PC keyboard buffer drops them, and a break takes the place of the newest key instead,
// for a break is never lost. Handing over gives every break at once, whatever keys wait before
// it (Ctrl+Break does not queue behind typed keys); keys go over in order while the console has
// room and the rest stay here, in order.
//
// One thread: the one that calls the host's input functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "runtime/host.h"

namespace brakmor {

class KeyQueue {
public:
    static constexpr size_t kCapacity = 256;

    // Queues one key's codes (one, or 0 and a scan code); false when they were dropped whole
    // because the ring has no room for all of them.
    bool QueueCodes(std::span<const uint8_t> codes);
    bool QueueCode(uint8_t code) { return QueueCodes(std::span<const uint8_t>(&code, 1)); }
    void QueueBreak();

    // Hands breaks over at once and keys while `sink` has room; see above. A sink that queues
    // more while it is handed things (by calling back into the host) has them kept behind.
    void HandOver(InputSink& sink);

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    // Whether a break waits here to be handed over.
    bool HasBreak() const;

private:
    struct Item {
        bool isBreak = false;
        uint8_t code = 0;
    };
    Item& At(size_t index) { return items_[(start_ + index) % kCapacity]; }
    const Item& At(size_t index) const { return items_[(start_ + index) % kCapacity]; }

    std::array<Item, kCapacity> items_{};
    size_t start_ = 0;
    size_t size_ = 0;
};

}  // namespace brakmor
