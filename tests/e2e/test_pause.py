#!/usr/bin/env python3
"""End-to-end test of the pause in the real window: a second window takes the focus during play,
the game window dims and says it is paused, its clock stands still for ten seconds, getting the
focus back does not resume it, and a key does, with the clock going on from where it stood.

The clock figure is read from the status line in the 8x8 font the build converts from Debian's
console fonts ($BRAKMOR_GRAPHICS_FONT, else Uni2-VGA8 from /usr/share/consolefonts)."""

import ctypes
import ctypes.util
import gzip
import math
import os
import signal
import struct
import sys
import time

import harness
from test_game import start_long_game

PAUSE_SECONDS = 10
TICKS_PER_SECOND = 100   # game ticks; the clock loses a tenth each, so the figure 1 in 10 ticks
CLOCK_COLUMN = 40        # the clock figure's left edge on the status line
STATUS_TOP = 1           # the 8x8 font's top row on the status line
PAUSED_TITLE = "Brakmor \u2013 paused"


def load_digits():
    """The 8x8 glyphs of 0-9 from the PSF console font, as tuples of eight row bytes."""
    path = os.environ.get("BRAKMOR_GRAPHICS_FONT") or "/usr/share/consolefonts/Uni2-VGA8.psf.gz"
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    if data[:2] != b"\x36\x04":
        raise harness.E2EFailure(f"{path} is no PSF 1 font (Debian's console fonts are)")
    mode, height = data[2], data[3]
    offset, count = 4, (512 if mode & 1 else 256)
    codes = {code: code for code in range(count)}
    if mode & 2:  # a table of the code points each glyph shows, 0xFFFF after each glyph's
        codes, glyph, table = {}, 0, data[offset + count * height:]
        for at in range(0, len(table) - 1, 2):
            code = struct.unpack_from("<H", table, at)[0]
            if code == 0xFFFF:
                glyph += 1
            elif code != 0xFFFE:
                codes.setdefault(code, glyph)
    if height != 8:
        raise harness.E2EFailure(f"{path} is not an 8-pixel font")
    return {digit: tuple(data[offset + codes[ord(digit)] * 8:offset + codes[ord(digit)] * 8 + 8])
            for digit in "0123456789"}


DIGITS = load_digits()


def cell_rows(shot, left):
    """The 8x8 cell at picture column `left` of the status line as eight row bytes. Ink is
    what is brighter than halfway between the sea and the brightest pixel of the figure, so
    the reading holds for the dimmed picture of a pause as well."""
    red = [[shot.picture_pixel(left + x, STATUS_TOP + y)[0] for x in range(8)] for y in range(8)]
    brightest = max(max(row) for row in red)
    if brightest < 40:
        return None
    return tuple(sum(0x80 >> x for x in range(8) if row[x] > brightest / 2) for row in red)


def read_clock(shot):
    """The clock figure on the status line, or None when it cannot be read."""
    text = ""
    for cell in range(7):
        rows = cell_rows(shot, CLOCK_COLUMN + 8 * cell)
        if rows is None:
            break
        digit = next((d for d, glyph in DIGITS.items() if glyph == rows), None)
        if digit is None:
            return None
        text += digit
    return int(text) if text else None


def dimmed(shot):
    """The sea, at a point nothing else crosses, is a third of its blue: the paused picture."""
    return shot.picture_pixel(20, 200)[2] < harness.EGA_PALETTE[harness.BLUE][2] // 2


