"""Browser tests: the web build's page in a headless Chromium, checked against the runner.

The page is served from the web build's site folder; keys go in as real keyboard events
through the DevTools protocol, except the keys of a scripted game, which the page's test
options take as the very key script of `brakmor-run --keys` and place before the same game
ticks, so that the two runs can be compared state for state and pixel for pixel. The test
options are set by the test before the page loads (Browser.navigate), never by the address.

Run as `python3 tests/web/test_web.py [unittest options]`; the site folder comes from
$BRAKMOR_SITE (default build/web/site), the runner from $BRAKMOR_RUNNER (default
build/default/run/brakmor-run). scripts/web-test builds both and runs this.
"""

from __future__ import annotations

import array
import base64
import json
import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser import Browser, SiteServer, decode_png, find_chromium  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from program_texts import MISSION_TEXT, PROMPT_LINE  # noqa: E402

_TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SITE = os.environ.get("BRAKMOR_SITE") or os.path.join(_TOP, "build", "web", "site")
RUNNER = os.environ.get("BRAKMOR_RUNNER") or os.path.join(
    _TOP, "build", "default", "run", "brakmor-run")
NOTES = os.path.join(os.path.dirname(RUNNER), "brakmor-notes")
ARTIFACTS = os.environ.get("BRAKMOR_WEB_ARTIFACTS") or os.path.join(
    _TOP, "build", "web", "test-artifacts")

# The page's screen text leaves out the blank the prompt line ends in.
PROMPT = PROMPT_LINE.rstrip(" ")

# A short game of three hits (at ticks 70, 141 and 209: 700, 500 and 500 points), given up at
# tick 420, a little over four seconds at 100 ticks a second.
GAME_SEED = 11
GAME_KEYS = ("5:Enter 60:Enter 115:Enter 170:Enter 225:Enter 280:Enter 335:Enter 390:Enter "
             "420:Esc")
HIT_TICK = 141
# The note a hit plays (game/enemy.cpp), heard first at the hit of tick 70.
HIT_NOTE = "mf o0 l64;g"


# Watches the canvas on every animation frame for the one picture of the game with the most
# pixels in colours other than the sea's blue and black: a hit's explosion. Keeps it as a PNG.
EXPLOSION_WATCH = """(function () {
    var watch = window.explosionWatch = { most: 0, picture: null };
    var canvas = document.getElementById('screen');
    var context = canvas.getContext('2d');
    function look() {
        if (document.body.dataset.exitStatus) return;
        var pixels = context.getImageData(0, 20, 640, 300).data;
        var blue = 0, other = 0;
        for (var i = 0; i < pixels.length; i += 4) {
            if (pixels[i] === 0 && pixels[i + 1] === 0 && pixels[i + 2] === 0xAA) blue++;
            else if (pixels[i] || pixels[i + 1] || pixels[i + 2]) other++;
        }
        if (blue > 100000 && other > watch.most) {
            watch.most = other;
            watch.picture = canvas.toDataURL();
        }
        requestAnimationFrame(look);
    }
    requestAnimationFrame(look);
})()"""


def note(text: str):
    """A figure for the reader: on standard error, and on the CI gate's line when there is one."""
    print("\n" + text, file=sys.stderr)
    if os.environ.get("GATE_NOTE"):
        with open(os.environ["GATE_NOTE"], "a", encoding="utf-8") as out:
            out.write(text + "\n")


def read_wav_16(path: str) -> list[float]:
    import wave
    with wave.open(path, "rb") as wav:
        assert (wav.getnchannels(), wav.getsampwidth(), wav.getframerate()) == (1, 2, 48000)
        samples = array.array("h")
        samples.frombytes(wav.readframes(wav.getnframes()))
    return [sample / 32768.0 for sample in samples]


def run_runner(*arguments: str) -> subprocess.CompletedProcess:
    return subprocess.run([RUNNER, "--data", os.path.dirname(RUNNER), *arguments],
                          capture_output=True, timeout=60, check=False)


def missing_for_the_page() -> str | None:
    """What the page tests cannot run without, or None. A missing browser or build fails them:
    skipped, they would let a gate pass that never looked at the page."""
    if find_chromium() is None:
        return "no Chromium installed (scripts/install-deps web installs it)"
    if not os.path.exists(os.path.join(SITE, "brakmor.wasm")):
        return "no web build in %s (cmake --workflow --preset web)" % SITE
    return None


class PageTest(unittest.TestCase):
    browser: Browser
    server: SiteServer

    @classmethod
    def setUpClass(cls):
        missing = missing_for_the_page()
        if missing is not None:
            raise RuntimeError(missing)
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.server = SiteServer(SITE)
        cls.browser = Browser(find_chromium())

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def open_page(self, **options):
        """The page with the test options given (seed, keys, ticks, sound), at its prompt."""
        self.browser.navigate(self.server.url, test_options=options)
        self.wait_for_screen(PROMPT)

    def reload_page(self):
        """Reloads the page and waits until the new document runs: until then the old one still
        answers, and keys typed into it are lost with it."""
        self.browser.evaluate("window.brakmorOldDocument = true; location.reload()")
        self.browser.wait_for("!window.brakmorOldDocument", what="the reloaded page")

    def screen_text(self) -> str:
        return self.browser.evaluate("window.Module ? Module.brakmorPage.screenText() : ''")

    def game_state(self) -> dict:
        """The game's state as it is now, while it plays."""
        return json.loads(self.browser.evaluate(
            "UTF8ToString(Module._brakmor_web_state())"))

    def wait_for_screen(self, text: str, timeout: float = 20.0) -> str:
        self.browser.wait_for(
            "window.Module && Module.brakmorPage.screenText().includes(%s)" % json.dumps(text),
            timeout, what="%r on the text screen" % text)
        return self.screen_text()

    def wait_for_end(self, timeout: float = 60.0) -> int:
        return int(self.browser.wait_for("document.body.dataset.exitStatus", timeout,
                                         what="the program's end"))

    def watch_to_the_end(self, result: str = "Punkte : ") -> dict:
        """Waits for the result screen, goes on with Enter, and returns the final state."""
        self.wait_for_screen(result, timeout=60)
        self.browser.type_text("\r")
        self.assertEqual(self.wait_for_end(), 0)
        return json.loads(self.browser.evaluate("Module.brakmorState"))

    def page_recording(self) -> bytes:
        """The recording the page made of its last game."""
        return base64.b64decode(self.browser.evaluate(
            "btoa(String.fromCharCode.apply(null, FS.readFile('/game.rec')))"))

    def page_output(self) -> str:
        return self.browser.evaluate("document.getElementById('output').textContent")

    def save_screenshot(self, name: str):
        self.browser.screenshot(os.path.join(ARTIFACTS, name))

    def share_link(self, data: bytes) -> str:
        self.browser.navigate(self.server.url)
        self.wait_for_screen(PROMPT)
        return self.browser.evaluate(
            "Module.brakmorPage.games.shareLink(Uint8Array.from(atob(%s), function (c) {"
            " return c.charCodeAt(0); }))" % json.dumps(base64.b64encode(data).decode()))

    def link_of(self, packed: bytes) -> str:
        """A link holding `packed`, a zlib stream, as the page makes its links."""
        return self.server.url + "#rec=" + base64.urlsafe_b64encode(packed).decode().rstrip("=")

    def drop(self, name: str, size: int, head: str):
        """Drops a file of `size` bytes onto the page: `head`, then line ends."""
        self.browser.evaluate(
            "(function () { var bytes = new Uint8Array(%d).fill(10);"
            " bytes.set(new TextEncoder().encode(%s));"
            " var files = new DataTransfer(); files.items.add(new File([bytes], %s));"
            " document.dispatchEvent(new DragEvent('drop', { dataTransfer: files,"
            "   bubbles: true, cancelable: true })); })()"
            % (size, json.dumps(head), json.dumps(name)))

    def notice(self) -> str:
        """What the page tells beside its options, if it is shown."""
        return self.browser.evaluate(
            "(function (n) { var r = n.getBoundingClientRect();"
            " return !n.hidden && r.height > 0 && r.bottom <= innerHeight ? n.textContent : ''; })"
            "(document.getElementById('notice'))")


