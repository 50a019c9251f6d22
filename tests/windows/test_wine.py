#!/usr/bin/env python3
"""The Windows programs under Wine, driven as a player drives them (scripts/windows-test).

brakmor.exe opens its window under Wine in a private Xvfb and reaches the prompt, whose 640x350
screenshot (F12) is the Linux window's to the pixel; a game typed into it with xdotool plays to
its result and ends with 0, and its recording replays to the same final state in the window, in
brakmor-run.exe and in the Linux runner; closing the window ends it with the break's 255, its
settings saved in the roaming application data. The installer installs silently for the user,
with a Start-menu entry and an entry under the installed apps; the installed game starts to its
prompt from any folder; the uninstaller removes the program and leaves the player's files.

Needs WINEPREFIX (a prefix of its own, made by scripts/windows-test), BRAKMOR_WINDOWS_BUILD (the
windows preset's build folder) and BRAKMOR_PROGRAM and BRAKMOR_RUNNER (the Linux build's
programs). Screenshots of the prompt, of play and of the end go to $BRAKMOR_WINDOWS_SHOTS.
"""

import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402
from harness import PROMPT, GlyphBook, wait_for_prompt  # noqa: E402

BUILD = os.environ["BRAKMOR_WINDOWS_BUILD"]
RUN = os.path.join(BUILD, "run")
LINUX_PROGRAM = os.environ["BRAKMOR_PROGRAM"]
LINUX_RUNNER = os.environ["BRAKMOR_RUNNER"]
SHOTS = os.environ.get("BRAKMOR_WINDOWS_SHOTS") or tempfile.mkdtemp(prefix="brakmor-wine-shots-")
WINE = shutil.which("wine")
VERSION = re.search(r"project\(Brakmor VERSION ([0-9.]+)",
                    open(os.path.join(os.path.dirname(__file__), "..", "..", "CMakeLists.txt"))
                    .read()).group(1)

SAVED = re.compile(rb"brakmor: screenshot saved: (\S+) (\S+)\n")
SEED_WITHOUT_DEPTH_CHARGES = 13623  # as in tests/e2e/test_game.py: no depth charge for 30 s
MISSION_FIRST_LINE = "          Brakmor Ver 1.1"
BREAK_STATUS = 255
UNINSTALL_KEY = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Brakmor"


def wine_environment():
    # Wine reads the Linux command line in the locale's encoding: UTF-8, as a Windows one is
    # handed to the programs.
    return {"WINEPREFIX": os.environ["WINEPREFIX"], "WINEDEBUG": "-all", "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8", "SDL_VIDEODRIVER": "windows", "SDL_AUDIODRIVER": "dummy"}


def wine(*args, check=True, wait_for_all=False):
    """Runs a Windows program to its end; returns the CompletedProcess. With `wait_for_all`,
    also waits for every process it started (an uninstaller copies itself away and runs from
    there), which only works while no other Windows program runs."""
    env = dict(os.environ, **wine_environment())
    env.pop("DISPLAY", None)
    done = subprocess.run([WINE, *args], env=env, capture_output=True, timeout=300,
                          stdin=subprocess.DEVNULL)
    if wait_for_all:
        subprocess.run(["wineserver", "-w"], env=env, timeout=300)
    if check and done.returncode != 0:
        raise harness.E2EFailure(f"wine {args} ended with {done.returncode}: {done.stderr!r}")
    return done


def unix_path(path):
    """The Linux path of a path a Windows program wrote: drive C is the prefix's, Z: is /."""
    drive, rest = path[:2].upper(), path[3:].replace("\\", "/")
    if drive == "Z:":
        return "/" + rest
    if drive == "C:":
        return os.path.join(os.environ["WINEPREFIX"], "drive_c", rest)
    raise harness.E2EFailure(f"{path} is on no drive of the prefix")


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def prefix_path(*parts):
    """A path in the prefix's drive C, e.g. prefix_path("users", user, "AppData")."""
    return os.path.join(os.environ["WINEPREFIX"], "drive_c", *parts)


