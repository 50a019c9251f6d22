#!/usr/bin/env python3
"""Measures the CPU time the page costs in headless Chromium: all of the browser's processes
(every thread of each, dead ones included through their parents' counts), as a share of one
core, over a span at each of the game's waits and in play. Not a test: a tool for the figures
in a change note.

    python3 tests/web/measure_cpu.py [--site build/web/site] [--seconds 10]

The phases: a static page, an empty requestAnimationFrame loop and a page that only blinks a
cursor on a canvas (the floor, what a page that draws every frame costs, and what the text
console's blinking cursor costs by itself), a canvas that only puts as many rows every frame
as the game's frames do, a page that only listens for gamepads (the
browser's own polling of the devices, which the page needs for a pad plugged in), then the game at the prompt, the mission text, in play (the
player steering and firing now and then), paused, and at the result line.
"""

from __future__ import annotations

import argparse
import os
import sys
import time
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from browser import Browser, SiteServer, find_chromium  # noqa: E402

_TOP = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))


def descendants(pid: int) -> list[int]:
    found = [pid]
    for child_list in _children_files(pid):
        with open(child_list) as file:
            for child in file.read().split():
                found.extend(descendants(int(child)))
    return found


def _children_files(pid: int) -> list[str]:
    try:
        return ["/proc/%d/task/%s/children" % (pid, tid) for tid in os.listdir("/proc/%d/task" % pid)]
    except FileNotFoundError:
        return []


def cpu_seconds(pid: int) -> float:
    """Time on a CPU of every live thread of the process, to the nanosecond, plus what its
    dead threads and waited-for children used (in clock ticks)."""
    total = 0.0
    try:
        for tid in os.listdir("/proc/%d/task" % pid):
            try:
                with open("/proc/%d/task/%s/schedstat" % (pid, tid)) as file:
                    total += int(file.read().split()[0]) / 1e9
            except (FileNotFoundError, ProcessLookupError):
                continue
    except FileNotFoundError:
        pass
    return total


def tree_cpu(root: int) -> dict[int, float]:
    return {pid: cpu_seconds(pid) for pid in descendants(root)}


def html(text: str) -> str:
    """A page of its own as a data: address."""
    return "data:text/html," + urllib.parse.quote(text)


def measure(browser: Browser, seconds: float, during=None) -> float:
    """The share of one core all the browser's processes used over `seconds`."""
    root = browser._process.pid
    before = tree_cpu(root)
    start = time.monotonic()
    end = start + seconds
    while time.monotonic() < end:
        if during:
            during()
        browser.pump(min(0.25, max(0.0, end - time.monotonic())))
    elapsed = time.monotonic() - start
    after = tree_cpu(root)
    used = sum(after[pid] - before.get(pid, 0.0) for pid in after)
    if os.environ.get("BRAKMOR_CPU_DETAIL"):
        for pid in after:
            share = 100.0 * (after[pid] - before.get(pid, 0.0)) / elapsed
            if share > 0.1:
                print("    %5.2f %% %s" % (share, process_kind(pid)))
    return 100.0 * used / elapsed


