#!/usr/bin/env python3
"""End-to-end tests of the end of a game in the window, which stays: the final text screen with
"Enter: nochmal spielen · Esc: beenden", a new game in the same window, the ways out and their
statuses, the report of an error end with the German line that says what helps."""

import os
import re
import shutil
import signal
import sys
import tempfile
import time

import harness
from harness import PROMPT, GlyphBook, ink_pattern, wait_for_prompt
from test_user import QUIET_SEED, games_folder, give_up, play_to_the_game_screen

CHOICE = "Enter: nochmal spielen \u00b7 Esc: beenden"
YELLOW = 14
RUNTIME_ERROR_106 = b"Runtime error 106 at ReadLn, reading a number.\r\n"


def shows_choice(shot):
    return shot.row_ink(harness.TEXT_ROWS) == ink_pattern(CHOICE).ljust(harness.TEXT_COLUMNS, ".")


def yellow_rows(shot):
    """The text rows holding yellow ink: the German line of an error end, a best game's place."""
    return [row for row in range(1, harness.TEXT_ROWS + 1)
            if shot.picture_points(YELLOW, 0, (row - 1) * 14 + 2, harness.PICTURE_WIDTH - 1,
                                   (row - 1) * 14 + 11)]


def recorded_seed(path):
    with open(path) as file:
        return re.search(r"^seed (\d+)$", file.read(), re.M).group(1)


def playing(server):
    """The name and seed of the recording the best games keep of the game being played (a game
    of no points leaves none behind once it ends)."""
    folder = games_folder(server)
    names = [name for name in os.listdir(folder) if name.endswith(".rec")]
    newest = max(names, key=lambda name: os.stat(os.path.join(folder, name)).st_mtime_ns)
    return newest, recorded_seed(os.path.join(folder, newest))


class EndScreenTest(harness.ProgramTestCase):

    def end_with_106(self, program):
        wait_for_prompt(program)
        program.type("abc")
        program.key("Return")
        return program.wait_for_picture(shows_choice, "the end screen after 106")

    def test_enter_plays_a_new_game_in_the_same_window_and_esc_ends_with_its_status(self):
        folder = tempfile.mkdtemp(prefix="brakmor-end-")
        self.addCleanup(shutil.rmtree, folder, True)
        recording = os.path.join(folder, "first.rec")
        program = self.start_program(args=["--record", recording, "--state"], end_screen=True)
        book = play_to_the_game_screen(program)
        window = program.window
        # The player's recording is the first game's; the best games copy it only should the
        # game make their table.
        games = [(recording, recorded_seed(recording))]
        give_up(program, book)
        # The Enter that the result line reads, and one more at once: that one is in the end's
        # first half second and chooses nothing.
        program.key("Return", "Return")
        shot = program.wait_for_picture(shows_choice, "the end screen")
        self.assertTrue(book.find(shot, "Du hast verloren"), "the result is gone")
        time.sleep(1.5)
        shot = program.screenshot("a second and a half on")
        self.assertTrue(shows_choice(shot), "the second Enter started a game")
        self.assertTrue(program.running())

        program.key("Return")
        book = play_to_the_game_screen(program)
        self.assertEqual(program.window, window, "the new game opened another window")
        games.append(playing(self.server))
        give_up(program, book)
        program.key("Return")
        program.wait_for_picture(shows_choice, "the second end screen")
        time.sleep(0.6)
        program.key("Escape")
        self.assertEqual(program.wait_exit(), 0, program.describe())

        # Each game is its own: a state line each, a recording each for the best games, of a
        # fleet of its own; the player's recording holds the first game.
        sys.stderr.write(f"\nthe games' recordings and seeds: {games}\n")
        self.assertEqual(len(program.stdout.decode().splitlines()), 2, program.describe())
        self.assertNotEqual(games[0][1], games[1][1], "the second game played the first's fleet")
        self.assertEqual(recorded_seed(recording), games[0][1], "--record took the second game")

    def test_a_seed_holds_for_every_game_of_the_window(self):
        program = self.start_program(args=["--seed", QUIET_SEED], end_screen=True)
        seeds = set()
        for game in range(2):
            book = play_to_the_game_screen(program)
            seeds.add(playing(self.server)[1])
            give_up(program, book)
            program.key("Return")
            program.wait_for_picture(shows_choice, "the end screen")
            time.sleep(0.6)
            program.key("Return" if game == 0 else "Escape")
        self.assertEqual(program.wait_exit(), 0, program.describe())
        self.assertEqual(seeds, {QUIET_SEED})

    def test_each_way_out_of_the_end_screen(self):
        # (how, exit status): leaving ends with the last game's status, a break with 255.
        cases = [
            ("Esc", lambda p: p.key("Escape"), 106),
            ("window closed", lambda p: p.close_window(), 106),
            ("Ctrl+C", lambda p: p.key("ctrl+c"), 255),
            ("SIGTERM", lambda p: p.send_signal(signal.SIGTERM), 255),
            ("SIGINT", lambda p: p.send_signal(signal.SIGINT), 255),
            ("SIGHUP", lambda p: p.send_signal(signal.SIGHUP), 255),
        ]
        for name, act, status in cases:
            with self.subTest(name):
                program = self.start_program(end_screen=True)
                try:
                    self.end_with_106(program)
                    time.sleep(0.6)
                    act(program)
                    self.assertEqual(program.wait_exit(), status, program.describe())
                    # The report stays on standard output as the program writes it; the window
                    # showed it, so no box did.
                    self.assertEqual(program.stdout, RUNTIME_ERROR_106)
                    self.assertIsNone(program.report_box())
                finally:
                    program.close()

    def test_an_error_end_shows_its_report_and_what_helps(self):
        # (what goes wrong, how, the German words on standard error, the end screen's rows of
        # the report and of its German line)
        cases = [
            ("letters at the prompt", None, "abc",
             "eine ganze Zahl eingeben", 4),
            ("a picture missing", "Sub.dat", "0",
             "Die Datei Sub.dat fehlt im Ordner FOLDER: Brakmor neu installieren.", 4),
        ]
        for name, missing, typed, words, report_row in cases:
            with self.subTest(name):
                program = (self.start_in_copy(without=[missing], end_screen=True) if missing
                           else self.start_program(end_screen=True))
                try:
                    book = GlyphBook()
                    book.learn(wait_for_prompt(program), 1, 1, PROMPT)
                    program.type(typed)
                    program.key("Return")
                    shot = program.wait_for_picture(shows_choice, "the end screen")
                    self.assertTrue(book.find(shot, "Runtime error"), "no report in the window")
                    self.assertEqual(shot.row_ink(report_row)[:7], "#######")
                    self.assertIn(report_row + 1, yellow_rows(shot), "no German line under it")
                    shot.save(os.path.join(harness.artifacts_folder(),
                                           f"end-{name.replace(' ', '-')}.png"))
                    report = program.stdout
                    self.assertRegex(report, rb"^Runtime error \d{3} at [^\r\n]+\.\r\n$")
                    # Standard output is no terminal here: the report is on standard error too,
                    # with the German line, which names the folder it was looked for in.
                    expected = words.replace("FOLDER", program.cwd)
                    err = harness.wait_until(
                        lambda: expected.encode() in program.stderr and program.stderr,
                        what="the German line on standard error")
                    self.assertIn(b"brakmor: " + report.rstrip(b"\r\n"), err)
                    program.key("Escape")
                    self.assertEqual(program.wait_exit(), 106 if missing is None else 2)
                finally:
                    program.close()


if __name__ == "__main__":
    harness.main()
