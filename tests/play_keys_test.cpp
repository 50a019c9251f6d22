// The extra keys of play and the sound controls: a table of what a key types in play and on the
// text screens, with the extras on and off; the volume steps and notes; the gain's ramp; where
// a restored window goes; the notes over the picture.
#include "hosts/user/play_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "hosts/support/host_pause.h"
#include "hosts/user/notes.h"
#include "hosts/user/sound_control.h"
#include "hosts/user/window_place.h"

namespace brakmor {
namespace {

KeyCodes One(uint8_t code) {
    return {{code, 0}, 1};
}
KeyCodes Extended(uint8_t scan) {
    return {{0, scan}, 2};
}

TEST(PlayKeys, InPlayTheExtrasTypeTheGamesKeysAndNowhereElse) {
    struct Case {
        const char* what;
        KeyCodes typed;
        KeyCodes inPlay;
    };
    const std::vector<Case> cases = {
        {"left arrow", Extended(75), One('a')},
        {"right arrow", Extended(77), One('d')},
        {"down arrow", Extended(80), One('w')},
        {"Space", One(' '), One(13)},
        {"A", One('A'), One('a')},
        {"D", One('D'), One('d')},
        {"W", One('W'), One('w')},
        // Left as they are: the game's own keys, and keys that mean nothing to it.
        {"up arrow", Extended(72), Extended(72)},
        {"Home", Extended(71), Extended(71)},
        {"a", One('a'), One('a')},
        {"Enter", One(13), One(13)},
        {"Esc", One(27), One(27)},
        {"S", One('S'), One('S')},
        {"K (scan code of the left arrow as a letter)", One(75), One(75)},
        {"Alt+M (0 and 50)", Extended(50), Extended(50)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TranslatePlayKey(c.typed, true, true), c.inPlay) << c.what;
        // At the prompt and the text screens, and with the setting off, a key types as ever.
        EXPECT_EQ(TranslatePlayKey(c.typed, false, true), c.typed) << c.what;
        EXPECT_EQ(TranslatePlayKey(c.typed, true, false), c.typed) << c.what;
    }
}

TEST(SoundControl, KeysStepTheVolumeAndMute) {
    struct Case {
        SoundLevel before;
        SoundKey key;
        SoundLevel after;
        std::string note;
    };
    const std::vector<Case> cases = {
        {{100, false}, SoundKey::Quieter, {90, false}, "Lautst\x84rke 90 %"},
        {{65, false}, SoundKey::Quieter, {60, false}, "Lautst\x84rke 60 %"},
        {{65, false}, SoundKey::Louder, {70, false}, "Lautst\x84rke 70 %"},
        {{5, false}, SoundKey::Quieter, {0, false}, "Lautst\x84rke 0 %"},
        {{0, false}, SoundKey::Quieter, {0, false}, "Lautst\x84rke 0 %"},
        {{100, false}, SoundKey::Louder, {100, false}, "Lautst\x84rke 100 %"},
        {{60, false}, SoundKey::ToggleMute, {60, true}, "Ton aus"},
        {{60, true}, SoundKey::ToggleMute, {60, false}, "Lautst\x84rke 60 %"},
        // A volume key brings the sound back.
        {{60, true}, SoundKey::Louder, {70, false}, "Lautst\x84rke 70 %"},
    };
    for (const Case& c : cases) {
        const SoundLevel after = ApplySoundKey(c.before, c.key);
        EXPECT_EQ(after, c.after) << c.before.volume << " " << static_cast<int>(c.key);
        EXPECT_EQ(SoundNote(after), c.note);
    }
    EXPECT_EQ(GainOf({50, false}), 0.5f);
    EXPECT_EQ(GainOf({50, true}), 0.0f);
    EXPECT_EQ(GainOf({100, false}), 1.0f);
}

TEST(SoundControl, TheGainMovesWithoutAStep) {
    GainRamp ramp;
    std::vector<float> samples(2000, 1.0f);
    ramp.Apply(samples.data(), 100);
    EXPECT_EQ(samples[99], 1.0f);  // full volume leaves the samples as they are
    ramp.SetTarget(0.5f);
    ramp.Apply(samples.data() + 100, 1900);
    float largestStep = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 1]));
    }
    EXPECT_LE(largestStep, 1.0f / kGainRampSamples + 1e-6f);
    // Full scale takes the whole ramp: half of it, half the ramp.
    EXPECT_NEAR(samples[100 + kGainRampSamples / 4 - 1], 0.75f, 0.01f);
    EXPECT_EQ(samples[100 + kGainRampSamples / 2], 0.5f);
    EXPECT_EQ(samples.back(), 0.5f);
    ramp.SetTarget(0.0f);
    std::vector<float> tone(2000, -0.3f);
    ramp.Apply(tone.data(), 2000);
    EXPECT_EQ(tone[kGainRampSamples], 0.0f);  // muted is silence, not almost
    EXPECT_EQ(tone.back(), 0.0f);
}