class TextScreens(PageTest):
    def test_prompt_then_mission_text_then_the_sea(self):
        self.open_page()
        lines = self.screen_text().split("\n")
        self.assertEqual(lines[0], PROMPT)
        self.assertEqual(lines[1:25], [""] * 24, "the prompt is all the screen holds")
        self.save_screenshot("prompt.png")
        stats = self.browser.evaluate("Module.brakmorPage.frameStats()")
        note("load to prompt %.0f ms" % stats["firstFrameMillis"])

        self.browser.type_text("0\r")
        lines = self.wait_for_screen("> Taste <").split("\n")
        self.assertEqual(lines[:len(MISSION_TEXT)], [line.rstrip(" ") for line in MISSION_TEXT])
        self.save_screenshot("mission.png")

        self.browser.type_text(" ")
        width, height, rgb = self.browser.wait_for(
            "Module.brakmorPage.frameStats().frames > 0 && "
            "document.querySelector('#screen').getContext('2d')"
            ".getImageData(320, 200, 1, 1).data[2] === 0xAA") and self.browser.canvas_pixels()
        self.assertEqual((width, height), (640, 350))
        self.assertEqual(rgb[(200 * 640 + 320) * 3:(200 * 640 + 320) * 3 + 3], b"\x00\x00\xaa",
                         "the sea is EGA blue")

    def test_bad_prompt_answer_gives_the_106_report_and_a_reload_a_new_game(self):
        self.open_page()
        self.browser.type_text("5abc\r")
        self.assertEqual(self.wait_for_end(), 106)
        self.assertEqual(self.page_output(), "Runtime error 106 at ReadLn, reading a number.\n")
        # The end says the game's own report, with no word of an exit status, under it the
        # German line of what helps, as the window has it, and offers a new game.
        report, advice = self.browser.evaluate(
            "document.getElementById('result').textContent").split("\n")
        self.assertEqual(report, "Runtime error 106 at ReadLn, reading a number.")
        self.assertIn("eine ganze Zahl eingeben", advice)
        self.assertNotIn("status", self.browser.evaluate("document.body.innerText"))
        self.save_screenshot("error-106.png")
        self.browser.evaluate("document.getElementById('again').click()")
        self.browser.wait_for("!document.body.dataset.exitStatus && window.Module &&"
                              " Module.brakmorPage.screenText().startsWith(%s)" % json.dumps(PROMPT),
                              what="the prompt after a reload")
        self.assertEqual(self.page_output(), "")

    def test_the_keyboards_own_characters_reach_the_prompt_in_code_page_437(self):
        self.open_page()
        # As a German keyboard types them: the page takes KeyboardEvent.key, not the key's place.
        self.browser.press("ä", "ä", "Quote", 222)
        self.browser.press("z", "z", "KeyY", 89)
        lines = self.wait_for_screen("äz").split("\n")
        self.assertEqual(lines[1], "äz")
        self.browser.press("Backspace", None, "Backspace", 8)
        self.browser.press("Backspace", None, "Backspace", 8)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")

    def test_ctrl_c_at_the_prompt_is_a_break(self):
        self.open_page()
        self.browser.press("c", None, "KeyC", 67, modifiers=2)  # 2: Ctrl
        self.assertEqual(self.wait_for_end(), 255)
        self.assertIn("^C", self.screen_text())


class ABreakBehindKeys(PageTest):
    def test_a_break_behind_200_keys_ends_the_game_at_once(self):
        self.open_page(seed=GAME_SEED)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        self.wait_for_screen("99")  # the clock figure, which the game writes to the text screen
        # The program is suspended in a wait while this runs: it reads the clock as the game
        # last wrote it and types 200 keys and then Ctrl+C, all in one go.
        clock = self.browser.evaluate("""(function () {
            var clock = parseFloat(Module.brakmorPage.screenText().trim().split(/\\s+/)[0]);
            for (var i = 0; i < 200; i++)
                document.dispatchEvent(new KeyboardEvent('keydown', {key: 'w'}));
            document.dispatchEvent(new KeyboardEvent('keydown', {key: 'c', ctrlKey: true}));
            return clock;
        })()""")
        self.assertEqual(self.wait_for_end(), 255)
        final = json.loads(self.browser.evaluate("Module.brakmorState"))["clock"]
        # One key a tick: a break behind the keys would have come some 140 ticks later.
        self.assertLess(clock - final, 0.25, "the break waited behind the keys")


class ScriptedGame(PageTest):
    def test_whole_game_ends_in_the_runners_state(self):
        expected = run_runner("--seed", str(GAME_SEED), "--keys", GAME_KEYS, "--state")
        self.assertEqual(expected.returncode, 0, expected.stderr)
        expected_state = json.loads(expected.stdout.decode().strip().splitlines()[-1])

        self.open_page(seed=GAME_SEED, keys=GAME_KEYS)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.evaluate(EXPLOSION_WATCH)
        self.browser.type_text(" ")
        screen = self.wait_for_screen("Punkte : ", timeout=60)
        # A hit's explosion shows during the game's pause, while the program waits.
        explosion = self.browser.evaluate("window.explosionWatch")
        self.assertGreater(explosion["most"], 1000, "the explosion on the canvas")
        with open(os.path.join(ARTIFACTS, "hit.png"), "wb") as shot:
            shot.write(base64.b64decode(explosion["picture"].split(",", 1)[1]))
        stats = self.browser.evaluate("Module.brakmorPage.frameStats()")
        note("frames %.2f ms mean, %.2f ms most, %.0f rows put a frame (%d frames);" % (
            stats["totalMillis"] / stats["frames"], stats["maxMillis"],
            stats["rowsPut"] / stats["frames"], stats["frames"]))
        self.assertIn("Du hast verloren", screen)
        self.assertEqual(expected_state["score"], 1700)
        self.assertIn("Punkte : 1700", screen)
        self.save_screenshot("result.png")
        self.browser.type_text("\r")
        self.assertEqual(self.wait_for_end(), 0)
        self.assertEqual(json.loads(self.browser.evaluate("Module.brakmorState")), expected_state)

    def test_canvas_after_a_hit_is_the_runners_picture(self):
        tick = HIT_TICK
        with tempfile.TemporaryDirectory() as folder:
            picture = os.path.join(folder, "runner.png")
            expected = run_runner("--seed", str(GAME_SEED), "--keys", GAME_KEYS,
                                  "--ticks", str(tick), "--png", "%d:%s" % (tick, picture))
            self.assertEqual(expected.returncode, 0, expected.stderr)
            with open(picture, "rb") as png:
                expected_pixels = decode_png(png.read())

        self.open_page(seed=GAME_SEED, keys=GAME_KEYS, ticks=tick)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        self.assertEqual(self.wait_for_end(), 0)
        actual = self.browser.canvas_pixels()
        self.save_screenshot("tick-%d.png" % tick)
        self.assertEqual(actual[:2], expected_pixels[:2])
        differing = sum(1 for i in range(0, len(actual[2]), 3)
                        if actual[2][i:i + 3] != expected_pixels[2][i:i + 3])
        self.assertEqual(differing, 0, "pixels that differ from the runner's picture")


