#!/usr/bin/env python3
"""Measures the CPU time the real program takes over a whole game in a private Xvfb: in each
wait (the prompt, the mission text, the result line) and during play, as a share of one core,
for the program and for the X server. Not a test: a tool for the figures in a change note.

    python3 tests/e2e/measure_cpu.py [--program PATH] [--wait SECONDS] [--maximised]

Without --maximised the window keeps the size the program gives it (960x720 on the 1920x1440
screen); with it the screen is 1920x1080 and the window is sized to fill it. During play the
player moves and fires now and then, the way a player does, until the game ends by itself.
"""

import argparse
import os
import signal
import sys
import time

import harness
from harness import MISSION_FIRST_LINE, PROMPT, GlyphBook, wait_for_prompt

_TICKS_PER_SECOND = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    """User and system time of a process, all its threads included, dead ones too (in clock
    ticks of 10 ms)."""
    with open(f"/proc/{pid}/stat") as file:
        fields = file.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / _TICKS_PER_SECOND


def thread_cpu_seconds(pid):
    """Time on a CPU of each live thread, by thread id and name, to the nanosecond: a short
    phase at a share of a few tenths of a percent is far below the 10 ms of a clock tick."""
    found = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{tid}/comm") as file:
                name = file.read().strip()
            with open(f"/proc/{pid}/task/{tid}/schedstat") as file:
                nanoseconds = int(file.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
        found[(int(tid), name)] = nanoseconds / 1e9
    return found


def process_sample(pid):
    return cpu_seconds(pid), thread_cpu_seconds(pid)


def cpu_share(start, end, wall):
    """The share of one core between two samples: to the nanosecond while every thread lived
    through it, else from the process's own total, which keeps what ended threads took."""
    (start_total, start_threads), (end_total, end_threads) = start, end
    if start_threads.keys() <= end_threads.keys():
        return 100.0 * (sum(end_threads.values()) - sum(start_threads.values())) / wall
    return 100.0 * (end_total - start_total) / wall


class Meter:
    def __init__(self, program, server_pid):
        self.pids = {"program": program.pid, "X server": server_pid}
        self.rows = []

    def sample(self):
        return time.monotonic(), {name: process_sample(pid) for name, pid in self.pids.items()}

    def record(self, phase, start, end):
        wall = end[0] - start[0]
        shares = {name: cpu_share(start[1][name], end[1][name], wall) for name in self.pids}
        self.rows.append((phase, wall, shares))
        sys.stderr.write(f"{phase:<14} {wall:6.1f} s  " +
                         "  ".join(f"{name} {share:5.2f} %" for name, share in shares.items()) +
                         "\n")
        start_threads, end_threads = start[1]["program"][1], end[1]["program"][1]
        for thread, seconds in sorted(end_threads.items()):
            share = 100.0 * (seconds - start_threads.get(thread, 0.0)) / wall
            sys.stderr.write(f"{'':<14} {'':8}  thread {thread[0]} {thread[1]:<16} {share:5.2f} %\n")

    def idle(self, phase, seconds):
        start = self.sample()
        time.sleep(seconds)
        self.record(phase, start, self.sample())


def mission_text_shown(book, shot):
    return book.find(shot, MISSION_FIRST_LINE, column=1)


def game_screen_shown(shot):
    return (shot.picture_colour_index(20, 200) == harness.BLUE and
            shot.picture_colour_index(320, 310) == harness.BLACK)


def main():
    # Stopped from outside, the X server and the program still go (harness clean-up at exit).
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--program", help="the program (default: the default build's)")
    parser.add_argument("--wait", type=float, default=20.0, help="seconds measured per wait")
    parser.add_argument("--maximised", action="store_true",
                        help="a 1920x1080 screen filled by the window")
    parser.add_argument("--args", default="", help="arguments for the program, blank-separated")
    options = parser.parse_args()
    if options.program:
        harness._program_from_command_line = options.program

    size = (1920, 1080) if options.maximised else harness.SCREEN_SIZE
    with harness.XServer(size) as server, \
            harness.Program(server, args=options.args.split()) as program:
        meter = Meter(program, server._process.pid)
        book = GlyphBook()
        book.learn(wait_for_prompt(program), 1, 1, PROMPT)
        if options.maximised:
            program.resize(*size)
            wait_for_prompt(program)
        width, height = program.window_size()
        sys.stderr.write(f"window {width}x{height} on a {size[0]}x{size[1]} screen\n")
        time.sleep(1.0)
        meter.idle("prompt", options.wait)

        program.type("0")
        program.key("Return")
        program.wait_for_picture(lambda s: mission_text_shown(book, s), "the mission text")
        time.sleep(1.0)
        meter.idle("mission text", options.wait)

        # Play: from the key that starts the game to the first sight of the result.
        start = meter.sample()
        program.key("space")
        program.wait_for_picture(game_screen_shown, "the game screen")
        moves = ["d", "Return", "Return", "a", "Return", "w", "Return"]
        turn = 0
        next_move = time.monotonic() + 2.0
        while True:
            shot = program.screenshot("play")
            if book.find(shot, "Punkte : "):
                break
            if time.monotonic() >= next_move:
                # Enter at the result line would end the program before its wait is measured:
                # a move goes only to a game screen seen just now.
                if game_screen_shown(program.screenshot("before a move")):
                    program.key(moves[turn % len(moves)])
                    turn += 1
                    next_move += 2.0
            time.sleep(0.5)
        meter.record("play", start, meter.sample())
        time.sleep(1.0)
        meter.idle("result line", options.wait)

        program.key("Return")
        status = program.wait_exit()
        if status != 0:
            sys.exit(f"the program ended with status {status}")

    print(f"{'phase':<14} {'seconds':>8} " + " ".join(f"{n:>10}" for n in meter.pids))
    for phase, wall, shares in meter.rows:
        print(f"{phase:<14} {wall:8.1f} " + " ".join(f"{shares[n]:9.2f}%" for n in meter.pids))


if __name__ == "__main__":
    main()