TEST(WindowPlace, ARestoredWindowNeverLiesOffEveryScreen) {
    const std::vector<ScreenArea> two = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    const std::vector<ScreenArea> one = {{0, 0, 1024, 768}};
    struct Case {
        const char* what;
        std::optional<int> width, height;
        std::optional<WindowPosition> at;
        int display;
        std::vector<ScreenArea> displays;
        WindowPlacement expected;
    };
    const std::vector<Case> cases = {
        {"nothing saved", {}, {}, {}, 0, two, {0, 960, 720, {}}},
        {"on the second display",
         800,
         600,
         WindowPosition{2000, 100},
         1,
         two,
         {1, 800, 600, WindowPosition{2000, 100}}},
        {"the second display unplugged",
         800,
         600,
         WindowPosition{2000, 100},
         1,
         one,
         {0, 800, 600, {}}},
        {"larger than the display now",
         2000,
         1500,
         WindowPosition{0, 0},
         0,
         one,
         {0, 1024, 768, WindowPosition{0, 0}}},
        {"mostly off the left edge, enough still seen",
         800,
         600,
         WindowPosition{-700, 10},
         0,
         one,
         {0, 800, 600, WindowPosition{-700, 10}}},
        {"too far off the left edge",
         800,
         600,
         WindowPosition{-750, 10},
         0,
         one,
         {0, 800, 600, {}}},
        {"its top above the screen", 800, 600, WindowPosition{10, -20}, 0, one, {0, 800, 600, {}}},
        {"below the screen", 800, 600, WindowPosition{10, 740}, 0, one, {0, 800, 600, {}}},
        {"a display that never was", {}, {}, {}, 9, two, {0, 960, 720, {}}},
    };
    for (const Case& c : cases) {
        PlayerSettings settings;
        settings.windowWidth = c.width;
        settings.windowHeight = c.height;
        settings.windowPosition = c.at;
        settings.display = c.display;
        EXPECT_EQ(PlaceWindow(settings, c.displays, 960, 720), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace brakmor

namespace brakmor {
namespace {

TEST(HostNotes, NotesFitTheScreenAndPassingOnesGoAfterASecond) {
    for (NotePlace place : {NotePlace::Top, NotePlace::Bottom, NotePlace::Result}) {
        for (size_t length : {size_t{1}, size_t{15}, size_t{300}}) {
            const NoteBox box = RenderNote(std::string(length, 'M'), place);
            EXPECT_GE(box.left, 0);
            EXPECT_GE(box.top, 0);
            EXPECT_LE(box.left + box.width, 640) << length;
            EXPECT_LE(box.top + box.height, 350) << length;
            EXPECT_EQ(box.colours.size(), static_cast<size_t>(box.width * box.height));
            EXPECT_NE(std::count_if(box.colours.begin(), box.colours.end(),
                                    [](uint8_t c) { return c != 0; }),
                      0);
        }
    }
    HostNotes notes;
    notes.Keep(RenderNote("Neue Bestleistung!", NotePlace::Result));
    EXPECT_EQ(notes.Shown(false).size(), 0u);  // not over the game's graphics
    EXPECT_EQ(notes.Shown(true).size(), 1u);
    notes.Show(RenderNote("Ton aus", NotePlace::Top), 5'000'000);
    EXPECT_EQ(notes.Shown(true).size(), 2u);
    EXPECT_EQ(notes.NextChange(), 5'000'000 + kNoteMicros);
    EXPECT_FALSE(notes.Expire(5'999'999));
    const uint64_t before = notes.version();
    EXPECT_TRUE(notes.Expire(6'000'000));
    EXPECT_GT(notes.version(), before);
    EXPECT_EQ(notes.Shown(true).size(), 1u);
    EXPECT_EQ(notes.NextChange(), std::nullopt);
}

}  // namespace
}  // namespace brakmor

namespace brakmor {
namespace {

TEST(SoundControl, TheSoundKeysActWhilePausedAndNeitherPauseNorResume) {
    for (KeyCommand command : {KeyCommand::Quieter, KeyCommand::Louder, KeyCommand::ToggleMute}) {
        HostPause pause;
        EXPECT_EQ(pause.OnPress(RoleOf(command), true), PressAnswer::Act);
        EXPECT_FALSE(pause.wanted());
        pause.OnPress(PressRole::PauseKey, true);
        ASSERT_TRUE(pause.wanted());
        EXPECT_EQ(pause.OnPress(RoleOf(command), true), PressAnswer::Act);
        EXPECT_TRUE(pause.wanted()) << "a sound key ended the pause";
    }
}

}  // namespace
}  // namespace brakmor
