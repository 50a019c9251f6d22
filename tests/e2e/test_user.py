#!/usr/bin/env python3
"""End-to-end tests of what the window keeps and offers the user around the game: the
settings file across two starts, the volume and mute on the speaker's samples, the arrows and
Space in play, an error report shown when nobody reads standard output, and the best games."""

import json
import os
import pty
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import harness
from harness import BLUE, PROMPT, GlyphBook, wait_for_prompt
from test_game import looks_like_game_screen, mission_text_row
from test_sound import SAMPLE_RATE, read_samples, sounding_runs

GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")
# Accelerator 11, a note for every ship sunk: nine notes in under four seconds.
NOTES_GAME = os.path.join(GOLDEN, "high-accelerator.rec")
# A seed at which no depth charge falls in the first twenty seconds, however the player moves
# and fires in the first nine: a game of the tests is never cut short by one.
QUIET_SEED = "13"
YELLOW = 14
OPENBOX_CONFIG = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <applications><application class="*"><decor>no</decor></application></applications>
</openbox_config>
"""


def settings_path(server):
    return os.path.join(server.user_files, "config", "brakmor", "settings.conf")


def games_folder(server):
    return os.path.join(server.user_files, "data", "brakmor", "games")


def settings_lines(text):
    return [line for line in text.splitlines() if line and not line.startswith("#")]


def play_to_the_game_screen(program):
    book = GlyphBook()
    book.learn(wait_for_prompt(program), 1, 1, PROMPT)
    program.type("0")
    program.wait_for_picture(lambda s: not book.mismatches(s, 1, 2, "0"), "the echo of 0")
    program.key("Return")
    program.wait_for_picture(lambda s: mission_text_row(book, s), "the mission text")
    program.key("space")
    program.wait_for_picture(looks_like_game_screen, "the game screen")
    return book


def give_up(program, book, points=0):
    program.key("Escape")
    return program.wait_for_picture(
        lambda s: book.find(s, "Du hast verloren") and book.find(s, f"Punkte : {points}"),
        "the result")


def shows_text_screen(shot):
    """The result (or any text screen): black where the game shows the sea."""
    return (shot.picture_colour_index(20, 200) == harness.BLACK and
            shot.picture_colour_index(620, 20) == harness.BLACK)


def run_program(server, *args):
    done = subprocess.run([harness.program_path(), *args], env=server.environment(),
                          capture_output=True, timeout=harness.TIMEOUT,
                          cwd=os.path.dirname(harness.program_path()))
    return done.returncode, done.stdout.decode(), done.stderr.decode()


class WindowManagedProgram(harness.Program):
    """A program under a window manager, which keeps a border around the window: it is settled
    wherever the manager puts it."""

    def _settle_window(self):
        self._check_running("its window")
        done = self.server.tool("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.pid), "--name", f"^{harness.WINDOW_TITLE}$", check=False)
        ids = [int(word) for word in done.stdout.split()]
        if not ids or self.server.tool("xdotool", "windowfocus", "--sync", str(max(ids)),
                                       check=False).returncode != 0:
            return None
        return max(ids)


class WindowManagedTestCase(harness.ProgramTestCase):
    """Tests under openbox, a window manager, with the rc.xml of OPENBOX_CONFIG_TEXT."""

    OPENBOX_CONFIG_TEXT = OPENBOX_CONFIG

    @classmethod
    def setUpClass(cls):
        if shutil.which("openbox") is None:
            raise harness.E2EFailure("openbox not found (see scripts/packages-test.txt)")
        super().setUpClass()
        cls.wm_folder = tempfile.mkdtemp(prefix="brakmor-openbox-")
        config = os.path.join(cls.wm_folder, "rc.xml")
        with open(config, "w") as file:
            file.write(cls.OPENBOX_CONFIG_TEXT)
        cls.wm = subprocess.Popen(["openbox", "--config-file", config],
                                  env=cls.server.environment({"HOME": cls.wm_folder}),
                                  stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        harness.wait_until(lambda: b"window id" in cls.server.tool(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False).stdout,
            what="openbox to manage the screen")

    @classmethod
    def tearDownClass(cls):
        cls.wm.terminate()
        cls.wm.wait(10)
        shutil.rmtree(cls.wm_folder, True)
        super().tearDownClass()

    def start_managed(self, args=()):
        program = WindowManagedProgram(self.server, args=args)
        self._programs.append(program)
        self.addCleanup(program.close)
        return program


class SettingsKeptTest(WindowManagedTestCase):
    """Fullscreen needs a window manager to say yes: openbox, without decorations."""

    def wait_for_size(self, program, size, what):
        harness.wait_until(lambda: program.window_size() == size, what=what)

    def break_off_and_read(self, program, which):
        """Ends the program with Ctrl+C (the settings are written at every end) and returns
        the settings file's text."""
        program.key("ctrl+c")
        self.assertEqual(program.wait_exit(), 255, program.describe())
        with open(settings_path(self.server)) as file:
            text = file.read()
        sys.stderr.write(f"\nthe settings after {which}:\n{text}")
        return text

    def test_a_resized_fullscreen_window_opens_so_again(self):
        path = settings_path(self.server)
        self.assertFalse(os.path.exists(path))
        screen = tuple(self.server.size)

        first = self.start_managed()
        wait_for_prompt(first)
        first.resize(800, 600)
        first.key("alt+Return")
        self.wait_for_size(first, screen, "fullscreen")
        text = self.break_off_and_read(first, "the first start")
        lines = settings_lines(text)
        self.assertIn("window-size = 800x600", lines)
        self.assertIn("fullscreen = yes", lines)
        self.assertIn("volume = 100", lines)
        # Every setting is written under a line naming its values.
        for line in lines:
            key = line.split(" = ")[0]
            comment = text.splitlines()[text.splitlines().index(line) - 1]
            self.assertTrue(comment.startswith("# "), f"no comment above {key}")

        # A line the user got wrong, and a volume for one run only.
        with open(path, "w") as file:
            file.write(text.replace("volume = 100\n", "volume = laut\n"))
        second = self.start_managed(args=["--volume", "30"])
        wait_for_prompt(second)
        self.assertEqual(second.window_size(), screen, "the second start is not fullscreen")
        line = text.splitlines().index("volume = 100") + 1
        harness.wait_until(lambda: f"settings.conf:{line}: 'laut' is no value for volume: "
                           "expected a whole number from 0 to 100; volume stays at its "
                           "default".encode() in second.stderr, what="the bad line reported")
        second.key("alt+Return")
        self.wait_for_size(second, (800, 600), "back to the window's size")
        after = self.break_off_and_read(second, "the second start")
        lines = settings_lines(after)
        self.assertIn("fullscreen = no", lines)
        self.assertIn("window-size = 800x600", lines)
        self.assertIn("volume = 100", lines)  # not the 30 of the command line
        self.assertIn("# not understood, kept: volume = laut", after.splitlines())


