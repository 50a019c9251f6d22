#!/usr/bin/env python3
"""End-to-end tests of the screenshot key and the window's size: PrintScreen and F12 in the real
window save the screen at its own size and as the window shows it, the game never sees the key,
a pictures folder that cannot be written is reported while the game goes on, a window of any
size X allows saves the same screen picture, and the picture fills the window it really has, in
fullscreen too (there is no window manager here to make that window cover the screen)."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile

import harness
from harness import (BLACK, BLUE, MISSION_FIRST_LINE, PICTURE_HEIGHT, PICTURE_WIDTH, PROMPT,
                     GlyphBook, wait_for_prompt)

SAVED = re.compile(rb"brakmor: screenshot saved: (\S+) (\S+)\n")
SAVED_NATIVE_ONLY = re.compile(rb"brakmor: screenshot saved: (\S+)\n")
TOO_SMALL = b"brakmor: the window is too small to show the picture: only the screen's own is saved\n"


def read_png(path):
    done = subprocess.run(["convert", path, "ppm:-"], capture_output=True, timeout=60)
    if done.returncode != 0:
        raise harness.E2EFailure(f"{path} is no picture: {done.stderr.decode(errors='replace')}")
    return harness.Screenshot.from_ppm(done.stdout, os.path.basename(path))


def fit_four_by_three(width, height):
    """The window's picture area as the program places it: (left, top, width, height)."""
    if width * 3 > height * 4:
        w, h = height * 4 // 3, height
    else:
        w, h = width, width * 3 // 4
    return (width - w) // 2, (height - h) // 2, w, h


