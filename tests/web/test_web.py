"""Browser tests: the web build's page in a headless Chromium, checked against the runner.

The page is served from the web build's site folder; keys go in as real keyboard events
through the DevTools protocol, except the keys of a scripted game, which the page's test
options take as the very key script of `brakmor-run --keys` and place before the same game
ticks, so that the two runs can be compared state for state and pixel for pixel.

Run as `python3 tests/web/test_web.py [unittest options]`; the site folder comes from
$BRAKMOR_SITE (default build/web/site), the runner from $BRAKMOR_RUNNER (default
build/default/run/brakmor-run). scripts/web-test builds both and runs this.
"""

from __future__ import annotations

import array
import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser import Browser, SiteServer, decode_png, find_chromium  # noqa: E402

_TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
SITE = os.environ.get("BRAKMOR_SITE") or os.path.join(_TOP, "build", "web", "site")
RUNNER = os.environ.get("BRAKMOR_RUNNER") or os.path.join(
    _TOP, "build", "default", "run", "brakmor-run")
NOTES = os.path.join(os.path.dirname(RUNNER), "brakmor-notes")
ARTIFACTS = os.environ.get("BRAKMOR_WEB_ARTIFACTS") or os.path.join(
    _TOP, "build", "web", "test-artifacts")

PROMPT = "Bitte Beschleuniger eingeben 0-11 ( 0 = Standart)"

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


class PageTest(unittest.TestCase):
    browser: Browser
    server: SiteServer

    @classmethod
    def setUpClass(cls):
        chromium = find_chromium()
        if chromium is None:
            raise unittest.SkipTest("no Chromium installed (scripts/install-deps installs it)")
        if not os.path.exists(os.path.join(SITE, "brakmor.wasm")):
            raise unittest.SkipTest("no web build in %s (cmake --workflow --preset web)" % SITE)
        os.makedirs(ARTIFACTS, exist_ok=True)
        cls.server = SiteServer(SITE)
        cls.browser = Browser(chromium)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
        cls.server.close()

    def open_page(self, **query):
        url = self.server.url + ("?" + urllib.parse.urlencode(query) if query else "")
        self.browser.navigate(url)
        self.wait_for_screen(PROMPT)

    def screen_text(self) -> str:
        return self.browser.evaluate("window.Module ? Module.brakmorPage.screenText() : ''")

    def wait_for_screen(self, text: str, timeout: float = 20.0) -> str:
        self.browser.wait_for(
            "window.Module && Module.brakmorPage.screenText().includes(%s)" % json.dumps(text),
            timeout, what="%r on the text screen" % text)
        return self.screen_text()

    def wait_for_end(self, timeout: float = 30.0) -> int:
        return int(self.browser.wait_for("document.body.dataset.exitStatus", timeout,
                                         what="the program's end"))

    def page_output(self) -> str:
        return self.browser.evaluate("document.getElementById('output').textContent")

    def save_screenshot(self, name: str):
        self.browser.screenshot(os.path.join(ARTIFACTS, name))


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
        self.assertEqual(lines[0], "          Brakmor Ver 1.1")
        self.assertEqual(lines[7], "      Öl Tanker     100 Punkte")
        self.assertEqual(lines[9], "      Panzerjäger   500 Punkte")
        self.assertEqual(lines[19], "                                   > Taste <")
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
        self.assertIn("exit status 106", self.browser.evaluate(
            "document.getElementById('status').textContent"))
        self.save_screenshot("error-106.png")
        # A reload starts a new game.
        self.browser.evaluate("location.reload()")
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
        self.open_page(seed=GAME_SEED, state=1)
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

        self.open_page(seed=GAME_SEED, keys=GAME_KEYS, state=1)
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

        self.open_page(seed=GAME_SEED, keys=GAME_KEYS, ticks=tick, state=1,
                       sound=1)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        self.browser.wait_for(self.SEA + " === 0xAA", what="the sea")

        self.browser.type_text("p")
        self.browser.wait_for("document.body.dataset.paused === '1'", what="the pause")
        self.assertEqual(self.browser.evaluate("document.title"), "Brakmor \u2013 paused")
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

    def test_a_hit_sounds_as_the_desktop_build_plays_it(self):
        with tempfile.TemporaryDirectory() as folder:
            wav = os.path.join(folder, "hit.wav")
            notes = subprocess.run([NOTES, HIT_NOTE, "-o", wav], capture_output=True, timeout=60,
                                   check=False)
            self.assertEqual(notes.returncode, 0, notes.stderr)
            expected = read_wav_16(wav)

        self.open_page(seed=GAME_SEED, keys=GAME_KEYS, sound=1)
        self.browser.type_text("0\r")
        self.wait_for_screen("> Taste <")
        self.browser.type_text(" ")
        # The worklet plays the hit at the note's level (its very loudest sample depends on
        # where in the timer tick's sample grid the note ends).
        self.browser.wait_for("(Module.brakmorPage.audio.state.stats || {}).peak > 0.1",
                              timeout=30, what="the hit heard")
        # The note has begun; its loudest sample may still be to come, so read the peak once
        # it has stopped growing.
        stats = self.browser.evaluate("Module.brakmorPage.audio.state.stats")
        for _ in range(25):
            time.sleep(0.2)
            later = self.browser.evaluate("Module.brakmorPage.audio.state.stats")
            if later["peak"] == stats["peak"]:
                break
            stats = later
        peak = max(map(abs, expected))
        self.assertAlmostEqual(stats["peak"], peak, delta=peak / 100)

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


if __name__ == "__main__":
    unittest.main()