class Pause(PageTest):
    # A pixel of open sea, away from the paused picture's banner in the middle.
    SEA = "document.querySelector('#screen').getContext('2d').getImageData(100, 100, 1, 1).data[2]"

    def held_for_a_while(self):
        """The sound the program rendered, and the canvas, over half a second of pause."""
        before = self.browser.evaluate("Module.brakmorPage.keptSoundCount()")
        picture = self.browser.canvas_pixels()
        self.browser.pump(0.5)
        self.assertEqual(self.browser.evaluate("Module.brakmorPage.keptSoundCount()"), before,
                         "no sound rendered, no tick run in a pause")
        self.assertEqual(self.browser.canvas_pixels(), picture, "the paused picture stays")

    def test_p_and_looking_away_pause_and_a_key_or_click_resumes_untyped(self):
        tick = 300
        expected = run_runner("--seed", str(GAME_SEED), "--keys", GAME_KEYS, "--ticks",
                              str(tick), "--state")
        self.assertEqual(expected.returncode, 0, expected.stderr)
        expected_state = json.loads(expected.stdout.decode().strip().splitlines()[-1])

        self.open_page(seed=GAME_SEED, keys=GAME_KEYS, ticks=tick,
                       sound=1)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        self.browser.wait_for(self.SEA + " === 0xAA", what="the sea")

        self.browser.type_text("p")
        self.browser.wait_for("document.body.dataset.paused === '1'", what="the pause")
        self.assertEqual(self.browser.evaluate("document.title"), "Brakmor \u2013 Pause")
        self.assertEqual(self.browser.evaluate(self.SEA), 0xAA // 3, "the picture dimmed")
        self.held_for_a_while()
        self.save_screenshot("paused.png")
        # Shift alone does not resume; 'a' does and is not typed (the player would move left,
        # and the game would no longer end as the runner's).
        self.browser.press("Shift", None, "ShiftLeft", 16, modifiers=8)
        self.browser.pump(0.2)
        self.assertEqual(self.browser.evaluate("document.body.dataset.paused"), "1")
        self.browser.type_text("a")
        self.browser.wait_for("document.body.dataset.paused === ''", what="the end of the pause")
        self.assertEqual(self.browser.evaluate("document.title"), "Brakmor")

        self.browser.evaluate("window.dispatchEvent(new Event('blur'))")
        self.browser.wait_for("document.body.dataset.paused === '1'", what="a pause on blur")
        self.held_for_a_while()
        self.browser.evaluate("document.dispatchEvent(new MouseEvent('mousedown'))")
        self.browser.wait_for("document.body.dataset.paused === ''", what="a click resuming")

        self.assertEqual(self.wait_for_end(), 0)
        self.assertEqual(json.loads(self.browser.evaluate("Module.brakmorState")), expected_state)


class Sound(PageTest):
    def test_first_key_starts_the_audio_graph(self):
        self.open_page()
        self.assertFalse(self.browser.evaluate("Module.brakmorPage.audio.state.running"),
                         "no sound before a key")
        self.assertIsNone(self.browser.evaluate("Module.brakmorPage.audio.state.node"))
        self.browser.type_text("0")
        self.browser.wait_for("Module.brakmorPage.audio.state.context &&"
                              " Module.brakmorPage.audio.state.context.state === 'running'",
                              what="a running AudioContext")
        stats = self.browser.wait_for("Module.brakmorPage.audio.state.stats", what="the worklet")
        self.assertEqual(self.browser.evaluate("Module.brakmorPage.audio.state.context.sampleRate"),
                         48000)
        self.assertGreater(stats["received"], 0, "the program's samples reach the worklet")

    def hit_as_the_desktop_plays_it(self) -> list[float]:
        with tempfile.TemporaryDirectory() as folder:
            wav = os.path.join(folder, "hit.wav")
            notes = subprocess.run([NOTES, HIT_NOTE, "-o", wav], capture_output=True, timeout=60,
                                   check=False)
            self.assertEqual(notes.returncode, 0, notes.stderr)
            return read_wav_16(wav)

    def test_a_hit_sounds_as_the_desktop_build_plays_it(self):
        expected = self.hit_as_the_desktop_plays_it()

        self.open_page(seed=GAME_SEED, keys=GAME_KEYS, sound=1)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        # The worklet plays the hit at the note's level (its very loudest sample depends on
        # where in the timer tick's sample grid the note ends).
        self.browser.wait_for("(Module.brakmorPage.audio.state.stats || {}).peak > 0.1",
                              timeout=30, what="the hit heard")
        # The note has begun; its loudest sample may still be to come. The worklet reports a
        # quarter of a second at a time, so the peak is read from the first report that has
        # played half a second past the one that heard the note begin: the whole 55 ms note,
        # with room for a late slice of samples.
        begun = self.browser.evaluate("Module.brakmorPage.audio.state.stats")
        stats = self.browser.wait_for(
            "(function (s) { return s.played >= %d && s; })(Module.brakmorPage.audio.state.stats)"
            % (begun["played"] + 24000), timeout=30, what="the whole hit played")
        peak = max(map(abs, expected))
        if stats["dropped"] == begun["dropped"]:
            self.assertAlmostEqual(stats["peak"], peak, delta=peak / 100)
        else:
            # A worklet starved by the browser drops samples to keep its delay; what it played
            # is then part of the note, never louder.
            self.assertLessEqual(stats["peak"], peak * 1.01)

        count = self.browser.evaluate("Module.brakmorPage.keptSoundCount()")
        played = array.array("f")
        played.frombytes(base64.b64decode(self.browser.evaluate(
            "Module.brakmorPage.keptSound(0, %d)" % count)))
        onset = next(i for i, sample in enumerate(played) if sample != 0.0)
        # The first sound is the hit, 70 game ticks of 10 ms after the game began.
        self.assertGreater(onset, 48000 * 0.6)
        # The file starts at the note's own tick, past the band-limited step's first samples;
        # the tone lasts one timer tick, which ends a sample apart at different ticks, so the
        # two are compared up to the end of the shorter tick.
        first = onset + 15
        length = 2636 - 16
        worst = max(abs(played[first + i] - expected[i]) for i in range(length))
        self.assertLess(worst, 1.5 / 32768, "the page's samples are the desktop's (16-bit file)")

    def kept_sound(self) -> array.array:
        played = array.array("f")
        count = self.browser.evaluate("Module.brakmorPage.keptSoundCount()")
        played.frombytes(base64.b64decode(self.browser.evaluate(
            "Module.brakmorPage.keptSound(0, %d)" % count)))
        return played

    def test_the_volume_and_the_switch_scale_the_samples_as_on_the_desktop(self):
        peak = max(map(abs, self.hit_as_the_desktop_plays_it()))
        # The program starts at the volume the page keeps.
        self.addCleanup(self.browser.evaluate, "localStorage.removeItem('brakmor.sound')")
        self.open_page()
        self.browser.evaluate("localStorage.setItem('brakmor.sound',"
                              " JSON.stringify({on: true, volume: 50}))")
        self.open_page(seed=GAME_SEED, keys=GAME_KEYS, sound=1)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        onset = None
        deadline = time.monotonic() + 30
        while onset is None and time.monotonic() < deadline:
            self.browser.pump(0.2)
            onset = next((i for i, sample in enumerate(self.kept_sound()) if sample != 0.0), None)
        self.assertIsNotNone(onset, "the first hit heard")
        self.browser.wait_for("Module.brakmorPage.keptSoundCount() > %d" % (onset + 4800),
                              what="the first hit played")
        first_hit = self.kept_sound()[onset:onset + 2636]
        self.assertAlmostEqual(max(map(abs, first_hit)), peak / 2, delta=peak / 100)

        # The switch turned off: the gain ramps down over 480 samples and stays silent.
        self.browser.evaluate("(function (box) { box.checked = false;"
                              " box.dispatchEvent(new Event('change')); })"
                              "(document.getElementById('sound-on'))")
        off = self.browser.evaluate("Module.brakmorPage.keptSoundCount()")
        self.watch_to_the_end()
        played = self.kept_sound()
        self.assertGreater(len(played) - off, 48000 * 2, "the later hits were rendered")
        self.assertEqual(max(map(abs, played[off + 480:])), 0.0, "muted after the ramp")



def runner_state(*arguments: str) -> dict:
    """The final state of a runner's game, as --state prints it."""
    finished = run_runner(*arguments, "--state")
    if finished.returncode != 0:
        raise AssertionError(finished.stderr.decode())
    return json.loads(finished.stdout.decode().strip().splitlines()[-1])


# A game that no depth charge cuts short within its first 15 seconds, whenever a person's (or a
# test's) steering, firing and stopping come in them: the touch and pad games, whose keys fall
# on ticks the wall clock decides, end as they are meant to, given up (checked with the runner
# for the keys of those games at many different ticks).
LONG_GAME_SEED = 2


class Phone(PageTest):
    """A whole game by touch alone on an emulated phone, in both orientations."""

    SIZES = {"portrait": (390, 844), "landscape": (844, 390)}

    def box(self, selector: str) -> dict:
        return self.browser.evaluate(
            "(function (r) { return {left: r.left, top: r.top, right: r.right,"
            " bottom: r.bottom, width: r.width, height: r.height}; })"
            "(document.querySelector(%s).getBoundingClientRect())" % json.dumps(selector))

    def check_layout(self, orientation: str):
        width, height = self.SIZES[orientation]
        screen = self.box("#screen")
        self.assertAlmostEqual(screen["width"] / screen["height"], 4 / 3, delta=0.01)
        fire, left = self.box(".fire"), self.box("[data-key=a]")
        if orientation == "portrait":
            self.assertEqual((screen["left"], screen["top"], screen["width"]), (0, 0, width))
            self.assertGreaterEqual(min(fire["top"], left["top"]), screen["bottom"],
                                    "the controls below the picture")
        else:
            self.assertEqual(screen["height"], height, "the picture as high as the screen")
            self.assertLessEqual(left["right"], screen["left"], "steering at the left")
            self.assertGreaterEqual(fire["left"], screen["right"], "firing at the right")
        for button in (fire, left):
            self.assertGreaterEqual(min(button["width"], button["height"]), 44, "thumb-sized")
            self.assertLessEqual(button["bottom"], height)
        self.assertLessEqual(self.browser.evaluate("document.scrollingElement.scrollHeight"),
                             height, "nothing to scroll")

    def play_by_touch(self, orientation: str):
        browser = self.browser
        browser.emulate_phone(*self.SIZES[orientation])
        try:
            self.open_page(seed=LONG_GAME_SEED)
            self.assertEqual(browser.evaluate("document.body.className"), "touch")
            self.assertEqual(browser.evaluate("document.body.dataset.context"), "number")
            self.save_screenshot("phone-%s-prompt.png" % orientation)
            # The page stays put under the fingers: no selecting, no long-press menu.
            self.assertEqual(browser.evaluate("getComputedStyle(document.body).userSelect"), "none")
            self.assertTrue(browser.evaluate(
                "(function () { var e = new MouseEvent('contextmenu', {bubbles: true,"
                " cancelable: true}); document.getElementById('screen').dispatchEvent(e);"
                " return e.defaultPrevented; })()"), "no long-press menu")
            browser.tap_on("#touch-fullscreen")
            browser.wait_for("document.fullscreenElement === document.documentElement",
                             what="fullscreen on request")
            browser.tap_on("#touch-fullscreen")
            browser.wait_for("document.fullscreenElement === null", what="fullscreen left")
            for key in ("5", "Backspace", "0", "Enter"):
                browser.tap_on('#number-pad [data-key="%s"]' % key)
            self.wait_for_screen("> Taste <")
            self.save_screenshot("phone-%s-mission.png" % orientation)
            picture = browser.center_of("#screen")
            browser.tap(*picture)  # anywhere
            browser.wait_for("document.body.dataset.context === 'play'", what="play")
            self.check_layout(orientation)
            # Steering with one finger held while another fires; lifting it stops.
            steer, fire = browser.center_of("[data-key=d]"), browser.center_of(".fire")
            browser.touch("touchStart", [steer])
            browser.touch("touchStart", [steer, fire])
            browser.touch("touchEnd", [steer])
            browser.pump(1.0)
            browser.touch("touchEnd", [])
            browser.tap_on("[data-key=a]")
            browser.tap_on(".fire")
            browser.pump(0.5)
            browser.tap_on("[data-key=w]")
            self.save_screenshot("phone-%s-play.png" % orientation)
            # Pause, and a tap resumes without typing.
            browser.tap_on("[data-action=pause]")
            browser.wait_for("document.body.dataset.paused === '1'", what="the pause")
            browser.tap(*picture)
            browser.wait_for("document.body.dataset.paused === ''", what="the end of the pause")
            # Giving up takes a second tap.
            browser.tap_on("[data-action=give-up]")
            browser.pump(0.5)
            self.assertNotIn("Punkte : ", self.screen_text(), "one tap does not give up")
            self.assertEqual(browser.evaluate("document.body.dataset.context"), "play")
            browser.tap_on("[data-action=give-up]")
            self.wait_for_screen("Punkte : ")
            self.save_screenshot("phone-%s-result.png" % orientation)
            browser.tap(*picture)
            self.assertEqual(self.wait_for_end(), 0)
            self.save_screenshot("phone-%s-end.png" % orientation)
            page_state = json.loads(browser.evaluate("Module.brakmorState"))
            self.assertTrue(browser.evaluate(
                "document.getElementById('result').textContent").startswith(
                "Verloren \u2013 %d Punkte." % page_state["score"]))
            # The game the fingers played is the game the page recorded.
            recording = self.page_recording()
            with tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "touch.rec")
                with open(path, "wb") as out:
                    out.write(recording)
                self.assertEqual(runner_state("--replay", path), page_state)
            keys = [line.split(":", 1)[1] for line in recording.decode().splitlines()
                    if line[:1].isdigit()]
            self.assertEqual([k for k in keys if k in ("a", "d", "w", "Enter", "Esc")][:7],
                             ["d", "Enter", "w", "a", "w", "Enter", "w"],
                             "the keys the buttons typed")
            self.assertEqual(keys[-1], "Esc")
            # A new game in the same page, played by touch again.
            browser.evaluate("window.samePage = true")
            browser.tap_on("#again")
            browser.wait_for("!document.body.dataset.exitStatus && window.Module &&"
                             " Module.brakmorPage.screenText().startsWith(%s)" % json.dumps(PROMPT),
                             what="a new game")
            self.assertTrue(browser.evaluate("window.samePage"), "no reload")
            self.assertEqual(browser.evaluate("document.body.dataset.context"), "number")
            browser.tap_on('#number-pad [data-key="0"]')
            browser.tap_on("#number-pad .enter")
            self.wait_for_screen("> Taste <")
        finally:
            browser.emulate_desktop()

    def test_a_whole_game_by_touch_in_portrait(self):
        self.play_by_touch("portrait")

    def test_a_whole_game_by_touch_in_landscape(self):
        self.play_by_touch("landscape")


