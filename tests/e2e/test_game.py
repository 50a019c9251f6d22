#!/usr/bin/env python3
"""End-to-end tests of a game run: from the prompt through the mission text to the graphics
screen and the result, and what happens when a data file is missing from the run folder."""

import os
import re
import shutil
import signal
import sys
import tempfile

import harness
from harness import (BLACK, BLUE, WHITE, EGA_PALETTE, MISSION_FIRST_LINE, PROMPT, GlyphBook,
                     wait_for_prompt)

LANE_ROWS = range(299, 322)
SUBMARINE_AREA = (300, 270, 395, 298)  # x0, y0, x1, y1 of where the submarine starts


def mission_text_row(book, shot):
    """The row the mission text starts on, or None."""
    hits = book.find(shot, MISSION_FIRST_LINE, column=1)
    return hits[0][1] if hits else None


def looks_like_game_screen(shot):
    # A cheap first look, taken on every poll: blue sea above the lane, a black lane below.
    return (shot.picture_colour_index(320, 340) == BLUE and
            shot.picture_colour_index(320, 310) == BLACK and
            shot.picture_colour_index(20, 335) == BLUE)


# A seed whose first 42 ships are no sub-chasers: no depth charge falls in the first half
# minute of play, however the player moves and whenever the keys arrive, so no game a test plays
# in the window is cut short by one (brakmor-run --seed 13623 --trace-state shows the fleet).
SEED_WITHOUT_DEPTH_CHARGES = 13623


def start_game(test, seed=SEED_WITHOUT_DEPTH_CHARGES, args=()):
    """Starts the program on the fleet of `seed` and plays through to the graphics screen;
    returns (program, book, shot)."""
    program = test.start_program(args=["--seed", str(seed), *args])
    book = GlyphBook()
    book.learn(wait_for_prompt(program), 1, 1, PROMPT)
    program.type("0")
    program.wait_for_picture(lambda s: not book.mismatches(s, 1, 2, "0"), "the echo of 0")
    program.key("Return")
    shot = program.wait_for_picture(lambda s: mission_text_row(book, s), "the mission text")
    sys.stderr.write(f"\nmission text starts on row {mission_text_row(book, shot)}\n")
    program.key("space")
    return program, book, program.wait_for_picture(looks_like_game_screen, "the game screen")


# A seed at which a player who never moves outlives the clock: no depth charge strikes him, so a
# test that only watches the screen is not cut short by a lost game.
SEED_OF_A_LONG_GAME = 2


def start_long_game(test):
    """Starts a replay of a game without keys at SEED_OF_A_LONG_GAME; returns (program, shot)."""
    folder = tempfile.mkdtemp(prefix="brakmor-long-game-")
    test.addCleanup(shutil.rmtree, folder, True)
    path = os.path.join(folder, "long.rec")
    with open(path, "w", encoding="utf-8") as file:
        file.write(f"brakmor-recording 1\nprompt 0\nseed {SEED_OF_A_LONG_GAME}\npace 100\n")
    program = test.start_program(args=["--replay", path])
    return program, program.wait_for_picture(looks_like_game_screen, "the game screen")


