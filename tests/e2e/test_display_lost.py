#!/usr/bin/env python3
"""End-to-end tests of the display going away under a running game: the X server ending,
the program's connection cut by another client, and its window destroyed by another client.
Each ends the program the way a closed window does: the closing sequence runs (the recording
gets its end line) and the status is 255, with a line on standard error that says why.

The game is played with accelerator -1, at which a depth charge falls no row while the player
stands still, so nothing can end it before the display goes."""

import os
import re
import shutil
import tempfile

import harness

LOST = b"brakmor: the display has gone away: the game ends as if its window had been closed\n"


class DisplayLostTest(harness.ProgramTestCase):

    def setUp(self):
        # A server of each case's own, in place of the class's: some cases end theirs.
        self.server = harness.XServer()
        self.addCleanup(self.server.close)
        folder = tempfile.mkdtemp(prefix="brakmor-display-lost-")
        self.addCleanup(shutil.rmtree, folder, True)
        self.recording = os.path.join(folder, "game.rec")

    def start_game(self):
        program = self.start_program(args=("--record", self.recording))
        harness.wait_for_prompt(program)
        program.key("minus", "1")
        program.key("Return")
        program.wait_for_picture(lambda s: not harness.shows_prompt(s), "the mission text")
        program.key("space")
        program.wait_for_picture(lambda s: s.picture_colour_index(320, 340) == harness.BLUE and
                                 s.picture_colour_index(320, 310) == harness.BLACK,
                                 "the game screen")
        return program

    def assert_ended_as_a_closed_window(self, program):
        self.assertEqual(program.wait_exit(), 255, program.describe())
        self.assertIn(LOST, program.stderr)
        self.assertNotIn(b"X connection", program.stderr)
        self.assertNotIn(b"X Error", program.stderr)
        with open(self.recording, "rb") as file:
            lines = file.read().splitlines()
        self.assertRegex(lines[-1].decode(errors="replace"), r"^end \d+$")

    def test_the_x_server_ending(self):
        program = self.start_game()
        self.server.close()
        self.assert_ended_as_a_closed_window(program)

    def test_the_connection_cut_by_another_client(self):
        program = self.start_game()
        self.server.tool("xdotool", "windowkill", str(program.window))
        self.assert_ended_as_a_closed_window(program)

    def test_the_window_destroyed_by_another_client(self):
        program = self.start_game()
        harness.destroy_window(self.server.display, program.window)
        self.assert_ended_as_a_closed_window(program)


if __name__ == "__main__":
    harness.main()