class WindowPlaceKeptTest(WindowManagedTestCase):
    """openbox with its frames (a border and a title bar): the place kept is the frame's, where
    the window manager puts a window that asks for a place."""

    OPENBOX_CONFIG_TEXT = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc"></openbox_config>
"""

    def inside_corner(self, program):
        text = self.server.tool("xwininfo", "-id", str(program.window)).stdout.decode()
        return tuple(int(re.search(pattern, text).group(1)) for pattern in (
            r"Absolute upper-left X:\s*(-?\d+)", r"Absolute upper-left Y:\s*(-?\d+)"))

    def test_four_starts_open_the_window_where_it_was_left(self):
        path = settings_path(self.server)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w") as file:
            file.write("window-position = 301,220\n")
        table = ["start  saved before  inside  saved after"]
        insides = []
        for start in range(1, 5):
            with open(path) as file:
                before = re.search(r"^window-position = (.*)$", file.read(), re.M).group(1)
            program = self.start_managed()
            wait_for_prompt(program)
            inside = self.inside_corner(program)
            program.key("ctrl+c")
            self.assertEqual(program.wait_exit(), 255, program.describe())
            with open(path) as file:
                after = re.search(r"^window-position = (.*)$", file.read(), re.M).group(1)
            table.append(f"{start:5}  {before:12}  {inside[0]},{inside[1]}  {after}")
            insides.append(inside)
            self.assertEqual(after, "301,220", "\n".join(table))
        sys.stderr.write("\n" + "\n".join(table) + "\n")
        self.assertEqual(len(set(insides)), 1, "\n".join(table))


class SpeakerLevelTest(harness.ProgramTestCase):
    """Each program plays into its own file through SDL's disk audio driver."""

    def play(self, *args, during=None):
        folder = tempfile.mkdtemp(prefix="brakmor-level-")
        self.addCleanup(shutil.rmtree, folder, True)
        audio = os.path.join(folder, "speaker.raw")
        program = self.start_program(args=["--replay", NOTES_GAME, "--state", *args],
                                     env={"SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": audio})
        program.wait_for_picture(looks_like_game_screen, "the game screen")
        if during:
            during(program)
        program.wait_for_picture(shows_text_screen, "the result")
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())
        samples = read_samples(audio)
        # A note's peak is about a quarter of full scale; the speaker's filter leaves faint
        # tails (a millionth) that a gain coming back up can find after a note.
        notes = [(first, peak) for first, peak in (
            (first, max(abs(v) for v in samples[first:last + 1]))
            for first, last in sounding_runs(samples)) if peak > 0.001]
        state = json.loads(program.stdout.decode().strip().splitlines()[-1])
        return samples, notes, state

    def test_volume_and_mute_scale_the_samples_and_the_music_goes_on(self):
        _, full, full_state = self.play()
        _, half, half_state = self.play("--volume", "50")
        muted_samples, muted, muted_state = self.play("--mute")
        self.assertGreaterEqual(len(full), 5, f"notes at full volume: {full}")
        self.assertEqual(len(half), len(full))
        ratios = [h[1] / f[1] for f, h in zip(full, half)]
        sys.stderr.write(f"\n{len(full)} notes; peaks at 100 %: "
                         f"{[round(p, 4) for _, p in full]}\n"
                         f"peaks at 50 %: {[round(p, 4) for _, p in half]}\n"
                         f"ratios: {[round(r, 4) for r in ratios]}\n")
        for ratio in ratios:
            self.assertAlmostEqual(ratio, 0.5, delta=0.02)
        # Muted: silence, the game the same and the device playing all along.
        self.assertEqual(muted, [], "a muted speaker sounded")
        self.assertEqual(muted_state, full_state)
        self.assertEqual(half_state, full_state)
        sys.stderr.write(f"muted: {len(muted_samples) / SAMPLE_RATE:.1f} s of silence\n")
        self.assertGreater(len(muted_samples), 2 * SAMPLE_RATE)

        # Unmuted in the middle of the game: the notes after it sound, at full volume, so the
        # music went on while nothing was heard. (Their times are the game's: paced by the
        # clock, they keep to the device's samples only within a timer tick or two.)
        def shows_a_note(shot):
            # The note's black box at the right end of the status line's row, over no ship's
            # sea: the sea below it stays blue.
            return (len(shot.picture_points(harness.BLACK, 540, 0, 639, 8)) > 0.7 * 100 * 9 and
                    not shot.picture_points(harness.BLACK, 540, 10, 639, 16))

        def unmute_then_turn_down(program):
            time.sleep(1.5)
            program.key("F11")
            program.wait_for_picture(shows_a_note, "the note of the sound coming back")
            time.sleep(0.5)
            program.key("F9", "F9")
            program.wait_for_picture(shows_a_note, "the note of the volume at 80 %")

        _, late, late_state = self.play("--mute", during=unmute_then_turn_down)
        self.assertEqual(late_state, full_state)
        sys.stderr.write(f"unmuted after 1.5 s, at 80 % a little later: {len(late)} of "
                         f"{len(full)} notes heard, peaks {[round(p, 4) for _, p in late]}\n")
        self.assertGreater(len(late), 0)
        self.assertLess(len(late), len(full))
        # Full, then 90 % and 80 % a key apart, or on the way between (the ramp); the first
        # may be the end of a note that the sound came back in, on its way up.
        self.assertLessEqual(late[0][1], 1.02 * full[0][1])
        for _, peak in late[1:]:
            self.assertTrue(0.78 * full[0][1] <= peak <= 1.02 * full[0][1], f"a note at {peak}")
        self.assertAlmostEqual(late[-1][1], 0.8 * full[0][1], delta=0.02 * full[0][1])


