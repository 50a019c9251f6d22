// The input a host with a keyboard and pads keeps: what key presses and pad keys queue, what
// they leave to the host, and how the pause swallows them.
#include "hosts/support/host_input.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace brakmor {
namespace {

// The console's side: the codes as characters, "!" for a break.
struct RecordingSink final : InputSink {
    // Keys and breaks go into one string, so a comparison checks their order too. A typed '!'
    // would look the same as a break.
    std::string got;
    void Key(uint8_t code) override { got += static_cast<char>(code); }
    void Break() override { got += '!'; }
    // There is room at all times here, so an empty string means nothing was queued, not that keys
    // are still waiting.
    bool HasKeyRoom() const override { return true; }
};

// Each call uses a new sink and takes the keys out of `input`, so the result holds only what was
// queued since the last call.
std::string HandedOver(HostInput& input) {
    RecordingSink sink;
    input.HandOver(sink);
    return sink.got;
}

// The 1 is the number of codes that count; the 0 behind the character only fills the second place.
PcKeyAction Typing(char code) {
    return {KeyCommand::Codes, {{static_cast<uint8_t>(code), 0}, 1}, KeyRule::Unmapped};
}
// Carries no codes, so whatever the sink receives after such a press comes from the command
// itself, as "!" does for Break.
PcKeyAction Command(KeyCommand command) {
    return {command, {}, KeyRule::HostKey};
}
// The last field is the pad's pause key: false here, true in kPadStart, which in turn has no
// codes.
PadKeys PadTyping(char code) {
    return {{static_cast<uint8_t>(code), 0}, 1, false};
}
const PadKeys kPadStart{{}, 0, true};

TEST(HostInput, KeysTypeOrGoToTheHostAndThePauseSwallowsThem) {
    // One input after another: a key press (resuming unless `modifier`) or a pad's keys, what
    // it leaves to the host, and what the program has been handed once it is done.
    struct Step {
        enum { Key, Pad, Break } kind = Key;
        PcKeyAction action;
        PadKeys pad;
        bool modifier = false;
        // Compared for Key steps only; pad keys and outside breaks return no answer.
        HostInput::KeyAnswer answer;
        std::string handed;
        bool paused = false;
    };
    // Also expected for the Break command: it is queued for the program, so the host has nothing
    // left to do.
    const HostInput::KeyAnswer kTyped{};
    // Expected both for the key that starts a pause and for the key that ends it: neither reaches
    // the host or the program.
    const HostInput::KeyAnswer kSwallowed{KeyCommand::None, true};
    auto key = [](PcKeyAction action, HostInput::KeyAnswer answer, std::string handed, bool paused,
                  bool modifier = false) {
        return Step{Step::Key, action, {}, modifier, answer, std::move(handed), paused};
    };
    auto pad = [](PadKeys keys, std::string handed, bool paused) {
        return Step{Step::Pad, {}, keys, false, {}, std::move(handed), paused};
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"codes are typed", {key(Typing('a'), kTyped, "a", false)}},
        {"the pause key pauses, a key resumes, neither is typed",
         {key(Command(KeyCommand::Pause), kSwallowed, "", true),
          key(Typing('a'), kSwallowed, "", false), key(Typing('b'), kTyped, "b", false)}},
        {"a modifier alone does not resume",
         {key(Command(KeyCommand::Pause), kSwallowed, "", true),
          key({}, kSwallowed, "", true, true)}},
        {"the window's keys go to the host, paused or not",
         {key(Command(KeyCommand::ToggleFullscreen), {KeyCommand::ToggleFullscreen, false}, "",
              false),
          key(Command(KeyCommand::Pause), kSwallowed, "", true),
          key(Command(KeyCommand::Louder), {KeyCommand::Louder, false}, "", true),
          key(Command(KeyCommand::Screenshot), {KeyCommand::Screenshot, false}, "", true)}},
        {"a break is queued, also in a pause, which it ends",
         {key(Command(KeyCommand::Pause), kSwallowed, "", true),
          key(Command(KeyCommand::Break), kTyped, "!", false)}},
        {"a held command does nothing, not even resume",
         {key(Command(KeyCommand::Pause), kSwallowed, "", true),
          key(Command(KeyCommand::None), kSwallowed, "", false)}},
        // (In a pause the pad's map makes every button a pause key.)
        {"a pad types, its pause key toggles, and nothing it types in a pause goes in",
         {pad(PadTyping('d'), "d", false), pad(kPadStart, "", true), pad(PadTyping('a'), "", true),
          pad(kPadStart, "", false), pad(PadTyping('w'), "w", false)}},
        {"a break from outside ends a pause",
         {key(Command(KeyCommand::Pause), kSwallowed, "", true),
          {Step::Break, {}, {}, false, {}, "!", false}}},
    };
    // Each case gets a new HostInput, while its steps share one, so a pause begun in one step
    // still holds in the next.
    for (const Case& c : cases) {
        HostInput input;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            switch (step.kind) {
                case Step::Key: {
                    // The second argument says whether the press may end a pause, hence the
                    // negation: a modifier passes false.
                    const HostInput::KeyAnswer answer = input.OnKey(step.action, !step.modifier);
                    EXPECT_EQ(answer.hostCommand, step.answer.hostCommand)
                        << c.name << ", step " << i;
                    EXPECT_EQ(answer.swallowed, step.answer.swallowed) << c.name << ", step " << i;
                    break;
                }
                case Step::Pad:
                    input.OnPadKeys(step.pad);
                    break;
                case Step::Break:
                    input.QueueBreak();
                    break;
            }
            // Emptying the queue after every step shows that keys pressed in a pause are dropped,
            // not kept: after the pad's 'a' in a pause, the later 'w' step must give "w", not
            // "aw".
            EXPECT_EQ(HandedOver(input), step.handed) << c.name << ", step " << i;
            EXPECT_EQ(input.pause().wanted(), step.paused) << c.name << ", step " << i;
        }
    }
}