class GameRunTest(harness.ProgramTestCase):

    def assert_game_screen(self, shot):
        where = f"in a {shot.width}x{shot.height} window"
        self.assertEqual(shot.non_black_outside_picture(), [], f"lit outside the picture {where}")
        width = harness.PICTURE_WIDTH

        # The lane: black across the full width, rows 299..321, with sea on both sides of it.
        lane = shot.picture_colours(0, LANE_ROWS[0], width - 1, LANE_ROWS[-1])
        self.assertEqual(set(lane), {BLACK}, f"lane rows {where}")
        x0, y0, x1, y1 = SUBMARINE_AREA
        for row in (LANE_ROWS[0] - 1, LANE_ROWS[-1] + 1):
            outside_submarine = [x for x in range(width) if not x0 - 10 <= x <= x1 + 10]
            black = [x for x in outside_submarine if shot.picture_colour_index(x, row) == BLACK]
            self.assertEqual(black, [], f"black beside the lane in row {row} {where}")

        # The sea is blue; below the lane nothing else is there yet.
        below = shot.picture_colours(0, LANE_ROWS[-1] + 1, width - 1, harness.PICTURE_HEIGHT - 1)
        self.assertEqual(set(below), {BLUE}, f"below the lane {where}")
        sea = shot.picture_colours(0, 10, width - 1, 268)
        self.assertGreater(sea[BLUE], 0.9 * sum(sea.values()), f"sea colours {sea} {where}")

        # The submarine: something other than sea in its area.
        submarine = shot.picture_colours(x0, y0, x1, y1)
        self.assertGreater(sum(n for c, n in submarine.items() if c != BLUE), 100,
                           f"submarine area colours {submarine} {where}")

        # The status line in the 8x8 font, white on the sea, rows 1..8: Zeit, the clock, Punkte
        # and the score. Its strokes are one pixel wide, so a smoothing scaler may lighten their
        # edges: white is what is nearer to white than to the sea.
        for label, (left, right) in {"Zeit": (1, 32), "clock": (40, 47),
                                     "Punkte": (100, 147), "score 0": (160, 167)}.items():
            self.assertTrue(shot.ink_points(WHITE, BLUE, left, 1, right, 8),
                            f"no white for {label} at x {left}..{right} {where}")
        for label, (left, top, right, bottom) in {
                "row 0": (0, 0, width - 1, 0), "row 9": (0, 9, 199, 9),
                "gap after Zeit": (33, 1, 39, 8), "gap after Punkte": (148, 1, 159, 8)}.items():
            self.assertEqual(shot.ink_points(WHITE, BLUE, left, top, right, bottom), [],
                             f"white in the {label} {where}")

    def test_a_game_from_the_prompt_to_the_end(self):
        program, book, shot = start_game(self)
        self.assert_game_screen(shot)

        program.key("Escape")
        shot = program.wait_for_picture(
            lambda s: book.find(s, "Du hast verloren") and book.find(s, "Punkte : 0"),
            "the result: Du hast verloren, Punkte : 0")
        sys.stderr.write(f"result at {book.find(shot, 'Du hast verloren')} and "
                         f"{book.find(shot, 'Punkte : 0')}\n")
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())
        self.assertEqual(program.stdout, b"")

    def test_game_screen_fills_the_4_3_picture_when_resized(self):
        program, shot = start_long_game(self)
        sea = EGA_PALETTE[BLUE]
        for width, height in [(1200, 600), (800, 1000), (1280, 1024)]:
            with self.subTest(size=f"{width}x{height}"):
                program.resize(width, height)

                def sea_fills_picture(s):
                    box = s.box_of(sea)
                    left, top, w, h = s.picture_rect
                    expected = (left, top, left + w - 1, top + h - 1)
                    return (s.width, s.height) == (width, height) and box and \
                        all(abs(a - b) <= 2 for a, b in zip(box, expected))

                shot = program.wait_for_picture(
                    sea_fills_picture, f"the sea to fill the 4:3 picture at {width}x{height}")
                self.assert_game_screen(shot)

    def test_breaking_off_the_game(self):
        # (what is done, how)
        cases = [
            ("window closed", lambda p: p.close_window()),
            ("SIGTERM", lambda p: p.send_signal(signal.SIGTERM)),
        ]
        for name, act in cases:
            with self.subTest(name):
                program, _, _ = start_game(self)
                try:
                    act(program)
                    self.assertEqual(program.wait_exit(), 255, program.describe())
                    self.assertNotIn(b"Runtime error", program.stdout)
                finally:
                    program.close()


class MissingDataFileTest(harness.ProgramTestCase):
    """The program run from a copy of its run folder that lacks one file."""

    # (missing file, shows the mission text first, exit status, stdout pattern, stderr pattern)
    CASES = [
        ("EGAVGA.BGI", True, 1, None,
         re.compile(rb"BGI Error: Graphics not initialized \(use InitGraph\)\r?\n")),
        ("Bang.dat", False, 2, re.compile(rb"^Runtime error 002 at [^\r\n]+\.\r\n$"), None),
    ]

    def test_each_missing_file(self):
        for missing, mission_text_first, status, stdout_pattern, stderr_pattern in self.CASES:
            with self.subTest(missing=missing):
                program = self.start_in_copy(without=[missing])
                try:
                    book = GlyphBook()
                    book.learn(wait_for_prompt(program), 1, 1, PROMPT)
                    program.type("0")
                    program.key("Return")
                    if mission_text_first:
                        program.wait_for_picture(lambda s: mission_text_row(book, s),
                                                 "the mission text")
                        program.key("space")
                        program.close_report()  # as below
                        final = program.wait_exit()
                    else:
                        def no_mission_text(shot):
                            self.assertIsNone(mission_text_row(book, shot),
                                              "the mission text showed")

                        # The report waits in a box, as nobody reads standard output here.
                        program.close_report()
                        final = program.watch_until_exit(no_mission_text)
                    self.assertEqual(final, status, program.describe())
                    sys.stderr.write(f"\n[{missing} missing] stdout {program.stdout!r} "
                                     f"stderr {program.stderr!r}\n")
                    if stdout_pattern:
                        self.assertRegex(program.stdout, stdout_pattern)
                    if stderr_pattern:
                        self.assertRegex(program.stderr, stderr_pattern)
                finally:
                    program.close()


if __name__ == "__main__":
    harness.main()