class PlayKeysTest(harness.ProgramTestCase):

    def test_arrows_and_space_reach_the_game_and_its_recording_as_its_keys(self):
        folder = tempfile.mkdtemp(prefix="brakmor-keys-")
        self.addCleanup(shutil.rmtree, folder, True)
        recording = os.path.join(folder, "keys.rec")
        program = self.start_program(args=["--seed", QUIET_SEED, "--record", recording])
        book = play_to_the_game_screen(program)

        def player_left_edge(shot):
            row = 285  # through the hull
            xs = [x for x in range(harness.PICTURE_WIDTH)
                  if shot.picture_colour_index(x, row) != BLUE]
            return min(xs) if xs else None

        start = player_left_edge(program.screenshot())
        program.key("Right")
        program.wait_for_picture(lambda s: (player_left_edge(s) or 0) > start + 40, "moving right")
        program.key("Down")
        time.sleep(0.3)
        at = player_left_edge(program.screenshot())
        self.assertEqual(player_left_edge(program.screenshot()), at, "still moving after Down")
        program.key("Left")
        program.wait_for_picture(lambda s: (player_left_edge(s) or 999) < at - 40, "moving left")
        program.key("shift+w")
        program.key("space")
        # The torpedo: white above the submarine.
        program.wait_for_picture(lambda s: s.ink_points(harness.WHITE, BLUE, 0, 100,
                                                        harness.PICTURE_WIDTH - 1, 265),
                                 "a torpedo in flight")
        give_up(program, book)
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())
        with open(recording) as file:
            keys = [line.split(":", 1)[1] for line in file.read().splitlines()
                    if re.match(r"^\d+:", line)]
        sys.stderr.write(f"\nrecorded keys: {keys}\n")
        self.assertEqual(keys, ["d", "w", "a", "w", "Enter", "Esc"])