# What the layout tests look at: the picture, every control shown (its box, whether a finger
# at its centre reaches it, whether it is in a box over the page), the controls that overlap
# one another (a label and its own input aside), the end panel, and how far the page could
# scroll.
LAYOUT = """(function () {
    function box(element) {
        var r = element.getBoundingClientRect();
        return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                width: r.width, height: r.height};
    }
    function overlap(a, b) {
        return a.left < b.right - 0.5 && b.left < a.right - 0.5 &&
            a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
    }
    var controls = [], shown = [], overlapping = [];
    document.querySelectorAll('button, summary, label, input[type=range], #share-url')
        .forEach(function (element) {
            if (!element.checkVisibility({visibilityProperty: true})) return;  // not shown
            var b = box(element);
            var hit = document.elementFromPoint((b.left + b.right) / 2, (b.top + b.bottom) / 2);
            var name = element.id || element.dataset.key || element.dataset.action ||
                element.textContent.trim().slice(0, 24);
            shown.forEach(function (other) {
                if (!other.element.contains(element) && !element.contains(other.element) &&
                    overlap(b, other.box)) {
                    overlapping.push([other.name, name]);
                }
            });
            shown.push({element: element, box: b, name: name});
            controls.push({name: name, box: b, reached: !!hit && element.contains(hit),
                           popover: !!element.closest('#best-list')});
        });
    var end = document.getElementById('end');
    return {screen: box(document.getElementById('screen')), controls: controls,
            overlapping: overlapping, end: end.hidden ? null : box(end),
            list: box(document.getElementById('best-list')),
            scroll: [document.scrollingElement.scrollWidth, document.scrollingElement.scrollHeight],
            viewport: [innerWidth, innerHeight]};
})()"""


def overlap(a: dict, b: dict) -> bool:
    """Whether two boxes share more than their edges (half a pixel of rounding allowed)."""
    return (a["left"] < b["right"] - 0.5 and b["left"] < a["right"] - 0.5 and
            a["top"] < b["bottom"] - 0.5 and b["top"] < a["bottom"] - 0.5)


