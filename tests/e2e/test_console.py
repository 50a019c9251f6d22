#!/usr/bin/env python3
"""End-to-end tests of the text screen the program starts on: how it is shown in the window,
what typing does, and every way the program can be ended at its first prompt."""

import re
import signal
import sys

import harness
from harness import (BLACK, LIGHT_GREY, PROMPT, GlyphBook, ink_pattern, shows_prompt,
                     wait_for_prompt)

PROMPT_ROW_INK = ink_pattern(PROMPT).ljust(harness.TEXT_COLUMNS, ".")
DARK_GREY = 8
GREYS = {BLACK, DARK_GREY, LIGHT_GREY}


class TextScreenTest(harness.ProgramTestCase):
    """The 80x25 text screen in its 8x14 font, as a 640x350 picture at 4:3 in the window."""

    def assert_prompt_screen(self, shot, typed=""):
        where = f"in a {shot.width}x{shot.height} window"
        self.assertEqual(shot.non_black_outside_picture(), [],
                         f"pixels lit outside the centred 4:3 picture {where}")

        # Row 1 is the prompt: light grey on black, in picture rows 0..13 and nowhere else.
        # A smoothing scaler may leave dark grey where strokes meet the black, never more.
        self.assertEqual(shot.row_ink(1), PROMPT_ROW_INK, f"prompt row {where}")
        prompt_colours = shot.picture_colours(0, 0, harness.PICTURE_WIDTH - 1, 13)
        self.assertLessEqual(set(prompt_colours), GREYS, f"prompt colours {where}")
        self.assertGreater(prompt_colours[LIGHT_GREY], prompt_colours[DARK_GREY],
                           f"prompt colours {prompt_colours} {where}")

        # Row 2 holds what was typed (and the cursor just after it); rows 3..25 are empty.
        row2 = shot.row_ink(2)
        self.assertEqual(row2[:len(typed)], ink_pattern(typed), f"echo on row 2 {where}")
        self.assertNotIn("#", row2[len(typed) + 1:], f"row 2 past the echo and cursor {where}")
        row2_colours = set(shot.picture_colours(0, 14, harness.PICTURE_WIDTH - 1, 27))
        self.assertLessEqual(row2_colours, GREYS, f"row 2 colours {where}")
        below = shot.picture_colours(0, 28, harness.PICTURE_WIDTH - 1, harness.PICTURE_HEIGHT - 1)
        self.assertEqual(set(below), {BLACK}, f"rows 3..25 {where}")

        # The 8x14 cell grid: equal characters show equal glyphs wherever they stand, different
        # ones differ. A wrong cell size or a stretched picture breaks both.
        glyphs = {}
        for column, ch in enumerate(PROMPT, start=1):
            if ch != " ":
                glyphs.setdefault(ch, set()).add(shot.cell_glyph(column, 1))
        varying = {ch: len(shapes) for ch, shapes in glyphs.items() if len(shapes) > 1}
        self.assertEqual(varying, {}, f"characters whose glyph changes along the row {where}")
        shapes = [next(iter(shapes)) for shapes in glyphs.values()]
        self.assertEqual(len(set(shapes)), len(shapes), f"different characters alike {where}")

    def test_prompt_is_the_first_screen(self):
        program = self.start_program()
        shot = wait_for_prompt(program)
        self.assert_prompt_screen(shot)

    def test_typed_digits_are_echoed_on_row_2(self):
        program = self.start_program()
        book = GlyphBook()
        book.learn(wait_for_prompt(program), 1, 1, PROMPT)
        program.type("10")
        shot = program.wait_for_picture(lambda s: not book.mismatches(s, 1, 2, "10"),
                                        "the echo of 10 on row 2")
        self.assert_prompt_screen(shot, typed="10")

    def test_picture_stays_4_3_and_centred_when_the_window_is_resized(self):
        program = self.start_program()
        wait_for_prompt(program)
        hints = program.size_hints()
        minimum = re.search(r"minimum size: (\d+) by (\d+)", hints)
        maximum = re.search(r"maximum size: (\d+) by (\d+)", hints)
        self.assertFalse(minimum and maximum and minimum.groups() == maximum.groups(),
                         f"the window's size is pinned:\n{hints}")
        # Wide and tall windows letter-box on different sides; 1000x750 is 4:3 itself.
        for width, height in [(1200, 600), (800, 1000), (1000, 750), (1280, 1024)]:
            with self.subTest(size=f"{width}x{height}"):
                program.resize(width, height)
                shot = program.wait_for_picture(
                    lambda s: (s.width, s.height) == (width, height) and shows_prompt(s)
                    and not s.non_black_outside_picture(),
                    f"the prompt redrawn in a {width}x{height} window")
                self.assert_prompt_screen(shot)


RUNTIME_ERROR_106 = re.compile(rb"^Runtime error 106 at [^\r\n]+\.\r\n$")


def type_letters_for_the_number(test, program):
    program.type("abc")
    program.wait_for_picture(lambda s: s.row_ink(2).startswith("###"), "the echo of abc")
    program.key("Return")
    # Nobody reads standard output here: the report is shown in the window until closed.
    program.close_report()


class EndingAtThePromptTest(harness.ProgramTestCase):
    """Every way the program ends while it waits for the first number."""

    # (what is done, how, exit status, pattern standard output must match or None)
    CASES = [
        ("letters for the number", type_letters_for_the_number, 106, RUNTIME_ERROR_106),
        ("Ctrl+C in the window", lambda test, p: p.key("ctrl+c"), 255, None),
        ("window closed", lambda test, p: p.close_window(), 255, None),
        ("SIGTERM", lambda test, p: p.send_signal(signal.SIGTERM), 255, None),
        ("SIGINT", lambda test, p: p.send_signal(signal.SIGINT), 255, None),
        ("SIGHUP", lambda test, p: p.send_signal(signal.SIGHUP), 255, None),
    ]

    def test_each_way_to_end(self):
        for name, act, status, stdout_pattern in self.CASES:
            with self.subTest(name):
                program = self.start_program()
                try:
                    wait_for_prompt(program)
                    act(self, program)
                    self.assertEqual(program.wait_exit(), status, program.describe())
                    stdout = program.stdout
                    sys.stderr.write(f"\n[{name}] stdout {stdout!r}\n")
                    if stdout_pattern:
                        self.assertRegex(stdout, stdout_pattern)
                    else:
                        # Breaking off is no error stop: no report.
                        self.assertNotIn(b"Runtime error", stdout)
                finally:
                    program.close()


if __name__ == "__main__":
    harness.main()