class ReportShownTest(harness.ProgramTestCase):

    def test_a_bad_number_is_reported_in_a_box_when_no_terminal_reads_it(self):
        program = self.start_program()
        wait_for_prompt(program)
        program.type("abc")
        program.key("Return")
        box = harness.wait_until(program.report_box, what="the message box")
        self.assertTrue(program.running(), "the program did not wait for the box")
        shot = self.server.tool("import", "-window", str(box), "png:-").stdout
        artifacts = harness.artifacts_folder()
        os.makedirs(artifacts, exist_ok=True)
        with open(os.path.join(artifacts, "report-box.png"), "wb") as file:
            file.write(shot)
        # Enter closes it as well as Esc (harness.close_report).
        self.server.tool("xdotool", "windowfocus", "--sync", str(box))
        self.server.tool("xdotool", "key", "Return")
        self.assertEqual(program.wait_exit(), 106, program.describe())
        self.assertRegex(program.stdout, rb"^Runtime error 106 at ")

    def test_a_signal_ends_the_box_with_its_program_and_the_programs_own_status(self):
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(number).name):
                program = self.start_in_copy(without=["tanker.dat"])
                try:
                    window = program.window
                    wait_for_prompt(program)
                    program.type("0")
                    program.key("Return")
                    box = harness.wait_until(program.report_box, what="the message box")
                    # The box and the window carry the class a desktop entry names.
                    for shown in (box, window):
                        self.assertIn('WM_CLASS(STRING) = "brakmor", "brakmor"',
                                      self.server.tool("xprop", "-id", str(shown),
                                                       "WM_CLASS").stdout.decode())
                    program.send_signal(number)
                    self.assertEqual(program.wait_exit(), 2, program.describe())
                    harness.wait_until(lambda: program.report_box() is None,
                                       what="the box gone with its program")
                finally:
                    program.close()

    def test_where_no_window_opens_a_box_says_so(self):
        # A video system SDL cannot start here: the X server answers, the window cannot open.
        program = self.start_program(env={"SDL_VIDEODRIVER": "wayland"})
        box = harness.wait_until(program.report_box, what="the box saying no window opened")
        self.assertTrue(program.running(), "the program did not wait for the box")
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(), 1, program.describe())
        self.assertIn(b"brakmor: cannot start the video system", program.stderr)
        harness.wait_until(lambda: program.report_box() is None, what="the box gone")
        self.assertIsNotNone(box)

    def test_on_a_terminal_the_report_stays_where_it_was(self):
        leader, follower = pty.openpty()
        self.addCleanup(os.close, leader)
        process = subprocess.Popen([harness.program_path(), "--exit-at-end"], stdout=follower,
                                   stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                   cwd=os.path.dirname(harness.program_path()),
                                   env=self.server.environment({
                                       "SDL_AUDIODRIVER": "dummy",
                                       # As the harness runs it: the system's libraries
                                       # leave blocks behind at exit.
                                       "ASAN_OPTIONS": "detect_leaks=0"}),
                                   start_new_session=True)
        os.close(follower)
        self.addCleanup(process.kill)
        window = harness.wait_until(lambda: self.server.tool(
            "xdotool", "search", "--onlyvisible", "--pid", str(process.pid), "--name",
            "^Brakmor$", check=False).stdout.split(), what="the window")
        self.server.tool("xdotool", "windowfocus", "--sync", window[0].decode())
        time.sleep(0.5)
        self.server.tool("xdotool", "type", "--delay", "30", "abc")
        self.server.tool("xdotool", "key", "Return")
        self.assertEqual(process.wait(harness.TIMEOUT), 106)
        tree = self.server.tool("xwininfo", "-root", "-tree").stdout.decode()
        self.assertNotIn(harness.Program.REPORT_TITLE, tree)
        self.assertRegex(os.read(leader, 4096), rb"Runtime error 106 at ")