class Layout(PageTest):
    """The page on screens from a small phone to a tablet and a desktop: every control a
    fingertip wide, inside the screen's safe area and off the picture, nothing to scroll, and
    the picture in one place from the prompt to play and the end."""

    # width, height, touch, the safe area's insets (top, right, bottom, left), a screenshot name
    SCREENS = [
        (320, 568, True, (0, 0, 0, 0), "320x568"),
        (375, 667, True, (0, 0, 0, 0), "375x667"),
        (360, 600, True, (0, 0, 0, 0), None),
        (390, 844, True, (0, 0, 0, 0), "390x844"),
        (390, 844, True, (47, 0, 34, 0), "390x844-notch"),
        (844, 390, True, (0, 0, 0, 0), "844x390"),
        (844, 390, True, (0, 47, 21, 47), "844x390-notch"),
        (568, 320, True, (0, 0, 0, 0), "568x320"),
        (768, 1024, True, (0, 0, 0, 0), None),
        (1024, 768, True, (0, 0, 0, 0), None),
        (1280, 720, False, (0, 0, 0, 0), "1280x720"),
        (1024, 900, False, (0, 0, 0, 0), None),
        (800, 600, False, (0, 0, 0, 0), None),
    ]

    def setUp(self):
        # One best game kept, so that the page has best games to show: the games these tests
        # play are given up at once, and a game of no points is none.
        self.open_page()
        self.browser.evaluate(
            "localStorage.setItem('brakmor.best-games',"
            " '1 700 lost 0 2026-12-01 10:00 brakmor-2026-12-01-100000.rec\\n');"
            " localStorage.setItem('brakmor.rec.brakmor-2026-12-01-100000.rec', 'AAAA'); true")

    def emulate(self, width: int, height: int, touch: bool, insets: tuple):
        if touch:
            self.browser.emulate_phone(width, height, scale=2)
        else:
            self.browser.emulate_desktop(width, height)
        self.browser.emulate_safe_area(*insets)

    def tearDown(self):
        self.browser.emulate_desktop()

    def check_layout(self, screen: tuple, where: str, popover: bool = False) -> dict:
        """Checks the page as it is shown now; with `popover`, the best games' list opened over
        it on a desktop and only the controls in it. Returns the picture's box."""
        width, height, _, (top, right, bottom, left), _ = screen
        found = self.browser.evaluate(LAYOUT)
        if popover:
            # Those in the list's box: the others are scrolled out of it.
            shown = found["list"]
            found["controls"] = [c for c in found["controls"] if c["popover"] and
                                 shown["top"] <= c["box"]["top"] and
                                 c["box"]["bottom"] <= shown["bottom"]]
            self.assertNotEqual(found["controls"], [], "the best games shown")
            found["overlapping"] = []
        picture = found["screen"]
        self.assertEqual(found["viewport"], [width, height])
        self.assertLessEqual(found["scroll"][0], width, "nothing to scroll sideways " + where)
        self.assertLessEqual(found["scroll"][1], height, "nothing to scroll " + where)
        self.assertAlmostEqual(picture["width"] / picture["height"], 4 / 3, delta=0.01)
        safe = {"left": left, "top": top, "right": width - right, "bottom": height - bottom}
        for name, shown in [("the picture", picture)] + [
                (control["name"], control["box"]) for control in found["controls"]]:
            self.assertTrue(safe["left"] - 0.5 <= shown["left"] and
                            shown["right"] <= safe["right"] + 0.5 and
                            safe["top"] - 0.5 <= shown["top"] and
                            shown["bottom"] <= safe["bottom"] + 0.5,
                            "%s inside the safe area %s: %s" % (name, where, shown))
        for control in found["controls"]:
            shown = control["box"]
            self.assertGreaterEqual(min(shown["width"], shown["height"]), 44 - 0.01,
                                    "%s a fingertip wide %s: %s" % (control["name"], where, shown))
            # The best games' list, opened on a desktop, is a box over the page.
            if not control["popover"]:
                self.assertFalse(overlap(shown, picture),
                                 "%s off the picture %s: %s" % (control["name"], where, shown))
            self.assertTrue(control["reached"], "%s reached by a tap %s" % (control["name"], where))
        self.assertEqual(found["overlapping"], [], "controls over one another " + where)
        if found["end"]:
            self.assertFalse(overlap(found["end"], picture), "the end off the picture")
        return picture

    def to_play(self, touch: bool):
        browser = self.browser
        if touch:
            for key in ("0", "Enter"):
                browser.tap_on('#number-pad [data-key="%s"]' % key)
        else:
            browser.type_text("0\r")
        self.wait_for_screen("> Taste <")

    def test_every_screen_has_its_controls_beside_the_picture(self):
        for screen in self.SCREENS:
            width, height, touch, insets, shots = screen
            with self.subTest("%dx%d" % (width, height), touch=touch, insets=insets):
                self.emulate(width, height, touch, insets)
                self.open_page(seed=LONG_GAME_SEED)
                browser = self.browser
                if shots:
                    self.save_screenshot("layout-%s-prompt.png" % shots)
                picture = self.check_layout(screen, "at the prompt")
                self.to_play(touch)
                self.assertEqual(self.check_layout(screen, "at the mission"), picture)
                if touch:
                    browser.tap(*browser.center_of("#screen"))
                else:
                    browser.type_text(" ")
                browser.wait_for("document.body.dataset.context === 'play'", what="play")
                if shots:
                    self.save_screenshot("layout-%s-play.png" % shots)
                self.assertEqual(self.check_layout(screen, "in play"), picture)
                if touch:
                    browser.tap_on("[data-action=give-up]")
                    browser.tap_on("[data-action=give-up]")
                    self.wait_for_screen("Punkte : ")
                    browser.tap(*browser.center_of("#screen"))
                else:
                    browser.press("Escape", None, "Escape", 27)
                    self.wait_for_screen("Punkte : ")
                    browser.type_text("\r")
                self.assertEqual(self.wait_for_end(), 0)
                if shots:
                    self.save_screenshot("layout-%s-end.png" % shots)
                self.assertEqual(self.check_layout(screen, "at the end"), picture)
                # The link to share, in its field below the end's buttons.
                browser.evaluate("document.getElementById('share-link').click()")
                browser.wait_for("!document.getElementById('share-line').hidden",
                                 what="the link's field")
                self.assertEqual(self.check_layout(screen, "with the link shown"), picture)
                if not touch:
                    browser.evaluate("document.getElementById('best').open = true")
                    self.assertEqual(self.check_layout(screen, "with the best games open",
                                                       popover=True), picture)

    def player_x(self) -> int:
        return self.game_state()["playerX"]

    def test_steering_lasts_as_long_as_the_finger_is_on_it(self):
        browser = self.browser
        self.emulate(390, 844, True, (0, 0, 0, 0))
        self.open_page(seed=LONG_GAME_SEED)
        self.to_play(True)
        picture = browser.center_of("#screen")
        browser.tap(*picture)
        browser.wait_for("document.body.dataset.context === 'play'", what="play")
        step = 5  # what the submarine moves in a game tick, at the standard speed
        left, right = browser.center_of("[data-key=a]"), browser.center_of("[data-key=d]")

        start = self.player_x()
        browser.touch("touchStart", [right])
        browser.pump(0.3)
        browser.touch("touchEnd", [])
        lifted = self.player_x()
        browser.pump(0.5)
        self.assertGreater(lifted, start + 5 * step, "moved right while held")
        self.assertLessEqual(self.player_x() - lifted, step, "stopped when the finger lifted")

        # From ◀ onto ▶ turns; off both stops, though the finger stays down.
        browser.touch("touchStart", [left])
        browser.pump(0.3)
        turned = self.player_x()
        self.assertLess(turned, lifted - 5 * step, "moved left")
        browser.touch("touchMove", [right])
        browser.pump(0.3)
        slid_off = self.player_x()
        self.assertGreater(slid_off, turned + 5 * step, "turned right")
        browser.touch("touchMove", [picture])
        off = self.player_x()
        browser.pump(0.5)
        self.assertLessEqual(abs(self.player_x() - off), step, "stopped off the buttons")
        browser.touch("touchEnd", [])

        # Lifted in a pause, it stops when the game goes on (a key in a pause only resumes).
        browser.touch("touchStart", [right])
        browser.pump(0.2)
        browser.touch("touchStart", [right, browser.center_of("[data-action=pause]")])
        browser.wait_for("document.body.dataset.paused === '1'", what="the pause")
        browser.touch("touchEnd", [right])
        browser.touch("touchEnd", [])
        browser.pump(0.2)
        self.assertEqual(browser.evaluate("document.body.dataset.paused"), "1", "still paused")
        browser.tap(*picture)
        browser.wait_for("document.body.dataset.paused === ''", what="the end of the pause")
        browser.pump(0.1)
        resumed = self.player_x()
        browser.pump(0.5)
        self.assertLessEqual(self.player_x() - resumed, step, "stopped after the pause")

    def test_the_menu_holds_sound_volume_and_best_games(self):
        for screen in ((320, 568, True, (0, 0, 0, 0), "320x568"),
                       (568, 320, True, (0, 0, 0, 0), "568x320")):
            width, height, touch, insets, shots = screen
            with self.subTest("%dx%d" % (width, height)):
                self.emulate(width, height, touch, insets)
                self.open_page(seed=LONG_GAME_SEED)
                browser = self.browser
                self.to_play(True)
                browser.tap(*browser.center_of("#screen"))
                browser.wait_for("document.body.dataset.context === 'play'", what="play")
                browser.tap_on("#menu-open")
                browser.wait_for("document.body.dataset.paused === '1'",
                                 what="the game paused behind the menu")
                self.save_screenshot("layout-%s-menu.png" % shots)
                found = browser.evaluate(LAYOUT)
                self.assertLessEqual(found["scroll"][1], height, "nothing to scroll")
                names = [control["name"] for control in found["controls"]]
                for wanted in ("Ton", "Lautstärke", "volume", "Beste Spiele", "menu-close"):
                    self.assertIn(wanted, names)
                for control in found["controls"]:
                    self.assertGreaterEqual(min(control["box"]["width"],
                                                control["box"]["height"]), 44 - 0.01,
                                            control["name"])
                sound = browser.evaluate("document.getElementById('sound-on').checked")
                browser.tap_on("#sound-on")
                browser.wait_for("JSON.parse(localStorage.getItem('brakmor.sound')).on === %s"
                                 % json.dumps(not sound), what="the sound switched and kept")
                browser.tap_on("#menu-close")
                browser.wait_for("document.body.dataset.paused === ''",
                                 what="the game going on")
                self.assertFalse(browser.evaluate(
                    "document.body.classList.contains('menu-open')"))


# A pad the page sees through navigator.getGamepads, moved by the test.
FAKE_PAD = """(function () {
    var pad = { index: 0, id: 'Brakmor test pad', connected: true, mapping: 'standard',
                buttons: [], axes: [0, 0, 0, 0], timestamp: 0 };
    for (var i = 0; i < 17; i++) pad.buttons.push({ pressed: false, value: 0 });
    var present = false;
    navigator.getGamepads = function () { return present ? [pad] : [null]; };
    function connect(plugged) {
        present = plugged;
        pad.connected = plugged;
        var event = new Event(plugged ? 'gamepadconnected' : 'gamepaddisconnected');
        event.gamepad = pad;
        window.dispatchEvent(event);
    }
    window.testPad = {
        plug: function () { connect(true); },
        unplug: function () { connect(false); },
        button: function (index, down) { pad.buttons[index] = { pressed: down, value: down ? 1 : 0 }; },
        axis: function (index, position) { pad.axes[index] = position; },
    };
})();"""

# The standard mapping's buttons.
PAD_A, PAD_BACK, PAD_START, PAD_RIGHT = 0, 8, 9, 15


class Pad(PageTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.call("Page.addScriptToEvaluateOnNewDocument", source=FAKE_PAD)

    def press(self, button: int):
        self.browser.evaluate("testPad.button(%d, true)" % button)
        self.browser.pump(0.1)
        self.browser.evaluate("testPad.button(%d, false)" % button)
        self.browser.pump(0.1)

    def test_a_whole_game_by_pad_with_its_pause(self):
        browser = self.browser
        self.open_page(seed=LONG_GAME_SEED)
        browser.evaluate("testPad.plug()")
        self.press(PAD_A)  # the standard speed: 0 and Enter
        self.wait_for_screen("> Taste <")
        self.press(PAD_A)
        browser.wait_for("document.body.dataset.context === 'play'", what="play")
        browser.evaluate("testPad.button(%d, true)" % PAD_RIGHT)
        browser.pump(0.5)
        browser.evaluate("testPad.button(%d, false)" % PAD_RIGHT)
        browser.pump(0.1)  # a frame apart: changes the page sees at once go in button order
        self.press(PAD_A)
        self.press(PAD_START)
        browser.wait_for("document.body.dataset.paused === '1'", what="Start pausing")
        self.press(PAD_A)
        browser.wait_for("document.body.dataset.paused === ''", what="a button resuming")
        # Stick pushed right, then the pad unplugged: the game pauses, a key goes on.
        browser.evaluate("testPad.axis(0, 0.9)")
        browser.pump(0.3)
        browser.evaluate("testPad.unplug()")
        browser.wait_for("document.body.dataset.paused === '1'", what="a pause on unplugging")
        browser.type_text("x")
        browser.wait_for("document.body.dataset.paused === ''", what="a key resuming")
        browser.evaluate("testPad.axis(0, 0); testPad.plug()")
        self.press(PAD_BACK)
        self.wait_for_screen("Punkte : ")
        self.press(PAD_A)
        self.assertEqual(self.wait_for_end(), 0)
        recording = self.page_recording().decode()
        keys = [line.split(":", 1)[1] for line in recording.splitlines() if line[:1].isdigit()]
        # Right, let go, fire; the stick's right; back in the middle after the unplugging;
        # Back gives up; the result's Enter is no game tick's.
        self.assertEqual(keys, ["d", "w", "Enter", "d", "w", "Esc"])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "pad.rec")
            with open(path, "w") as out:
                out.write(recording)
            self.assertEqual(runner_state("--replay", path),
                             json.loads(browser.evaluate("Module.brakmorState")))