class SecondWindow:
    """A small window of another X client that takes the keyboard focus while it lives, as a
    player's other program does. It stands clear of the game window, at the screen's far end."""

    def __init__(self, display):
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XCreateSimpleWindow.restype = ctypes.c_ulong
        x11.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                            ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
        x11.XMapRaised.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x11.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_ulong]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._x11 = x11
        self._connection = x11.XOpenDisplay(display.encode())
        if not self._connection:
            raise harness.E2EFailure(f"cannot open display {display}")
        root = x11.XDefaultRootWindow(self._connection)
        size = harness.SCREEN_SIZE
        self.window = x11.XCreateSimpleWindow(self._connection, root, size[0] - 200,
                                              size[1] - 200, 160, 160, 0, 0, 0xFFFFFF)
        x11.XMapRaised(self._connection, self.window)
        x11.XSync(self._connection, 0)

    def take_focus(self):
        self._x11.XSetInputFocus(self._connection, self.window, 2, 0)  # RevertToParent, now
        self._x11.XSync(self._connection, 0)

    def close(self):
        if self._connection:
            self._x11.XCloseDisplay(self._connection)  # the window goes with its client
            self._connection = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class PauseTest(harness.ProgramTestCase):

    def title(self, program):
        done = self.server.tool("xprop", "-id", str(program.window), "_NET_WM_NAME")
        text = done.stdout.decode("utf-8", errors="replace")
        return text.split("=", 1)[1].strip().strip('"') if "=" in text else text

    def test_focus_loss_pauses_until_a_key(self):
        program, shot = start_long_game(self)
        start = program.wait_for_picture(read_clock, "a readable clock figure")
        figure = read_clock(start)
        program.wait_for_picture(lambda s: (read_clock(s) or figure) < figure - 3,
                                 "the clock to run down")
        self.assertEqual(self.title(program), "Brakmor")

        with SecondWindow(self.server.display) as other:
            other.take_focus()
            paused = program.wait_for_picture(dimmed, "the dimmed picture of a pause")
            before = read_clock(paused)
            self.assertIsNotNone(before, "the clock figure in the paused picture")
            self.assertEqual(self.title(program), PAUSED_TITLE)
            folder = os.path.join(harness.artifacts_folder(), "pause")
            os.makedirs(folder, exist_ok=True)
            paused.save(os.path.join(folder, "paused-window.png"))
            sys.stderr.write(f"\npaused at the clock figure {before}; picture in {folder}\n")

            time.sleep(PAUSE_SECONDS)
            later = program.screenshot("after the pause's ten seconds")
            self.assertEqual(later.rgb, paused.rgb, "the paused picture changed")

        # The focus back alone does not resume.
        program.focus()
        time.sleep(1)
        still = program.screenshot("focus back, no key yet")
        self.assertTrue(dimmed(still), "the focus coming back resumed the game")
        self.assertEqual(read_clock(still), before)

        resumed_at = time.monotonic()
        program.key("x")
        after_shot = program.wait_for_picture(lambda s: not dimmed(s), "the picture undimmed")
        elapsed = time.monotonic() - resumed_at
        after = read_clock(after_shot)
        sys.stderr.write(f"clock figure {before} before the pause, {read_clock(later)} after "
                         f"{PAUSE_SECONDS} s of it, {after} {elapsed:.2f} s after the key\n")
        self.assertEqual(read_clock(later), before)
        self.assertEqual(self.title(program), "Brakmor")
        # From where it stood: at most the figures of the time since the key (one a tenth of a
        # second, and one for the figure that was just running out); ten seconds would be 100.
        self.assertIsNotNone(after)
        self.assertLessEqual(after, before)
        self.assertLessEqual(before - after, math.ceil(elapsed * TICKS_PER_SECOND / 10) + 1)

        # The game goes on to its end as usual.
        program.key("Escape")
        program.wait_for_picture(lambda s: not looks_like_graphics(s), "the result screen")
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())

    def test_pause_keys_and_what_resumes(self):
        program, _ = start_long_game(self)
        # (the key that pauses, what resumes: a key by X name, or a click into the window)
        for pause_key, resume in [("p", "x"), ("F1", "click"), ("Pause", "space"),
                                  ("shift+p", "click")]:
            with self.subTest(pause=pause_key, resume=resume):
                program.key(pause_key)
                program.wait_for_picture(dimmed, f"the pause after {pause_key}")
                if resume == "click":
                    program.focus()
                    self.server.tool("xdotool", "mousemove", "--window", str(program.window),
                                     "300", "300", "click", "1")
                else:
                    program.key(resume)
                program.wait_for_picture(lambda s: not dimmed(s), f"the game after {resume}")
        # Ctrl+Pause is no pause but a break.
        program.key("ctrl+Pause")
        self.assertEqual(program.wait_exit(), 255, program.describe())

    def test_a_break_ends_a_pause_at_once(self):
        # (what is done, how)
        cases = [
            ("window closed", lambda p: p.close_window()),
            ("SIGTERM", lambda p: p.send_signal(signal.SIGTERM)),
            ("Ctrl+C", lambda p: p.key("ctrl+c")),
        ]
        for name, act in cases:
            with self.subTest(name):
                program, _ = start_long_game(self)
                try:
                    program.key("p")
                    program.wait_for_picture(dimmed, "the dimmed picture of a pause")
                    act(program)
                    self.assertEqual(program.wait_exit(), 255, program.describe())
                finally:
                    program.close()


def looks_like_graphics(shot):
    return shot.picture_colour_index(20, 200) == harness.BLUE


if __name__ == "__main__":
    harness.main()