class BestGamesTest(harness.ProgramTestCase):

    def play_given_up(self, *args, firing=False):
        """A game of QUIET_SEED given up at once (no points), or after eight seconds of firing
        about ten times a second, which sinks a ship or two at any timing (100 or 200 points)."""
        program = self.start_program(args=["--seed", QUIET_SEED, "--state", *args])
        book = play_to_the_game_screen(program)
        if firing:
            for _ in range(80):
                program.key("Return")
                time.sleep(0.07)
        program.key("Escape")
        shot = program.wait_for_picture(
            lambda s: book.find(s, "Du hast verloren") and book.find(s, "Punkte : "),
            "the result")
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())
        state = json.loads(program.stdout.decode().strip().splitlines()[-1])
        if firing:
            self.assertGreater(state["score"], 0, "no ship sunk in eight seconds of firing")
        return shot, state

    def place_note(self, shot):
        """The yellow pixels of the line the host adds below the result (rows 4 of the text
        screen on: the result stands on rows 1 and 2)."""
        return shot.picture_points(YELLOW, 0, 3 * 14, harness.PICTURE_WIDTH - 1,
                                   harness.PICTURE_HEIGHT - 1)

    def write_table(self, lines):
        folder = games_folder(self.server)
        os.makedirs(folder, exist_ok=True)
        for line in lines:
            with open(os.path.join(folder, line.split()[-1]), "w") as file, \
                    open(os.path.join(GOLDEN, "given-up.rec")) as golden:
                file.write(golden.read())
        with open(os.path.join(folder, "best.txt"), "w") as file:
            file.write("".join(line + "\n" for line in lines))

    def test_the_first_game_is_a_new_best_and_replays_to_the_same_state(self):
        # A first game of no points is no best game.
        shot, _ = self.play_given_up()
        self.assertFalse(self.place_note(shot), "a place shown for a game of no points")
        self.assertEqual(run_program(self.server, "--scores")[0], 0)
        self.assertNotIn("best.txt", os.listdir(games_folder(self.server)))
        shot, state = self.play_given_up(firing=True)
        self.assertTrue(self.place_note(shot), "no place shown below the result")
        status, out, err = run_program(self.server, "--scores")
        sys.stderr.write(f"\n--scores:\n{out}{err}")
        self.assertEqual(status, 0)
        self.assertRegex(out, r"\n    1  %6d  lost              0  \d{4}-\d\d-\d\d \d\d:\d\d  "
                              r"\S+/games/brakmor-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.rec\n$" % state["score"])
        replay = self.start_program(args=["--replay-best", "1", "--state"])
        replay.wait_for_picture(looks_like_game_screen, "the replayed game")
        replay.wait_for_picture(shows_text_screen, "the replay's result")
        replay.key("Return")
        self.assertEqual(replay.wait_exit(), 0, replay.describe())
        self.assertEqual(json.loads(replay.stdout.decode().strip().splitlines()[-1]), state)
        # A replay is no new game: the table, its lock and one recording.
        self.assertEqual(len(os.listdir(games_folder(self.server))), 3)

    def test_the_eleventh_game_pushes_out_the_last_and_a_damaged_table_loses_nothing(self):
        lines = [f"{place} {1100 - 100 * place} lost 0 2026-12-2{place % 10} 10:00 "
                 f"old-{place}.rec" for place in range(1, 10)]
        lines.append("10 -100 lost -7 2026-12-01 10:00 old-10.rec")
        self.write_table(lines)
        shot, state = self.play_given_up(firing=True)
        self.assertTrue(self.place_note(shot), "no place shown below the result")
        folder = games_folder(self.server)
        names = sorted(os.listdir(folder))
        self.assertNotIn("old-10.rec", names, "the game pushed out kept its recording")
        self.assertEqual(len(names), 12)  # the table, its lock and ten recordings
        with open(os.path.join(folder, "best.txt")) as file:
            table = file.read()
        sys.stderr.write(f"\nthe table after the eleventh game:\n{table}")
        # Below every old game it does not beat, ties included.
        place = 1 + sum(1 for line in lines if int(line.split()[1]) >= state["score"])
        self.assertRegex(table, r"\n%d %d lost 0 [-\d]+ [:\d]+ brakmor-\d{4}-\d\d-\d\d-\d{6}(-\d+)?\.rec\n"
                                % (place, state["score"]))

        # One more given up at once: no points, so out; nothing of it stays.
        shot, _ = self.play_given_up()
        self.assertFalse(self.place_note(shot), "a place shown for a game out of the table")
        self.assertEqual(sorted(os.listdir(folder)), names)

        # Damaged: a line of rubbish and a recording gone. Each is named and skipped, and
        # nothing is deleted.
        with open(os.path.join(folder, "best.txt"), "a") as file:
            file.write("rubbish\n")
        os.remove(os.path.join(folder, "old-1.rec"))
        status, out, err = run_program(self.server, "--scores")
        sys.stderr.write(f"\n--scores of a damaged table:\n{out}{err}")
        self.assertEqual(status, 0)
        self.assertIn("best.txt:12: expected PLACE POINTS won|lost ACCELERATOR YYYY-MM-DD HH:MM "
                      "RECORDING, found 1 words; the line is skipped", err)
        self.assertIn("the recording old-1.rec is gone; the game of 2026-12-21 10:00 is "
                      "skipped", err)
        self.assertEqual(len(out.splitlines()), 1 + 9)
        self.assertEqual(sorted(os.listdir(folder)), [n for n in names if n != "old-1.rec"])


if __name__ == "__main__":
    harness.main()