def first_visit(browser: Browser, url: str) -> str:
    """Visits the page until its service worker is in charge with its files cached, and returns
    the cache's name."""
    browser.navigate(url)
    browser.wait_for("navigator.serviceWorker.ready.then(function () {"
                     " return !!navigator.serviceWorker.controller; })",
                     what="the service worker in charge")
    return browser.wait_for("caches.keys().then(function (k) { return k.length === 1 && k[0]; })",
                            what="the files cached")


class Offline(PageTest):
    def test_after_one_visit_the_page_plays_with_the_server_gone(self):
        server = SiteServer(SITE)
        try:
            first_visit(self.browser, server.url)
            self.wait_for_screen(PROMPT)
            manifest = json.loads(self.browser.evaluate(
                "fetch('manifest.webmanifest').then(function (r) { return r.text(); })"))
            self.assertEqual(manifest["lang"], "de")
            self.assertEqual(sorted(icon["sizes"] for icon in manifest["icons"]),
                             ["192x192", "512x512"])
            # What the browser itself finds in the way of installing the page: nothing.
            self.assertEqual(self.browser.call("Page.getInstallabilityErrors")
                             ["installabilityErrors"], [])
        finally:
            server.close()
        self.reload_page()
        self.browser.wait_for("!document.body.dataset.exitStatus && window.Module &&"
                              " Module.brakmorPage.screenText().startsWith(%s)" % json.dumps(PROMPT),
                              what="the prompt without a server")
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        self.browser.wait_for("document.body.dataset.context === 'play'", what="play offline")


class NewVersion(PageTest):
    def test_a_new_build_replaces_the_cached_page_on_the_next_visit(self):
        import shutil
        folder = tempfile.mkdtemp(prefix="brakmor-web-site-")
        try:
            site = os.path.join(folder, "site")
            shutil.copytree(SITE, site)
            server = SiteServer(site)
            try:
                first = first_visit(self.browser, server.url)
                # A new build: another page, and a worker of another version.
                with open(os.path.join(site, "index.html"), encoding="utf-8") as file:
                    page = file.read()
                with open(os.path.join(site, "index.html"), "w", encoding="utf-8") as file:
                    file.write(page.replace("<title>", '<meta name="build" content="2"><title>'))
                with open(os.path.join(site, "sw.js"), encoding="utf-8") as file:
                    worker = file.read()
                version = first[len("brakmor-"):]
                with open(os.path.join(site, "sw.js"), "w", encoding="utf-8") as file:
                    file.write(worker.replace(version, "0000000000000002"))
                marker = "!!document.querySelector('meta[name=build]')"
                self.browser.navigate(server.url)
                self.wait_for_screen(PROMPT)
                self.assertFalse(self.browser.evaluate(marker), "this visit still the cached one")
                self.browser.wait_for(
                    "caches.keys().then(function (k) {"
                    " return k.length === 1 && k[0] === 'brakmor-0000000000000002'; })",
                    what="the new version cached, the old one gone")
                self.browser.navigate("about:blank")
                self.browser.navigate(server.url)
                self.wait_for_screen(PROMPT)
                self.assertTrue(self.browser.evaluate(marker), "the next visit the new one")
            finally:
                server.close()
        finally:
            shutil.rmtree(folder, ignore_errors=True)