def user_folder(*parts):
    users = [name for name in os.listdir(prefix_path("users")) if name != "Public"]
    return prefix_path("users", users[0], *parts)


def pixels(path):
    """The RGB pixels of a PNG, with its size."""
    done = subprocess.run(["convert", path, "-depth", "8", "rgb:-"], capture_output=True,
                          timeout=60, check=True)
    size = subprocess.run(["identify", "-format", "%wx%h", path], capture_output=True,
                          timeout=60, check=True).stdout.decode()
    return size, done.stdout


class WineProgram(harness.Program):
    """A Windows program under Wine in the test's X server."""

    def __init__(self, server, exe, args=(), env=None, cwd=None, end_screen=False):
        # The harness's own options go to the game, after the program Wine is to run.
        if not end_screen:
            args = ("--exit-at-end", *args)
        super().__init__(server, path=WINE, cwd=cwd or os.path.dirname(exe),
                         args=(exe, *args), env={**wine_environment(), **(env or {})},
                         end_screen=True)


def save_shot(shot, name):
    shot.save(os.path.join(SHOTS, name))


def screenshot_with_f12(program):
    """Presses F12 and waits for the line naming the two pictures; returns the 640x350 one."""
    before = len(SAVED.findall(program.stderr))
    program.key("F12")
    saved = harness.wait_until(lambda: SAVED.findall(program.stderr)[before:],
                               what="the screenshot line on standard error after F12")
    return saved[0][0].decode()


