#!/usr/bin/env python3
"""End-to-end tests of what the speaker does in a real game: silent after every way of breaking
off play, and the explosion's note heard when a torpedo sinks a ship.

The program plays through SDL's disk audio driver, which writes every sample the speaker makes
to a file in real time (32-bit float, mono, at the rate the program asks for), so what a player
would hear can be read back and measured after the program has ended."""

import array
import cmath
import json
import math
import os
import shutil
import signal
import sys
import tempfile
import time

import harness
from harness import GlyphBook
from test_game import SEED_WITHOUT_DEPTH_CHARGES, start_game

SAMPLE_RATE = 48000  # what the SDL host asks for; the disk driver takes it as it is
PC_TIMER_HZ = 1193180
EXPLOSION_DIVISOR = 12027  # octave 0, g: 1193180 / 12027 = 99.2 Hz
TIMER_TICK_SECONDS = 65536 / PC_TIMER_HZ  # the music player's tick, about 54.9 ms
GAME_TICKS_PER_SECOND = 100  # the pace of the game loop (kGameTicksPerSecond)

def read_samples(path):
    samples = array.array("f")
    with open(path, "rb") as file:
        data = file.read()
    # AUDIO_F32SYS: floats in this machine's own byte order, as array reads them.
    samples.frombytes(data[:len(data) - len(data) % samples.itemsize])
    return samples


def sounding_runs(samples, gap_seconds=0.02):
    """(first, last) sample indices of the stretches that are not silent; stretches closer
    than gap_seconds are one (a square wave crosses zero twice a period)."""
    gap = int(gap_seconds * SAMPLE_RATE)
    runs = []
    for at, value in enumerate(samples):
        if value != 0.0:
            if runs and at - runs[-1][1] <= gap:
                runs[-1][1] = at
            else:
                runs.append([at, at])
    return [tuple(run) for run in runs]


def spectrum_peak(samples, low_hz=40.0, high_hz=400.0, step_hz=0.25):
    """The frequency of the largest magnitude of the Hann-windowed spectrum in low..high Hz,
    found on a fine grid (a tone of a few periods has a wide main lobe; its top is still at
    the tone's frequency)."""
    n = len(samples)
    windowed = [value * (0.5 - 0.5 * math.cos(2 * math.pi * at / (n - 1)))
                for at, value in enumerate(samples)]
    best = (0.0, low_hz)
    frequency = low_hz
    while frequency <= high_hz:
        turn = cmath.exp(-2j * math.pi * frequency / SAMPLE_RATE)
        phasor, total = 1 + 0j, 0j
        for value in windowed:
            total += value * phasor
            phasor *= turn
        best = max(best, (abs(total), frequency))
        frequency += step_hz
    return best[1]


class SpeakerTestCase(harness.ProgramTestCase):
    """Every program of these tests plays into its own audio file."""

    def start_program(self, cwd=None, path=None, args=(), env=None):
        folder = tempfile.mkdtemp(prefix="brakmor-audio-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.audio_file = os.path.join(folder, "speaker.raw")
        audio = {"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": self.audio_file}
        return super().start_program(cwd=cwd, path=path, args=args, env={**audio, **(env or {})})

    def recorded(self):
        self.assertTrue(os.path.exists(self.audio_file), "the disk audio driver wrote nothing")
        return read_samples(self.audio_file)


class BreakingOffPlayTest(SpeakerTestCase):

    # (what is done, how)
    CASES = [
        ("Ctrl+C in the window", lambda p: p.key("ctrl+c")),
        ("window closed", lambda p: p.close_window()),
        ("SIGTERM", lambda p: p.send_signal(signal.SIGTERM)),
    ]

    def test_each_way_ends_with_255_and_a_silent_speaker(self):
        for name, act in self.CASES:
            with self.subTest(name):
                program, _, _ = start_game(self)
                try:
                    # Moving, so that the break comes in the middle of a tick's drawing; no
                    # torpedo, so that nothing is meant to sound.
                    program.key("d")
                    time.sleep(1.0)
                    started = time.monotonic()
                    act(program)
                    self.assertEqual(program.wait_exit(), 255, program.describe())
                    sys.stderr.write(f"\n[{name}] ended {time.monotonic() - started:.2f} s "
                                     f"after the break\n")
                    self.assertNotIn(b"Runtime error", program.stdout)
                    samples = self.recorded()
                    # The device ran through the game: from the prompt on, several seconds.
                    self.assertGreater(len(samples), SAMPLE_RATE, "less than a second recorded")
                    self.assertEqual(sounding_runs(samples), [], "the speaker sounded")
                finally:
                    program.close()


# A fixed game with one hit: on the fleet of SEED_WITHOUT_DEPTH_CHARGES a torpedo fired at tick 41
# by a player who never moves sinks the first ship, a Schnellboot, at tick 76; Esc gives up at
# tick 150, with no other note played.
ONE_HIT_RECORDING = (f"brakmor-recording 1\nprompt 0\nseed {SEED_WITHOUT_DEPTH_CHARGES}\n"
                     "pace 100\n41:Enter\n150:Esc\n")
ONE_HIT_SCORE = 700


class ExplosionHeardTest(SpeakerTestCase):
    """The replay of a game that sinks one ship, played in the window with its sound."""

    def test_a_hit_sounds_the_99_hz_note_for_one_timer_tick(self):
        folder = tempfile.mkdtemp(prefix="brakmor-one-hit-")
        self.addCleanup(shutil.rmtree, folder, True)
        path = os.path.join(folder, "one-hit.rec")
        with open(path, "w", encoding="utf-8") as file:
            file.write(ONE_HIT_RECORDING)
        program = self.start_program(args=["--replay", path, "--state"])
        book = GlyphBook()
        program.wait_for_picture(lambda s: book.find(s, "Du hast verloren"), "the result",
                                 timeout=harness.TIMEOUT * 3)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())
        score = json.loads(program.stdout.decode().strip().splitlines()[-1])["score"]
        self.assertEqual(score, ONE_HIT_SCORE, "the one ship sunk")

        samples = self.recorded()
        runs = sounding_runs(samples)
        self.assertEqual(len(runs), 1, f"one sunk ship, one note: sounding at {runs}")
        # The note itself: from the first to the last sample at half its loudness or more; the
        # speaker's filters round its edges and leave a faint tail.
        first, last = runs[0]
        half = max(abs(value) for value in samples[first:last + 1]) / 2
        loud = [at for at in range(first, last + 1) if abs(samples[at]) >= half]
        first, last = loud[0], loud[-1]
        seconds = (last - first + 1) / SAMPLE_RATE
        peak = spectrum_peak(samples[first:last + 1])
        expected = PC_TIMER_HZ / EXPLOSION_DIVISOR
        sys.stderr.write(f"\nscore {score}; the note sounds "
                         f"{seconds * 1000:.1f} ms from {first / SAMPLE_RATE:.3f} s of "
                         f"{len(samples) / SAMPLE_RATE:.1f} s recorded; spectrum peak "
                         f"{peak:.2f} Hz (expected {expected:.2f})\n")
        # The neighbouring semitones lie at 93.6 and 105.1 Hz.
        self.assertAlmostEqual(peak, expected, delta=1.5)
        # One timer tick, give or take the disk driver's audio buffer (10.7 ms) on either side.
        self.assertAlmostEqual(seconds, TIMER_TICK_SECONDS, delta=0.015)


if __name__ == "__main__":
    harness.main()