class Shared(PageTest):
    """Recordings by link and by file, replayed to the runner's final state."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.folder = tempfile.mkdtemp(prefix="brakmor-web-rec-")
        cls.recording = os.path.join(cls.folder, "short.rec")
        made = run_runner("--seed", str(GAME_SEED), "--keys", GAME_KEYS, "--record",
                          cls.recording)
        assert made.returncode == 0, made.stderr
        cls.expected = runner_state("--replay", cls.recording)

    @classmethod
    def tearDownClass(cls):
        super().tearDownClass()
        import shutil
        shutil.rmtree(cls.folder, ignore_errors=True)

    def test_a_share_link_replays_the_game(self):
        with open(self.recording, "rb") as file:
            link = self.share_link(file.read())
        self.assertTrue(link.startswith(self.server.url + "#rec="), link)
        self.browser.navigate("about:blank")
        self.browser.navigate(link)
        self.assertEqual(self.watch_to_the_end(), self.expected)
        # Then a game of one's own, and the address no longer holds the recording.
        self.browser.evaluate("document.getElementById('again').click()")
        self.wait_for_screen(PROMPT)
        self.assertEqual(self.browser.evaluate("location.hash"), "")
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        with open(os.path.join(_TOP, "tests", "golden", "won.rec"), "rb") as file:
            won = file.read()
        note("share link of tests/golden/won.rec: %d characters (the file %d bytes)"
             % (len(self.share_link(won)), len(won)))

    def test_a_link_plays_at_the_pace_it_was_recorded_at(self):
        # Ten ticks at two a second: five seconds of play, where the page's usual pace of 100
        # ticks a second would take a tenth of one.
        slow = b"brakmor-recording 1\nprompt 0\nseed 11\npace 2\n10:Esc\nend 10\n"
        link = self.share_link(slow)
        self.browser.navigate("about:blank")
        started = time.monotonic()
        self.browser.navigate(link)
        self.wait_for_screen("Punkte : ", timeout=60)
        self.assertGreaterEqual(time.monotonic() - started, 4.0, "played at another pace")

    def test_a_dropped_recording_replays_the_game(self):
        with open(self.recording, "rb") as file:
            data = file.read()
        self.browser.navigate(self.server.url)
        self.wait_for_screen(PROMPT)
        self.drop("short.rec", len(data), data.decode())
        self.assertEqual(self.watch_to_the_end(), self.expected)
        # Saved again, it is the same file.
        self.assertFalse(self.browser.evaluate("document.getElementById('save-recording').hidden"))

    def test_a_bad_recording_gets_the_readers_message_and_nothing_plays(self):
        with open(self.recording, "rb") as file:
            good = self.share_link(file.read())
        largest = 16 << 20  # the largest recording the desktop reads
        # The reader refuses a file at the limit for what it holds; one byte more is never
        # unpacked whole, nor a gigabyte held in a link of a megabyte.
        cases = [
            ("a damaged link", good[:-12] + "AAAA" + good[-8:], "Link: zu groß oder beschädigt"),
            ("a link to a file that is no recording", self.share_link(b"hello\n"),
             "Link:1: not a Brakmor recording"),
            ("a link of a file at the limit",
             self.link_of(zlib.compress(b"hello\n" + b"\n" * (largest - 6), 9)),
             "Link:1: not a Brakmor recording"),
            ("a link of a byte more",
             self.link_of(zlib.compress(b"hello\n" + b"\n" * (largest - 5), 9)),
             "Link: zu groß oder beschädigt"),
            ("a link of a gigabyte", self.link_of(zlib_of_zeros(1 << 30)),
             "Link: zu groß oder beschädigt"),
        ]
        for number, (what, link, message) in enumerate(cases):
            with self.subTest(what):
                self.browser.navigate("about:blank")
                self.browser.navigate(link)
                self.assertEqual(self.wait_for_end(), 2)
                self.assertIn(message, self.page_output())
                self.assertIn(message, self.browser.evaluate(
                    "document.getElementById('result').textContent"))
                self.assertEqual(self.screen_text().strip(), "", "nothing played")
                self.save_screenshot("bad-link-%d.png" % number)
        note("a link of a gigabyte: %d characters" % len(cases[-1][1]))
        # The runner's reader says the same of the same file.
        bad = os.path.join(self.folder, "Link")
        with open(bad, "w") as out:
            out.write("hello\n")
        refused = run_runner("--replay", bad)
        self.assertIn("not a Brakmor recording", refused.stderr.decode())

    def test_a_file_up_to_4_mib_reaches_the_reader_and_a_larger_one_is_refused_on_the_page(self):
        cases = [
            ("4 MiB", 4 << 20, "big.rec:1: not a Brakmor recording"),
            ("a byte more", (4 << 20) + 1,
             "big.rec: größer als 4 MiB, zu groß für eine Aufnahme."),
        ]
        for what, size, message in cases:
            with self.subTest(what):
                self.browser.navigate(self.server.url)
                self.wait_for_screen(PROMPT)
                self.browser.evaluate("window.beforeTheDrop = true")
                self.drop("big.rec", size, "hello\n")
                if size <= 4 << 20:
                    # Kept over the reload, and read by the program's reader.
                    self.browser.wait_for("!window.beforeTheDrop", what="the reload")
                    self.assertEqual(self.wait_for_end(), 2)
                    self.assertIn(message, self.browser.evaluate(
                        "document.getElementById('result').textContent"))
                else:
                    self.browser.wait_for("document.getElementById('notice').textContent",
                                          what="the page's word")
                    self.assertEqual(self.notice(), message)
                    self.assertTrue(self.browser.evaluate("window.beforeTheDrop"), "no reload")

    def test_a_file_the_browser_cannot_keep_is_told_on_the_page(self):
        with open(self.recording, "rb") as file:
            data = file.read()
        self.browser.navigate(self.server.url)
        self.wait_for_screen(PROMPT)
        self.browser.evaluate("Storage.prototype.setItem = function () {"
                              " throw new DOMException('full', 'QuotaExceededError'); }")
        self.drop("short.rec", len(data), data.decode())
        self.browser.wait_for("document.getElementById('notice').textContent",
                              what="the page's word")
        self.assertEqual(self.notice(), "short.rec: Der Browser kann die Datei nicht bis zum"
                         " Abspielen behalten (sein Speicher für diese Seite ist voll oder"
                         " gesperrt).")
        self.save_screenshot("file-not-kept.png")


def zlib_of_zeros(size: int) -> bytes:
    """A zlib stream of `size` zero bytes (whole mebibytes), made without packing them all:
    after a full flush each mebibyte of zeros packs to the same bytes again."""
    chunk = bytes(1 << 20)
    packer = zlib.compressobj(9)
    first = packer.compress(chunk) + packer.flush(zlib.Z_FULL_FLUSH)
    again = packer.compress(chunk) + packer.flush(zlib.Z_FULL_FLUSH)
    checksum = 1
    for _ in range(size // len(chunk)):
        checksum = zlib.adler32(chunk, checksum)
    # Then an empty last block and the checksum of it all.
    return first + again * (size // len(chunk) - 1) + b"\x03\x00" + checksum.to_bytes(4, "big")


# A line of the desktop's best games' table: place, points, won or lost, accelerator, date and
# time, recording.
BEST_GAME_LINE = re.compile(
    r"^(\d+) (-?\d+) (won|lost) (-?\d+) (\d{4}-\d\d-\d\d \d\d:\d\d) ((?:game|brakmor)-[0-9-]+\.rec)$")


class BestGames(PageTest):
    """The best games as the player plays them, by key events: a game whose keys a test
    scripts, or a replayed one, never enters them."""

    TABLE = "brakmor.best-games"
    RECORDING = "brakmor.rec."
    ONE_HIT = (100, 300, 500, 700)  # what a game stopped at its first hit can score

    def setUp(self):
        self.keep({})

    def keep(self, items: dict):
        """Leaves only `items` in the page's localStorage, and shows the page as it reads them."""
        self.open_page()
        self.browser.evaluate("localStorage.clear(); var items = %s; for (var key in items)"
                              " localStorage.setItem(key, items[key]); true" % json.dumps(items))
        self.reload_page()
        self.wait_for_screen(PROMPT)

    def stored(self, key: str):
        return self.browser.evaluate("localStorage.getItem(%s)" % json.dumps(key))

    def stored_games(self) -> list:
        """The stored table's games, read by the desktop's rules, and the comments kept in it."""
        games, comments = [], []
        for line in self.stored(self.TABLE).splitlines():
            if line.startswith("#"):
                comments.append(line)
                continue
            found = BEST_GAME_LINE.match(line)
            self.assertIsNotNone(found, "a line of the desktop's table: %r" % line)
            games.append((int(found[1]), int(found[2]), found[3], int(found[4]), found[6]))
        return games, comments

    def play(self, until_a_hit: bool) -> tuple[str, dict]:
        """A game played by key events: firing until the first hit, or given up at once.
        Returns the end's words and the final state."""
        browser = self.browser
        self.open_page(seed=LONG_GAME_SEED)
        browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        browser.type_text(" ")
        browser.wait_for("document.body.dataset.context === 'play'", what="play")
        for _ in range(50 if until_a_hit else 0):
            if self.game_state()["score"] > 0:
                break
            browser.type_text("\r")
            browser.pump(0.3)
        browser.press("Escape", None, "Escape", 27)
        self.wait_for_screen("Punkte : ")
        browser.type_text("\r")
        self.assertEqual(self.wait_for_end(), 0)
        state = json.loads(browser.evaluate("Module.brakmorState"))
        if until_a_hit:
            self.assertIn(state["score"], self.ONE_HIT, "one hit")
        return browser.evaluate("document.getElementById('result').textContent"), state

    def table_of(self, points: list) -> dict:
        """localStorage holding a table of lost games of `points` and a recording for each."""
        lines = ["%d %d lost 0 2026-12-0%d 10:00 game-2026120%d-100000.rec"
                 % (place + 1, score, place % 9 + 1, place) for place, score in enumerate(points)]
        items = {self.TABLE: "\n".join(lines) + "\n"}
        for line in lines:
            items[self.RECORDING + line.split()[-1]] = "AAAA"
        return items

    def test_the_best_games_stay_in_order_and_replay(self):
        result, first = self.play(until_a_hit=True)
        self.assertEqual(result, "Verloren \u2013 %d Punkte.\nNeue Bestleistung!" % first["score"])
        games, comments = self.stored_games()
        self.assertEqual([game[:4] for game in games], [(1, first["score"], "lost", 0)])
        self.assertEqual(comments, ["# Brakmor's best games: place, points, won or lost,"
                                    " accelerator, date, recording"])
        # The recording kept is the game played.
        kept = self.stored(self.RECORDING + games[0][4])
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "kept.rec")
            with open(path, "wb") as out:
                out.write(base64.urlsafe_b64decode(kept + "=" * (-len(kept) % 4)))
            self.assertEqual(runner_state("--replay", path), first)

        # Among games of every score one hit gives, the next game ties with one of them and goes
        # below it.
        older = [700, 500, 300, 100]
        self.keep(self.table_of(older))
        result, second = self.play(until_a_hit=True)
        place = 1 + sum(1 for points in older if points >= second["score"])
        self.assertEqual(result, "Verloren \u2013 %d Punkte.\nPlatz %d der besten Spiele."
                         % (second["score"], place))
        self.save_screenshot("best-games.png")
        games, _ = self.stored_games()
        self.assertEqual([game[1] for game in games],
                         sorted(older + [second["score"]], reverse=True))
        self.assertEqual([game[0] for game in games], [1, 2, 3, 4, 5])
        self.assertEqual(games[place - 2][4], "game-2026120%d-100000.rec" % (place - 2),
                         "the older game of the same points above")
        self.assertEqual(self.browser.evaluate(
            "document.querySelectorAll('#best-list li')[%d].firstChild.textContent" % (place - 1)),
            "%d Punkte, verloren, Beschleuniger 0, %s" % (second["score"], self.browser.evaluate(
                "new Date().toLocaleDateString('de-DE')")))
        # Watched again, it is the same game.
        self.browser.evaluate("document.querySelectorAll('#best-list li')[%d]"
                              ".querySelector('button').click()" % (place - 1))
        self.assertEqual(self.watch_to_the_end("Punkte : %d" % second["score"]), second)

    def test_a_full_table_drops_the_last_and_keeps_a_damaged_line(self):
        points = [980, 960, 940, 920, 900, 880, 860, 840, 820, 50]
        items = self.table_of(points)
        lines = items[self.TABLE].splitlines()
        names = [line.split()[-1] for line in lines]
        damaged = "4 many won 0 2026-12-01 10:00 game-damaged.rec"
        lines.insert(3, damaged)
        items[self.TABLE] = "\n".join(lines) + "\n"
        self.keep(items)
        result, state = self.play(until_a_hit=True)
        self.assertEqual(result, "Verloren \u2013 %d Punkte.\nPlatz 10 der besten Spiele."
                         % state["score"])
        self.assertIn("brakmor.best-games:4: 'many' is no score from -32768 to 32767;"
                      " the line is skipped", self.page_output())
        games, comments = self.stored_games()
        self.assertEqual([game[1] for game in games], points[:9] + [state["score"]])
        self.assertEqual(list(range(1, 11)), [game[0] for game in games])
        self.assertIn("# damaged, kept: " + damaged, comments)
        # The game pushed out loses its recording; every other recording stays.
        self.assertIsNone(self.stored(self.RECORDING + names[-1]))
        for name in names[:-1]:
            self.assertEqual(self.stored(self.RECORDING + name), "AAAA", name)
        self.assertIsNotNone(self.stored(self.RECORDING + games[-1][4]))

    def test_a_game_of_no_points_is_no_best_game(self):
        self.assertEqual(self.play(until_a_hit=False)[0], "Verloren \u2013 0 Punkte.")
        self.assertIsNone(self.stored(self.TABLE))

    def test_a_recording_goes_only_when_no_line_names_it(self):
        # Place 10 names place 1's recording; a stored recording no line names is left over.
        lines = ["%d %d lost 0 2026-12-01 10:00 game-2026120%d-100000.rec"
                 % (place, 1000 - 100 * place, place) for place in range(1, 10)]
        lines.append("10 50 lost 0 2026-12-01 10:00 game-20261201-100000.rec")
        items = {self.TABLE: "\n".join(lines) + "\n",
                 self.RECORDING + "game-20200101-000000.rec": "AAAA"}
        for line in lines:
            items[self.RECORDING + line.split()[-1]] = "AAAA"
        self.keep(items)
        result, state = self.play(until_a_hit=True)
        place = 1 + sum(1 for line in lines if int(line.split()[1]) >= state["score"])
        self.assertEqual(result, "Verloren \u2013 %d Punkte.\nPlatz %d der besten Spiele."
                         % (state["score"], place))
        games, _ = self.stored_games()
        self.assertEqual(games[0][4], "game-20261201-100000.rec")
        self.assertNotIn(50, [game[1] for game in games], "place 10 pushed out")
        self.assertEqual(self.stored(self.RECORDING + "game-20261201-100000.rec"), "AAAA",
                         "place 1 still names it")
        self.assertIsNone(self.stored(self.RECORDING + "game-20200101-000000.rec"))
        # Every game listed can be watched again.
        self.assertEqual(self.browser.evaluate(
            "document.querySelectorAll('#best-list li button').length"), 10)

    def test_a_table_near_the_cap_is_stored_so_that_it_reads_back(self):
        # One game and 25,000 lines of rubbish: every one kept as a longer comment.
        table = ("1 100 lost 0 2026-12-01 10:00 game-20261201-100000.rec\n" + "x\n" * 25000)
        self.keep({self.TABLE: table, self.RECORDING + "game-20261201-100000.rec": "AAAA"})
        result, state = self.play(until_a_hit=True)
        self.assertIn("Verloren \u2013 %d Punkte.\n" % state["score"], result)
        self.assertIn("lines kept as comments no longer fit", self.page_output())
        stored = self.stored(self.TABLE)
        self.assertLessEqual(len(stored.encode()), 64 * 1024)
        games, _ = self.stored_games()
        self.assertEqual(sorted(game[1] for game in games), sorted([100, state["score"]]))
        # Read back, it holds both games, and a third goes in among them.
        result, third = self.play(until_a_hit=True)
        self.assertRegex(result, "Platz [23] der besten Spiele|Neue Bestleistung!")
        self.assertEqual(len(self.stored_games()[0]), 3)

    def test_a_table_too_large_to_read_is_left_as_it_is(self):
        table = "1 100 lost 0 2026-12-01 10:00 game-20261201-100000.rec\n" + "#" * 70000 + "\n"
        self.keep({self.TABLE: table})
        self.assertEqual(self.play(until_a_hit=False)[0], "Verloren \u2013 0 Punkte.")
        self.assertIn("brakmor.best-games: larger than 64 KiB; the best games are left out",
                      self.page_output())
        self.assertEqual(self.stored(self.TABLE), table)

    def test_games_the_player_did_not_play_stay_out(self):
        with tempfile.TemporaryDirectory() as folder:
            recording = os.path.join(folder, "short.rec")
            made = run_runner("--seed", str(GAME_SEED), "--keys", GAME_KEYS, "--record", recording)
            self.assertEqual(made.returncode, 0, made.stderr)
            with open(recording, "rb") as file:
                link = self.share_link(file.read())

        def scripted():
            self.open_page(seed=GAME_SEED, keys=GAME_KEYS)
            self.browser.type_text("0\r")
            self.wait_for_screen("> Taste <")
            self.browser.type_text(" ")
            return self.watch_to_the_end()

        def shared():
            self.browser.navigate("about:blank")
            self.browser.navigate(link)
            return self.watch_to_the_end()

        for what, play in (("keys a test typed", scripted), ("a shared game", shared)):
            with self.subTest(what):
                self.assertEqual(play()["score"], 1700)
                self.assertEqual(self.browser.evaluate(
                    "document.getElementById('result').textContent"),
                    "Verloren \u2013 1700 Punkte.")
                self.assertIsNone(self.stored(self.TABLE))
                self.assertEqual(self.browser.evaluate(
                    "Object.keys(localStorage).filter(function (k) {"
                    " return k.indexOf('brakmor.rec.') === 0; })"), [])

    def test_a_damaged_stored_recording_is_told_on_the_page(self):
        items = self.table_of([500])
        items[self.RECORDING + "game-20261200-100000.rec"] = "not base64 %%%"
        self.keep(items)
        self.browser.evaluate("window.beforeTheClick = true;"
                              " document.getElementById('best').open = true;"
                              " document.querySelector('#best-list button').click()")
        self.browser.wait_for("document.getElementById('notice').textContent",
                              what="the page's word")
        self.assertEqual(self.notice(), "Die Aufnahme dieses Spiels ist beschädigt und"
                         " lässt sich nicht abspielen.")
        self.assertTrue(self.browser.evaluate("window.beforeTheClick"), "no reload")
        self.assertEqual([line for line in self.browser.console if "exception" in line], [])
        self.save_screenshot("damaged-best-game.png")


