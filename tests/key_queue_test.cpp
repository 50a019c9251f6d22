// The key queue between a host's events and the console: breaks at once, keys in order, a full
// ring dropping whole keys.
#include "hosts/support/key_queue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace brakmor {
namespace {

// A console with room for `room` keys, writing down what it was handed: the codes as
// characters, "!" for a break.
struct RecordingSink final : InputSink {
    size_t room = 64;
    std::string got;
    std::function<void()> onKey;

    void Key(uint8_t code) override {
        got += static_cast<char>(code);
        --room;
        if (onKey)
            onKey();
    }
    void Break() override { got += '!'; }
    bool HasKeyRoom() const override { return room > 0; }
};

// Queues `typed`, where '!' stands for a break; returns how many keys were dropped.
int Queue(KeyQueue& queue, const std::string& typed) {
    int dropped = 0;
    for (const char c : typed) {
        if (c == '!')
            queue.QueueBreak();
        else if (!queue.QueueCode(static_cast<uint8_t>(c)))
            ++dropped;
    }
    return dropped;
}

TEST(KeyQueue, HandsOverBreaksAtOnceAndKeysInOrderAsTheConsoleHasRoom) {
    struct Case {
        const char* name;
        std::string typed;
        size_t room;
        std::string handedFirst;  // by the first hand-over
        std::string handedNext;   // by a second one, with room for everything
    };
    const std::string keys200(200, 'k');
    const std::vector<Case> cases = {
        {"keys with room", "abc", 64, "abc", ""},
        {"keys beyond the room wait", "abcde", 2, "ab", "cde"},
        {"a break goes behind the keys that fit", "abc!", 2, "ab!", "c"},
        {"a break behind 200 keys", keys200 + "!", 64, std::string(64, 'k') + "!",
         std::string(136, 'k')},
        {"keys after a break keep their order", "ab!cd", 1, "a!", "bcd"},
        {"no room at all", "ab!", 0, "!", "ab"},
    };
    for (const Case& c : cases) {
        KeyQueue queue;
        EXPECT_EQ(Queue(queue, c.typed), 0) << c.name;
        RecordingSink sink;
        sink.room = c.room;
        queue.HandOver(sink);
        EXPECT_EQ(sink.got, c.handedFirst) << c.name;
        sink.got.clear();
        sink.room = 1000;
        queue.HandOver(sink);
        EXPECT_EQ(sink.got, c.handedNext) << c.name;
        EXPECT_TRUE(queue.empty()) << c.name;
    }
}

TEST(KeyQueue, AFullRingDropsKeysWholeAndNeverABreak) {
    KeyQueue queue;
    const std::string filler(KeyQueue::kCapacity - 1, 'x');
    ASSERT_EQ(Queue(queue, filler), 0);
    // An extended key needs two places: with one left it is dropped whole, and one code fits.
    const uint8_t arrow[2] = {0, 77};
    EXPECT_FALSE(queue.QueueCodes(arrow));
    EXPECT_EQ(queue.size(), KeyQueue::kCapacity - 1);
    EXPECT_TRUE(queue.QueueCode('y'));
    EXPECT_FALSE(queue.QueueCode('z'));
    // Full: a break takes the newest key's place.
    queue.QueueBreak();
    EXPECT_EQ(queue.size(), KeyQueue::kCapacity);
    EXPECT_TRUE(queue.HasBreak());
    RecordingSink sink;
    sink.room = 1000;
    queue.HandOver(sink);
    EXPECT_EQ(sink.got, filler + "!");
    EXPECT_FALSE(queue.HasBreak()) << "the break went over";
}

TEST(KeyQueue, WhatTheConsoleQueuesWhileHandedKeysComesAfterTheKeptOnes) {
    KeyQueue queue;
    Queue(queue, "abc");
    RecordingSink sink;
    sink.room = 1;
    sink.onKey = [&] { queue.QueueCode('n'); };
    queue.HandOver(sink);
    EXPECT_EQ(sink.got, "a");
    sink.onKey = nullptr;
    sink.room = 10;
    sink.got.clear();
    queue.HandOver(sink);
    EXPECT_EQ(sink.got, "bcn");
}

}  // namespace
}  // namespace brakmor
