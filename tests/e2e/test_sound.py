#!/usr/bin/env python3
"""End-to-end tests of what the speaker does in a real game: silent after every way of breaking
off play, and the explosion's note heard when a torpedo sinks a ship.

The program plays through SDL's disk audio driver, which writes every sample the speaker makes
to a file in real time (32-bit float, mono, at the rate the program asks for), so what a player
would hear can be read back and measured after the program has ended."""

import array
import cmath
import math
import os
import shutil
import signal
import sys
import tempfile
import time

import harness
from harness import BLUE, WHITE
from test_game import start_game

SAMPLE_RATE = 48000  # what the SDL host asks for; the disk driver takes it as it is
PC_TIMER_HZ = 1193180
EXPLOSION_DIVISOR = 12027  # octave 0, g: 1193180 / 12027 = 99.2 Hz
TIMER_TICK_SECONDS = 65536 / PC_TIMER_HZ  # the music player's tick, about 54.9 ms
GAME_TICKS_PER_SECOND = 100  # the pace of the game loop (kTicksPerSecond)

# Where the player's torpedo flies at accelerator 0 while the submarine stays where it starts.
PLAYER_X = 300
TORPEDO_COLUMN = PLAYER_X + 48
FIRST_PROBE_ROW = 275 - 3 - 11  # the torpedo flies its first step in the tick it is fired
TORPEDO_SPEED = 3  # rows per tick
# Ship speeds while the player stands still, in pixels a second; the hull's width, about.
SHIP_SPEEDS = [ticks * GAME_TICKS_PER_SECOND for ticks in (1, 2, 3, 4)]
HULL_WIDTH = 80
SEA_ROWS = range(12, 268)  # below the status line, above the submarine
NOT_SHIP = {0, BLUE, WHITE}  # black (also the depth charge), the sea, the torpedo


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


def ship_in(shot):
    """The ship's extent in picture coordinates (left, right, bottom), or None: the box of the
    points in the sea that are neither sea, black nor white, sampled on a coarse grid."""
    xs, ys = [], []
    for y in range(SEA_ROWS.start, SEA_ROWS.stop, 2):
        for x in range(0, harness.PICTURE_WIDTH, 3):
            if shot.picture_colour_index(x, y) not in NOT_SHIP:
                xs.append(x)
                ys.append(y)
    if len(xs) < 10:
        return None
    return min(xs), max(xs), max(ys)


def shows_sea_below_the_lane(shot):
    # Nothing is ever drawn there during play; the text screen is black.
    return BLUE in (shot.picture_colour_index(20, 335), shot.picture_colour_index(620, 335))


def shows_a_score(shot):
    # "0" stands at 160..167; a second figure means that a ship was sunk.
    return bool(shot.ink_points(WHITE, BLUE, 168, 1, 199, 8))


class ExplosionHeardTest(SpeakerTestCase):
    """A player who stays where he starts and fires when the ship will be over the torpedo's
    column as the torpedo reaches its keel; every ship comes in at an edge and crosses it."""

    # A depth charge ends about one game in three before its first hit; new games are
    # started until one hits or this time is up.
    PLAY_SECONDS = 300.0 * harness._SCALE

    def play_until_a_hit(self, program, deadline):
        """Returns True once the score shows a hit, False when the game ended first."""
        seen = None  # (time, centre) of the ship on the last look
        torpedo_until = 0.0
        while time.monotonic() < deadline:
            before = time.monotonic()
            shot = program.screenshot("watching the ship")
            taken = (before + time.monotonic()) / 2
            if shows_a_score(shot):
                return True
            if not shows_sea_below_the_lane(shot):
                return False  # the text screen with the result: struck by a depth charge
            ship = ship_in(shot)
            last, seen = seen, None if ship is None else (taken, (ship[0] + ship[1]) / 2)
            if ship is None or last is None or taken < torpedo_until:
                continue
            moved = seen[1] - last[1]
            if abs(moved) < 2 or abs(moved) > 150:  # standing, or a new ship came in
                continue
            # The measured speed is rough (the look's moment is known to some 50 ms); the
            # speeds a ship can have are known exactly.
            speed = math.copysign(min(SHIP_SPEEDS, key=lambda s: abs(s - abs(moved) /
                                                                 (taken - last[0]))), moved)
            arrives = (TORPEDO_COLUMN - seen[1]) / speed  # seconds until over the column
            flight = max(0, FIRST_PROBE_ROW - ship[2]) / TORPEDO_SPEED / GAME_TICKS_PER_SECOND
            late = time.monotonic() - taken + 0.03  # the look's age when the key arrives
            if abs(arrives - late - flight) <= 0.3 * HULL_WIDTH / abs(speed):
                program.key("Return")
                program._note(f"fired: ship centre {seen[1]:.0f}, {speed:.0f} px/s, "
                              f"keel {ship[2]}, over the column in {arrives:.2f} s")
                torpedo_until = time.monotonic() + flight + 0.3
        return False

    def test_a_hit_sounds_the_99_hz_note_for_one_timer_tick(self):
        deadline = time.monotonic() + self.PLAY_SECONDS
        games = 0
        while True:
            if time.monotonic() >= deadline:
                self.fail(f"no hit in {self.PLAY_SECONDS:.0f} s of play, {games} games")
            program, book, _ = start_game(self)
            games += 1
            if self.play_until_a_hit(program, deadline):
                break
            sys.stderr.write(f"\ngame {games} ended before a hit\n")
            program.close()

        time.sleep(0.3)
        program.key("Escape")
        result = program.wait_for_picture(
            lambda s: book.find(s, "Du hast verloren") and any(
                book.find(s, f"Punkte : {n}") for n in (100, 300, 500, 700)),
            "the result with the points of one ship")
        score = next(n for n in (100, 300, 500, 700) if book.find(result, f"Punkte : {n}"))
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())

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
        sys.stderr.write(f"\nscore {score} after {games} games; the note sounds "
                         f"{seconds * 1000:.1f} ms from {first / SAMPLE_RATE:.3f} s of "
                         f"{len(samples) / SAMPLE_RATE:.1f} s recorded; spectrum peak "
                         f"{peak:.2f} Hz (expected {expected:.2f})\n")
        # The neighbouring semitones lie at 93.6 and 105.1 Hz.
        self.assertAlmostEqual(peak, expected, delta=1.5)
        # One timer tick, give or take the disk driver's audio buffer (10.7 ms) on either side.
        self.assertAlmostEqual(seconds, TIMER_TICK_SECONDS, delta=0.015)


if __name__ == "__main__":
    harness.main()
