// The sound controls: the volume steps and mute with their notes, the gain's ramp, and the sound
// keys while paused.
#include "hosts/user/sound_control.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "hosts/support/host_pause.h"
#include "hosts/user/play_keys.h"

namespace brakmor {
namespace {

TEST(SoundControl, KeysStepTheVolumeAndMute) {
    struct Case {
        SoundLevel before;
        SoundKey key;
        SoundLevel after;
        std::string note;
    };
    // Steps land on multiples of ten instead of moving by a fixed ten: 65 goes down to 60 or up to
    // 70. At 0 and 100 the level stays put, yet the note is still expected. The r after \x84 is no
    // hex digit, so the escape ends there.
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
    // The note is made from the level just computed, so a wrong level fails both checks.
    for (const Case& c : cases) {
        const SoundLevel after = ApplySoundKey(c.before, c.key);
        EXPECT_EQ(after, c.after) << c.before.volume << " " << static_cast<int>(c.key);
        EXPECT_EQ(SoundNote(after), c.note);
    }
    EXPECT_EQ(GainOf({50, false}), 0.5f);
    // Mute wins over the volume, which stays stored for the unmute.
    EXPECT_EQ(GainOf({50, true}), 0.0f);
    EXPECT_EQ(GainOf({100, false}), 1.0f);
}

TEST(SoundControl, TheGainMovesWithoutAStep) {
    GainRamp ramp;
    // With every sample at 1.0, the output is the gain itself.
    std::vector<float> samples(2000, 1.0f);
    ramp.Apply(samples.data(), 100);
    EXPECT_EQ(samples[99], 1.0f);  // full volume leaves the samples as they are
    ramp.SetTarget(0.5f);
    // The ramp carries its gain from call to call, so the loop below also checks the seam between
    // samples 99 and 100.
    ramp.Apply(samples.data() + 100, 1900);
    float largestStep = 0;
    for (size_t i = 1; i < samples.size(); ++i) {
        largestStep = std::max(largestStep, std::fabs(samples[i] - samples[i - 1]));
    }
    EXPECT_LE(largestStep, 1.0f / kGainRampSamples + 1e-6f);
    // Full scale takes the whole ramp: half of it, half the ramp.
    EXPECT_NEAR(samples[100 + kGainRampSamples / 4 - 1], 0.75f, 0.01f);
    // Compared exactly: the ramp has to land on its target, not merely approach it.
    EXPECT_EQ(samples[100 + kGainRampSamples / 2], 0.5f);
    EXPECT_EQ(samples.back(), 0.5f);
    ramp.SetTarget(0.0f);
    // The gain starts from 0.5 here, so silence is due after half a ramp; the check at a whole
    // ramp leaves room.
    std::vector<float> tone(2000, -0.3f);
    ramp.Apply(tone.data(), 2000);
    EXPECT_EQ(tone[kGainRampSamples], 0.0f);  // muted is silence, not almost
    EXPECT_EQ(tone.back(), 0.0f);
}

TEST(SoundControl, TheSoundKeysActWhilePausedAndNeitherPauseNorResume) {
    for (KeyCommand command : {KeyCommand::Quieter, KeyCommand::Louder, KeyCommand::ToggleMute}) {
        // A new pause for each key, so that none starts out paused by the one before.
        HostPause pause;
        EXPECT_EQ(pause.OnPress(RoleOf(command), true), PressAnswer::Act);
        EXPECT_FALSE(pause.wanted());
        pause.OnPress(PressRole::PauseKey, true);
        // Without a pause in force, the two checks below would prove nothing.
        ASSERT_TRUE(pause.wanted());
        EXPECT_EQ(pause.OnPress(RoleOf(command), true), PressAnswer::Act);
        EXPECT_TRUE(pause.wanted()) << "a sound key ended the pause";
    }
}

}  // namespace
}  // namespace brakmor