// Four spaces go in. The first is typed outside play and stays a space, the key press and the
// Type() call in graphics mode become 13 ('\r'), and the pad's space stays as it is, which gives "
// \r\r ".
TEST(HostInput, TheHostsGameKeysTranslateTypedKeysButNotThePads) {
    Video video;
    HostInput input;
    input.AttachVideo(video);
    std::vector<bool> seenInPlay;
    input.gameKeys = [&](const KeyCodes& typed, bool inPlay) {
        seenInPlay.push_back(inPlay);
        // Only a space in play is replaced, by the single code 13; the hook's result is queued in
        // place of the typed codes.
        return inPlay && typed.codes[0] == ' ' ? KeyCodes{{13, 0}, 1} : typed;
    };
    input.OnKey(Typing(' '), true);
    // The mode changes after AttachVideo and the next key already sees it, so the input looks at
    // the attached Video itself, which has to outlive that use.
    video.mode = VideoMode::Graphics;
    input.OnKey(Typing(' '), true);
    input.Type({{' ', 0}, 1});
    input.OnPadKeys(PadTyping(' '));
    EXPECT_EQ(HandedOver(input), " \r\r ");
    // Three entries for four inputs: the hook is not called for the pad. The extra parentheses
    // keep the commas in the braces from splitting the macro's arguments.
    EXPECT_EQ(seenInPlay, (std::vector<bool>{false, true, true}));
}

// The states build on each other without being reset, so the order of the steps shows which one
// wins: graphics mode over the Line wait still set, and the pause over graphics mode.
TEST(HostInput, ThePadTypesIntoWhatTheConsoleWaitsFor) {
    Video video;
    HostInput input;
    EXPECT_EQ(input.padContext(), PadContext::KeyWait) << "no screen yet";
    input.AttachVideo(video);
    input.SetConsoleWait(ConsoleWait::Number);
    EXPECT_EQ(input.padContext(), PadContext::NumberEmpty);
    input.SetConsoleWait(ConsoleWait::Line);
    EXPECT_EQ(input.padContext(), PadContext::Line);
    video.mode = VideoMode::Graphics;
    EXPECT_EQ(input.padContext(), PadContext::Play);
    input.pause().OnLookedAway();
    EXPECT_EQ(input.padContext(), PadContext::Paused);
}

}  // namespace
}  // namespace brakmor