class ScreenshotKeyTest(harness.ProgramTestCase):

    def setUp(self):
        self.pictures = tempfile.mkdtemp(prefix="brakmor-pictures-")
        self.addCleanup(shutil.rmtree, self.pictures, True)

    def start(self, pictures_dir):
        return self.start_program(env={"XDG_PICTURES_DIR": pictures_dir})

    def press_for_screenshot(self, program, key):
        """Presses the key and waits for the line that names the two files; returns them."""
        before = len(SAVED.findall(program.stderr))
        program.key(key)
        saved = harness.wait_until(lambda: SAVED.findall(program.stderr)[before:],
                                   what=f"the screenshot line on standard error after {key}")
        native, window = (path.decode() for path in saved[0])
        folder = os.path.join(self.pictures, "Brakmor")
        for path in (native, window):
            self.assertEqual(os.path.dirname(path), folder, path)
            self.assertRegex(os.path.basename(path),
                             r"^brakmor-\d{4}-\d\d-\d\d-\d{6}(-\d+)?-\d+x\d+\.png$")
        return read_png(native), read_png(window)

    def assert_native_matches(self, native, shot, what):
        """The native picture is the window's picture, pixel for pixel at the screen's size
        (a smoothing scaler may shade an edge, so nearly every pixel, not all)."""
        self.assertEqual((native.width, native.height), (PICTURE_WIDTH, PICTURE_HEIGHT), what)
        same = sum(harness.nearest_colour_index(native.pixel(x, y)) ==
                   shot.picture_colour_index(x, y)
                   for y in range(0, PICTURE_HEIGHT, 2) for x in range(0, PICTURE_WIDTH, 2))
        self.assertGreater(same, 0.98 * (PICTURE_WIDTH // 2) * (PICTURE_HEIGHT // 2), what)

    def assert_window_matches(self, window, shot, what, cell_may_differ):
        """The window's picture is exactly the window's 4:3 area, letterbox left out; only the
        blinking text cursor may have changed in between."""
        left, top, width, height = fit_four_by_three(shot.width, shot.height)
        self.assertEqual((window.width, window.height), (width, height), what)
        differing = [(x, y) for y in range(height) for x in range(width)
                     if window.pixel(x, y) != shot.pixel(left + x, top + y)]
        if not cell_may_differ:
            self.assertEqual(differing[:5], [], what)
        elif differing:
            xs = [x for x, _ in differing]
            ys = [y for _, y in differing]
            self.assertLessEqual(max(xs) - min(xs), width / harness.TEXT_COLUMNS + 2, what)
            self.assertLessEqual(max(ys) - min(ys), height / harness.TEXT_ROWS + 2, what)

    def test_text_and_graphics_screens_in_a_letterboxed_window(self):
        program = self.start(self.pictures)
        book = GlyphBook()
        book.learn(wait_for_prompt(program), 1, 1, PROMPT)
        program.resize(1000, 600)  # 800x600 of picture, 100 columns of letterbox each side
        shot = program.wait_for_picture(lambda s: s.width == 1000 and harness.shows_prompt(s),
                                        "the prompt in the resized window")

        native, window = self.press_for_screenshot(program, "Print")
        # The window says where the files went for a second, on the last row, and then shows
        # what the pictures hold again.
        program.wait_for_picture(lambda s: "#" in s.row_ink(harness.TEXT_ROWS),
                                 "the note on the last row")
        shot = program.wait_for_picture(lambda s: "#" not in s.row_ink(harness.TEXT_ROWS),
                                        "the note gone a second later")
        self.assert_native_matches(native, shot, "prompt, native")
        self.assert_window_matches(window, shot, "prompt, as shown", cell_may_differ=True)
        # The key typed nothing: the line is still empty, and what is typed next is all of it.
        program.type("0")
        program.wait_for_picture(lambda s: not book.mismatches(s, 1, 2, "0"), "the echo of 0")
        program.key("Return")
        row = lambda s: (book.find(s, MISSION_FIRST_LINE, column=1) or [None])[0]
        program.wait_for_picture(row, "the mission text")

        # The mission text waits for any key; F12 is none of the game's.
        self.press_for_screenshot(program, "F12")
        harness.time.sleep(1.0)
        self.assertTrue(row(program.screenshot("a second after F12")),
                        "F12 ended the mission text's key wait")

        program.key("space")
        program.wait_for_picture(lambda s: s.picture_colour_index(320, 340) == BLUE and
                                 s.picture_colour_index(320, 310) == BLACK, "the game screen")
        native, window = self.press_for_screenshot(program, "F12")
        self.assertEqual(harness.nearest_colour_index(native.pixel(320, 340)), BLUE)
        self.assertEqual(harness.nearest_colour_index(native.pixel(320, 310)), BLACK)
        self.assertEqual((window.width, window.height), (800, 600))
        self.assertEqual(harness.nearest_colour_index(window.pixel(30, 300)), BLUE)
        self.assertEqual(harness.nearest_colour_index(window.pixel(480, 531)), BLACK)
        program.key("Escape")
        program.wait_for_picture(lambda s: book.find(s, "Du hast verloren"), "the result")
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())

    def test_a_folder_that_cannot_be_written_is_reported_and_the_game_goes_on(self):
        blocker = os.path.join(self.pictures, "a-file")
        with open(blocker, "w") as file:
            file.write("not a folder\n")
        program = self.start(blocker)
        book = GlyphBook()
        book.learn(wait_for_prompt(program), 1, 1, PROMPT)
        program.key("Print")
        expected = (f"brakmor: cannot save a screenshot in {blocker}/Brakmor: "
                    "Not a directory\n").encode()
        harness.wait_until(lambda: expected in program.stderr, what="the message on stderr")
        program.wait_for_picture(lambda s: "#" in s.row_ink(harness.TEXT_ROWS),
                                 "the note that nothing was saved")
        program.type("0")
        program.wait_for_picture(lambda s: not book.mismatches(s, 1, 2, "0"), "the echo of 0")
        program.key("Return")
        program.wait_for_picture(lambda s: book.find(s, MISSION_FIRST_LINE, column=1),
                                 "the mission text")
        self.assertTrue(program.running())
        self.assertEqual(os.listdir(self.pictures), ["a-file"])


    def test_the_screen_picture_does_not_depend_on_the_window_size(self):
        program = self.start(self.pictures)
        wait_for_prompt(program)
        reference, _ = self.press_for_screenshot(program, "F12")

        def differs_from_reference(native):
            # All but the cell where the text cursor blinks (row 2, column 1).
            return [(x, y) for y in range(PICTURE_HEIGHT) for x in range(PICTURE_WIDTH)
                    if not (x < harness.CELL_WIDTH and
                            harness.CELL_HEIGHT <= y < 2 * harness.CELL_HEIGHT)
                    and native.pixel(x, y) != reference.pixel(x, y)][:5]

        # Too thin to hold a single picture row: only the screen's own picture is saved.
        for width, height in ((1, 2), (1, 1000)):
            with self.subTest(window=f"{width}x{height}"):
                program.resize(width, height)
                before = len(SAVED_NATIVE_ONLY.findall(program.stderr))
                warnings = program.stderr.count(TOO_SMALL)
                program.key("F12")
                saved = harness.wait_until(
                    lambda: SAVED_NATIVE_ONLY.findall(program.stderr)[before:],
                    what="the line that names the one file saved")
                self.assertEqual(program.stderr.count(TOO_SMALL), warnings + 1)
                native = read_png(saved[0].decode())
                self.assertEqual((native.width, native.height), (PICTURE_WIDTH, PICTURE_HEIGHT))
                self.assertEqual(differs_from_reference(native), [])

        # Larger than any display: X allows it without a window manager; the program makes the
        # window fit the screen again before it draws at that size.
        program.server.tool("xdotool", "windowsize", str(program.window), "32767", "32767")
        screen_width, screen_height = program.server.size
        def fits_the_screen():
            width, height = program.window_size()
            return width <= screen_width and height <= screen_height

        harness.wait_until(fits_the_screen, what="the window to fit the screen again")
        native, window = self.press_for_screenshot(program, "F12")
        self.assertEqual(differs_from_reference(native), [])
        self.assertLessEqual(window.width, screen_width)
        self.assertLessEqual(window.height, screen_height)
        self.assertTrue(program.running())
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 255, program.describe())

    def test_fullscreen_draws_for_the_window_it_really_has(self):
        program = self.start(self.pictures)
        book = GlyphBook()
        book.learn(wait_for_prompt(program), 1, 1, PROMPT)
        window_size = program.window_size()
        typed = ""
        # Into fullscreen, out and in again; the digit typed after each switch shows that the
        # switch has been made, and where it is echoed shows the scale of the picture.
        for round, digit in enumerate("012"):
            program.key("alt+Return")
            program.type(digit)
            typed += digit
            shot = program.wait_for_picture(
                lambda s: harness.shows_prompt(s) and not book.mismatches(s, 1, 2, typed),
                f"the prompt and {typed!r}, placed for the window's own size, after "
                f"{round + 1} Alt+Enter")
            self.assertEqual((shot.width, shot.height), window_size)
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 255, program.describe())

if __name__ == "__main__":
    harness.main()