def process_kind(pid: int) -> str:
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as file:
            words = file.read().split(b"\0")
    except FileNotFoundError:
        return "gone"
    kinds = [w.decode() for w in words
             if w.startswith(b"--type=") or w.startswith(b"--utility-sub-type=")]
    return "%d %s" % (pid, " ".join(kinds) or words[0].decode(errors="replace"))


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", default=os.path.join(_TOP, "build", "web", "site"))
    parser.add_argument("--seconds", type=float, default=10.0)
    parser.add_argument("--settle", type=float, default=2.0,
                        help="seconds to wait after each change before measuring")
    options = parser.parse_args()
    chromium = find_chromium()
    if chromium is None:
        print("no Chromium", file=sys.stderr)
        return 1
    server = SiteServer(options.site)
    browser = Browser(chromium)
    figures = []

    def counts():
        return browser.evaluate(
            "window.Module && Module.calledRun && Module.brakmorPage.waitCount ?"
            " [Module.brakmorPage.waitCount(),"
            " Module.brakmorPage.frameStats().frames] : null")

    def phase(name, during=None):
        browser.pump(options.settle)
        before = counts()
        share = measure(browser, options.seconds, during)
        after = counts()
        figures.append((name, share))
        line = "%-22s %6.2f %% of a core" % (name, share)
        if before and after:
            # How often the program woke from its waits, and how many frames it drew.
            line += ", %5.1f wake-ups and %4.1f frames a second" % (
                (after[0] - before[0]) / options.seconds, (after[1] - before[1]) / options.seconds)
        print(line, flush=True)

    def screen_has(text):
        browser.wait_for("window.Module && Module.brakmorPage.screenText().includes(%r)" % text,
                         30, what=text)

    try:
        browser.navigate(html("<p>A static page.</p>"))
        phase("static page")
        browser.navigate(html("<script>(function f(){requestAnimationFrame(f)})()"
                              "</script><p>An empty frame loop.</p>"))
        phase("empty frame loop")
        # What the text console's cursor alone costs: a canvas of the page's size with two
        # lines of it changed at the cursor's pace, 3.75 times a second.
        browser.navigate(html(
            "<canvas id=c width=640 height=350 style='width:960px;"
            "image-rendering:pixelated'></canvas><script>var x=document.getElementById('c')"
            ".getContext('2d'),on=0;setInterval(function(){on^=1;x.fillStyle=on?'#aaa':'#000';"
            "x.fillRect(0,26,8,2)},267)</script>"))
        phase("a blinking cursor")
        # What the frames of play cost by themselves: the game's canvas, shown as large, with
        # 50 rows of it put anew at every animation frame.
        browser.navigate(html(
            "<body style='margin:0;background:#000'><canvas id=c width=640 "
            "height=350 style='width:1000px;image-rendering:pixelated'></canvas><script>"
            "var x=document.getElementById('c').getContext('2d'),r=x.createImageData(640,50),n=0;"
            "(function f(){n++;for(var i=0;i<r.data.length;i+=4){r.data[i+2]=(i+n)&255;"
            "r.data[i+3]=255}x.putImageData(r,0,(n*7)%300);requestAnimationFrame(f)})()"
            "</script>"))
        phase("frames of play alone")
        # What the browser's polling of the gamepads costs once a page listens for them.
        browser.navigate(html("<script>addEventListener('gamepadconnected',"
                              "function(){})</script><p>Listening for gamepads.</p>"))
        phase("listening for pads")

        # A game that no depth charge cuts short while it is measured.
        browser.navigate(server.url, test_options={"seed": 2})
        screen_has("Beschleuniger")
        phase("prompt")
        browser.type_text("0\r")
        screen_has("> Taste <")
        phase("mission text")
        browser.type_text(" ")
        # (A page of before the controls knew what the game waits for: a moment for the sea.)
        browser.wait_for("document.body.dataset.context === 'play' ||"
                         " !('context' in document.body.dataset)", what="play")
        browser.pump(0.5)
        browser.type_text("d")
        last = [time.monotonic()]
        steps = ["\r", "a", "\r", "d"]

        def play():
            if time.monotonic() - last[0] > 1.0:
                last[0] = time.monotonic()
                browser.type_text(steps[int(last[0]) % len(steps)])
        phase("play", play)
        browser.type_text("p")
        browser.wait_for("document.body.dataset.paused === '1'", what="the pause")
        phase("paused")
        browser.type_text("w")
        browser.wait_for("document.body.dataset.paused === ''", what="the end of the pause")
        browser.press("Escape", None, "Escape", 27)
        screen_has("Punkte : ")
        phase("result line")
        browser.type_text("\r")
        browser.wait_for("document.body.dataset.exitStatus", what="the end")
        phase("ended")
        stats = browser.evaluate("Module.brakmorPage.frameStats()")
        print("frames %d, %.3f ms a frame on average, %.3f ms the most" % (
            stats["frames"], stats["totalMillis"] / max(1, stats["frames"]), stats["maxMillis"]))
    finally:
        browser.close()
        server.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