class AddressOptions(PageTest):
    """What an address asks of the page beyond a link's recording: nothing reaches the game."""

    def test_options_in_the_address_are_no_part_of_the_game(self):
        with open(os.path.join(_TOP, "tests", "golden", "won.rec"), encoding="utf-8") as file:
            won = " ".join(line.strip() for line in file if line[:1].isdigit())
        addresses = [
            ("a device to read", {"replay": "/dev/urandom"}),
            ("the keys of a won game", {"seed": "1", "keys": won}),
            ("a file to record into", {"record": "/replay.rec", "replay-name": "x"}),
            ("a game cut short", {"ticks": "1"}),
        ]
        for what, query in addresses:
            with self.subTest(what):
                self.browser.navigate("about:blank")
                self.browser.navigate(self.server.url + "?" + urllib.parse.urlencode(query))
                self.wait_for_screen(PROMPT)
                self.assertEqual(self.browser.evaluate("Module.arguments"),
                                 ["record", "/game.rec"], "the page's own arguments only")
                self.browser.type_text("0\r")
                self.wait_for_screen("> Taste <")
                self.browser.type_text(" ")
                self.browser.wait_for("document.body.dataset.context === 'play'", what="play")
                self.browser.pump(1.0)
                state = self.game_state()
                # Nothing typed (the won game steers left at its tick 2), nothing cut short.
                self.assertEqual((state["playerX"], state["score"]), (300, 0))
                self.assertEqual(self.browser.evaluate("document.body.dataset.context"), "play")
                self.assertIsNone(self.browser.evaluate("document.body.dataset.exitStatus"))


class Desktop(PageTest):
    def test_the_page_looks_finished(self):
        self.open_page()
        self.assertEqual(self.browser.evaluate("document.documentElement.lang"), "de")
        self.assertEqual(self.browser.evaluate("document.querySelector('h1').textContent.trim()"),
                         "Brakmor")
        self.assertIn("Tasten:", self.browser.evaluate("document.body.innerText"))
        for size in (16, 32, 180, 192, 512):
            with open(os.path.join(SITE, "icon-%d.png" % size), "rb") as icon:
                width, height, rgb = decode_png(icon.read())
            self.assertEqual((width, height), (size, size))
            # Light sea and a dark rim and hull: it shows on a dark page and on a light one.
            shades = {sum(rgb[i:i + 3]) for i in range(0, len(rgb), 3)}
            self.assertGreater(max(shades), 500, "something light in the icon")
            self.assertLess(min(shades), 150, "something dark in the icon")
        for selector in ("link[rel=icon][sizes='16x16']", "link[rel=icon][sizes='32x32']",
                         "link[rel=apple-touch-icon]", "link[rel=manifest]"):
            href = self.browser.evaluate("document.querySelector(%s).href" % json.dumps(selector))
            self.assertEqual(self.browser.evaluate(
                "fetch(%s).then(function (r) { return r.status; })" % json.dumps(href)), 200)
        self.save_screenshot("desktop-prompt.png")
        # The sound settings stay for the next visit.
        self.browser.evaluate("document.getElementById('volume').value = '30';"
                              "document.getElementById('volume').dispatchEvent(new Event('input'));"
                              "document.getElementById('sound-on').click()")
        self.reload_page()
        self.wait_for_screen(PROMPT)
        self.assertEqual(self.browser.evaluate(
            "[document.getElementById('sound-on').checked, document.getElementById('volume').value]"),
            [False, "30"])

if __name__ == "__main__":
    missing = missing_for_the_page()
    if missing is not None:
        sys.exit("test_web.py: the page tests cannot run: " + missing)
    outcome = unittest.main(exit=False).result
    # A skipped test did not look at the page: it fails the run as a failed one does.
    if outcome.skipped:
        print("test_web.py: %d tests skipped, which fails the run" % len(outcome.skipped),
              file=sys.stderr)
    sys.exit(0 if outcome.wasSuccessful() and not outcome.skipped else 1)