class WindowUnderWineTest(harness.ProgramTestCase):

    def start_windows(self, *args, cwd=None):
        program = WineProgram(self.server, os.path.join(RUN, "brakmor.exe"), args, cwd=cwd)
        self._programs.append(program)
        self.addCleanup(program.close)
        return program

    def test_the_prompt_is_the_linux_windows_to_the_pixel(self):
        program = self.start_windows()
        save_shot(wait_for_prompt(program), "prompt.png")
        windows_picture = unix_path(screenshot_with_f12(program))
        self.assertRegex(windows_picture, r"/Brakmor/brakmor-[0-9-]+-640x350\.png$")
        shutil.copy(windows_picture, os.path.join(SHOTS, "prompt-640x350-windows.png"))

        pictures = tempfile.mkdtemp(prefix="brakmor-linux-pictures-")
        self.addCleanup(shutil.rmtree, pictures, True)
        linux = self.start_program(path=LINUX_PROGRAM, env={"XDG_PICTURES_DIR": pictures})
        wait_for_prompt(linux)
        linux_picture = screenshot_with_f12(linux)
        self.assertEqual(pixels(windows_picture), pixels(linux_picture))
        self.assertEqual(pixels(windows_picture)[0], "640x350")

    def test_a_typed_game_plays_to_its_result_and_replays_alike_everywhere(self):
        folder = tempfile.mkdtemp(prefix="brakmor-wine-game-Spielstände-")
        self.addCleanup(shutil.rmtree, folder, True)
        recording = os.path.join(folder, "game.rec")
        program = self.start_windows("--seed", str(SEED_WITHOUT_DEPTH_CHARGES), "--record",
                                     windows_path(recording), "--state")
        book = GlyphBook()
        book.learn(wait_for_prompt(program), 1, 1, PROMPT)
        program.type("0")
        program.wait_for_picture(lambda s: not book.mismatches(s, 1, 2, "0"), "the echo of 0")
        program.key("Return")
        program.wait_for_picture(lambda s: book.find(s, MISSION_FIRST_LINE, column=1),
                                 "the mission text")
        program.key("space")
        program.wait_for_picture(lambda s: s.picture_colour_index(20, 200) == harness.BLUE,
                                 "the game screen")
        for keys in (["d"], ["Return"], ["a"], ["Return"], ["w"], ["d"], ["Return"]):
            program.key(*keys)
        save_shot(program.screenshot("play"), "play.png")
        program.key("Escape")
        shot = program.wait_for_picture(lambda s: book.find(s, "Du hast verloren"),
                                        "the result: Du hast verloren")
        save_shot(shot, "end.png")
        program.key("Return")
        self.assertEqual(program.wait_exit(), 0, program.describe())

        window_state = program.stdout.decode().strip()
        self.assertRegex(window_state, r'^\{"accelerator":0,.*"score":\d+')
        runner = wine(os.path.join(RUN, "brakmor-run.exe"), "--data", RUN, "--replay",
                      windows_path(recording), "--state")
        linux = subprocess.run([LINUX_RUNNER, "--data", os.path.dirname(LINUX_RUNNER), "--replay",
                                recording, "--state"], capture_output=True, timeout=60)
        self.assertEqual(linux.returncode, 0, linux.stderr)
        self.assertEqual(runner.stdout, linux.stdout)
        self.assertEqual(window_state, linux.stdout.decode().strip())

    def test_closing_the_window_ends_with_the_break_and_keeps_the_settings(self):
        settings = user_folder("AppData", "Roaming", "Brakmor", "settings.conf")
        if os.path.exists(settings):
            os.remove(settings)
        program = self.start_windows("--volume", "40")
        wait_for_prompt(program)
        program.key("F10")  # a step louder: a change of the player's, saved at once
        harness.wait_until(lambda: os.path.exists(settings), what=f"{settings} to be written")
        program.close_window()
        self.assertEqual(program.wait_exit(), BREAK_STATUS, program.describe())
        with open(settings, encoding="utf-8") as file:
            self.assertRegex(file.read(), r"(?m)^volume = 50$")


    def test_an_error_report_is_shown_in_a_box_and_written_as_on_linux(self):
        program = self.start_windows()
        wait_for_prompt(program)
        program.type("abc")
        program.wait_for_picture(lambda s: s.row_ink(2).startswith("###"), "the echo of abc")
        program.key("Return")
        # Standard output is a file here, no console: the report waits in a box until closed.
        box = harness.wait_until(program.report_box, what="the error report's message box")
        shot = self.server.tool("import", "-window", "root", "-crop", "1280x900+0+0", "png:-").stdout
        with open(os.path.join(SHOTS, "report.png"), "wb") as file:
            file.write(shot)
        self.server.tool("xdotool", "windowfocus", "--sync", str(box), check=False)
        self.server.tool("xdotool", "key", "Escape")
        self.assertEqual(program.wait_exit(), 106, program.describe())
        self.assertRegex(program.stdout, rb"^Runtime error 106 at [^\r\n]+\.\r\n$")


