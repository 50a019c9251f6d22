#!/usr/bin/env python3
"""End-to-end tests of recordings: a game typed into the real window is recorded, then replayed
in the window and in the headless runner; all of them end in the same state and show the same
result screen."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

import harness
from harness import PROMPT, GlyphBook, wait_for_prompt
from test_game import SEED_WITHOUT_DEPTH_CHARGES, looks_like_game_screen, mission_text_row

RESULT_LOSS = "Du hast verloren"


def runner_path():
    return os.environ.get("BRAKMOR_RUNNER") or os.path.join(
        os.path.dirname(harness.program_path()), "brakmor-run")


def run_runner(*args):
    done = subprocess.run([runner_path(), *args], cwd=os.path.dirname(harness.program_path()),
                          capture_output=True, timeout=harness.TIMEOUT)
    return done.returncode, done.stdout.decode(), done.stderr.decode()


def read_state(program):
    """The final state a program printed with --state: the last line of its output."""
    lines = program.stdout.decode().strip().splitlines()
    if not lines:
        raise harness.E2EFailure(f"no state printed:\n{program.describe()}")
    return json.loads(lines[-1])


def result_lines(state):
    won = state["score"] >= 10000
    return ["Du hast gewonnen !" if won else RESULT_LOSS, f"Punkte : {state['score']}"]


def end_tick(recording_text):
    ends = [line for line in recording_text.splitlines() if line.startswith("end ")]
    return int(ends[-1].split()[1]) if ends else None


class RecordingTest(harness.ProgramTestCase):

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="brakmor-recording-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        self.book = GlyphBook()

    def wait_for_result(self, program, lines):
        """Waits for the result screen with these two lines on rows 1 and 2; returns the shot."""
        return program.wait_for_picture(
            lambda s: not self.book.mismatches(s, 1, 1, lines[0]) and
            not self.book.mismatches(s, 1, 2, lines[1]), f"the result {lines}",
            timeout=harness.TIMEOUT * 3)

    def play_and_record(self, path, keys):
        """Plays a game in the window with --record on the fleet of SEED_WITHOUT_DEPTH_CHARGES:
        the prompt 1, then `keys` as (X key name, seconds to wait after it). No depth charge falls
        for far longer than the keys take, so the game screen shows after the last of them, and
        the test fails if it does not. Returns the program."""
        program = self.start_program(
            args=["--seed", str(SEED_WITHOUT_DEPTH_CHARGES), "--record", path, "--state"])
        self.book.learn(wait_for_prompt(program), 1, 1, PROMPT)
        program.type("1")
        program.wait_for_picture(lambda s: not self.book.mismatches(s, 1, 2, "1"),
                                 "the echo of 1")
        program.key("Return")
        program.wait_for_picture(lambda s: mission_text_row(self.book, s), "the mission text")
        program.key("space")
        program.wait_for_picture(looks_like_game_screen, "the game screen")
        for key, pause in keys:
            self.assertTrue(looks_like_game_screen(program.screenshot()),
                            f"the game ended before {key} was typed")
            program.key(key)
            time.sleep(pause)
        return program

    def assert_same_text_cells(self, shot, reference, lines, where):
        for row, text in enumerate(lines, start=1):
            for column in range(1, len(text) + 1):
                self.assertEqual(shot.cell_glyph(column, row), reference.cell_glyph(column, row),
                                 f"{where}: cell {column},{row} of {text!r}")

    def test_a_game_played_in_the_window_replays_alike_in_the_window_and_the_runner(self):
        path = os.path.join(self.folder, "game.rec")
        program = self.play_and_record(path, [("d", 0.6), ("Return", 0.4), ("a", 0.8),
                                              ("Return", 0.3), ("w", 2.0), ("Escape", 0)])
        # The result lines are learnt from the first result screen the test reads them from.
        result = program.wait_for_picture(lambda s: self.book.find(s, "Punkte : "),
                                          "the result screen", timeout=harness.TIMEOUT)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())
        played = read_state(program)
        lines = result_lines(played)
        self.book.learn(result, 1, 1, lines[0])
        self.book.learn(result, 1, 2, lines[1])
        self.assertFalse(self.book.mismatches(result, 1, 1, lines[0]))

        with open(path, encoding="utf-8") as file:
            recording = file.read()
        sys.stderr.write(f"\nrecorded in the window:\n{recording}final state {played}\n")
        header = recording.splitlines()[:4]
        self.assertEqual(header[:2], ["brakmor-recording 1", "prompt 1"])
        self.assertEqual(header[2], f"seed {SEED_WITHOUT_DEPTH_CHARGES}", "the seed asked for")
        self.assertRegex(header[3], r"^pace \d+$")
        keys = [line.split(":", 1)[1] for line in recording.splitlines()[4:] if ":" in line]
        self.assertEqual(keys[0], "d", recording)
        self.assertIn("Enter", keys, recording)
        self.assertIsNotNone(end_tick(recording), recording)

        # In the runner: the same final state and the same result lines.
        status, out, err = run_runner("--replay", path, "--state", "--screen")
        self.assertEqual(status, 0, err)
        out_lines = out.splitlines()
        self.assertEqual(json.loads(out_lines[0]), played)
        self.assertEqual(out_lines[1:3], lines)

        # In the window, at its pace; keys typed meanwhile change nothing.
        pace = int(header[3].split()[1])
        replay = self.start_program(args=["--replay", path, "--state"])
        started = time.monotonic()
        replay.wait_for_picture(looks_like_game_screen, "the replay's game screen")
        # Typed at once: the replay runs seconds longer (the recorded game ended two seconds
        # after its last key but Esc), so none of them can meet the result line.
        for key in ("a", "Return", "d", "w"):
            replay.key(key)
        shot = self.wait_for_result(replay, lines)
        took = time.monotonic() - started
        self.assertGreaterEqual(took, 0.9 * end_tick(recording) / pace,
                                f"{end_tick(recording)} ticks at {pace} a second")
        self.assert_same_text_cells(shot, result, lines, "the replay's result screen")
        replay.key("Return")
        self.assertEqual(replay.wait_exit(), 0, replay.describe())
        self.assertEqual(read_state(replay), played)

    def test_a_game_broken_off_by_closing_the_window_is_still_a_recording(self):
        path = os.path.join(self.folder, "closed.rec")
        program = self.play_and_record(path, [("d", 0.5), ("Return", 0.5)])
        self.assertTrue(looks_like_game_screen(program.screenshot()), "the game still runs")
        program.close_window()
        self.assertEqual(program.wait_exit(), 255, program.describe())
        closed = read_state(program)
        with open(path, encoding="utf-8") as file:
            recording = file.read()
        last = end_tick(recording)
        self.assertIsNotNone(last, recording)
        status, out, err = run_runner("--replay", path, "--state")
        self.assertEqual(status, 0, err)
        replayed = json.loads(out.splitlines()[0])
        # The window may have been closed in the middle of a tick, after its clock step.
        self.assertIn(round(10 * (replayed.pop("clock") - closed.pop("clock"))), (0, 1))
        self.assertEqual(replayed, closed)

    def test_esc_ends_a_replay_early_and_other_keys_do_not(self):
        path = os.path.join(self.folder, "long.rec")
        # Esc must end the game: at tick 3000 the clock would show 700.
        status, _, err = run_runner("--seed", str(SEED_WITHOUT_DEPTH_CHARGES), "--keys", "1:d",
                                    "--ticks", "3000", "--record", path)
        self.assertEqual(status, 0, err)
        replay = self.start_program(args=["--replay", path, "--state"])
        replay.wait_for_picture(looks_like_game_screen, "the replay's game screen")
        replay.key("w")
        replay.key("Escape")
        replay.wait_for_picture(lambda s: not looks_like_game_screen(s), "the end of the game")
        replay.key("Return")
        self.assertEqual(replay.wait_exit(), 0, replay.describe())
        state = read_state(replay)
        self.assertEqual(state["clock"], 0.0)
        self.assertEqual(state["movingRight"], 1, "w was ignored")


class BadRecordingTest(harness.ProgramTestCase):
    """A file that is not a recording, and a seed that is none or that a replay would override,
    are reported before any window opens."""

    def test_each_bad_file(self):
        folder = tempfile.mkdtemp(prefix="brakmor-recording-")
        self.addCleanup(shutil.rmtree, folder, True)
        bad = os.path.join(folder, "bad.rec")
        with open(bad, "w", encoding="utf-8") as file:
            file.write("brakmor-recording 1\nprompt 0\nseed 1\npace 100\n1:d\n2:nonsense\n")
        cases = [
            (["--replay", bad], f"brakmor: {bad}:6: 'nonsense' is not a key name or one character"),
            (["--record", os.path.join(folder, "missing", "x.rec")],
             "brakmor: cannot write the recording "),
            (["--seed", "4294967296"],
             "brakmor: --seed: '4294967296' is not a whole number from 0 to 4294967295"),
            (["--seed", "1", "--replay", bad], "brakmor: --replay excludes --seed"),
        ]
        for args, message in cases:
            with self.subTest(args=args):
                program = harness.Program(self.server, args=args)
                try:
                    self.assertEqual(program.wait_exit(), 2, program.describe())
                    self.assertTrue(program.stderr.decode().startswith(message),
                                    program.describe())
                    self.assertEqual(program.stdout, b"")
                finally:
                    program.close()


if __name__ == "__main__":
    harness.main()