class RunnerTest(unittest.TestCase):

    def test_a_missing_or_unreadable_data_file_ends_as_on_linux(self):
        """The file service's failures on Windows become the run-time errors they are on Linux:
        a missing file is error 2, a folder in its place error 5, each with the same report."""
        golden = os.path.join(os.path.dirname(__file__), "..", "golden", "won.rec")
        for name, make_it_fail, status in (("Bang.dat", os.remove, 2),
                                           ("Sub.dat", lambda p: (os.remove(p), os.mkdir(p)), 5)):
            with self.subTest(name=name):
                results = []
                for run_folder, runner in ((RUN, [WINE, os.path.join(RUN, "brakmor-run.exe")]),
                                           (os.path.dirname(LINUX_RUNNER), [LINUX_RUNNER])):
                    data = tempfile.mkdtemp(prefix="brakmor-data-")
                    self.addCleanup(shutil.rmtree, data, True)
                    for file in glob.glob(os.path.join(run_folder, "*.dat")) + \
                            glob.glob(os.path.join(run_folder, "*.BGI")):
                        shutil.copy(file, data)
                    make_it_fail(os.path.join(data, name))
                    done = subprocess.run([*runner, "--data", data, "--replay", golden],
                                          env=dict(os.environ, **wine_environment()),
                                          capture_output=True, timeout=120)
                    results.append((done.returncode, done.stdout))
                self.assertEqual(results[0], results[1])
                self.assertEqual(results[0][0], status)
                self.assertRegex(results[0][1], rb"^Runtime error 00%d at [^\r\n]+\.\r\n$" % status)


    def test_paths_on_the_command_line_are_utf8(self):
        """Every path the runner takes names the file the characters name, not their bytes."""
        folder = tempfile.mkdtemp(prefix="brakmor-Spielstände-ü-")
        self.addCleanup(shutil.rmtree, folder, True)
        data = os.path.join(folder, "Daten 潜水艦")
        shutil.copytree(RUN, data, ignore=shutil.ignore_patterns("*.exe", "*.dll"))
        golden = os.path.join(os.path.dirname(__file__), "..", "golden", "won.rec")
        shutil.copy(golden, os.path.join(folder, "gewonnen ö.rec"))
        done = subprocess.run(
            [WINE, os.path.join(RUN, "brakmor-run.exe"), "--data", windows_path(data),
             "--replay", windows_path(os.path.join(folder, "gewonnen ö.rec")),
             "--record", windows_path(os.path.join(folder, "nochmal ä.rec")),
             "--png", "100:" + windows_path(os.path.join(folder, "Bild ß.png"))],
            env=dict(os.environ, **wine_environment()), capture_output=True, timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(sorted(os.listdir(folder)),
                         ["Bild ß.png", "Daten 潜水艦", "gewonnen ö.rec", "nochmal ä.rec"])


class InstallerTest(harness.ProgramTestCase):

    def installed(self, *parts):
        return user_folder("AppData", "Local", "Programs", "Brakmor", *parts)

    def test_install_start_and_uninstall_for_the_user_alone(self):
        player_files = user_folder("AppData", "Roaming", "Brakmor")
        shutil.rmtree(player_files, ignore_errors=True)
        wine(os.path.join(BUILD, f"Brakmor-{VERSION}-setup.exe"), "/S", wait_for_all=True)
        portable = sorted(os.listdir(os.path.join(BUILD, f"Brakmor-{VERSION}")))
        self.assertEqual(sorted(os.listdir(self.installed())), sorted(portable + ["uninstall.exe"]))
        shortcut = user_folder("AppData", "Roaming", "Microsoft", "Windows", "Start Menu",
                               "Programs", "Brakmor.lnk")
        self.assertTrue(os.path.isfile(shortcut), shortcut)
        entry = wine("reg", "query", UNINSTALL_KEY).stdout.decode(errors="replace")
        self.assertRegex(entry, rf"DisplayVersion\s+REG_SZ\s+{re.escape(VERSION)}")
        self.assertRegex(entry, r"UninstallString\s+REG_SZ\s+.*uninstall\.exe")
        self.assertRegex(entry, r"DisplayIcon\s+REG_SZ\s+.*brakmor\.exe,0")

        # Started from another folder, as from a console elsewhere: it finds its data files.
        program = WineProgram(self.server, self.installed("brakmor.exe"), cwd=tempfile.gettempdir())
        self._programs.append(program)
        self.addCleanup(program.close)
        wait_for_prompt(program)
        program.close_window()
        self.assertEqual(program.wait_exit(), BREAK_STATUS, program.describe())
        self.assertTrue(os.path.isfile(os.path.join(player_files, "settings.conf")))

        wine(self.installed("uninstall.exe"), "/S", wait_for_all=True)
        self.assertFalse(os.path.exists(self.installed()), os.listdir(self.installed())
                         if os.path.exists(self.installed()) else "")
        self.assertFalse(os.path.exists(shortcut))
        self.assertEqual(wine("reg", "query", UNINSTALL_KEY, check=False).returncode, 1)
        self.assertTrue(os.path.isfile(os.path.join(player_files, "settings.conf")))


if __name__ == "__main__":
    harness.main()
