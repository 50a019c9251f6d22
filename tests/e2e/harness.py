"""End-to-end harness: runs the real program in its own X server and drives it like a user.

Each test class gets a private Xvfb (found through -displayfd, so parallel runs never share a
display). A test starts the program there, types into its window with xdotool, takes
screenshots with ImageMagick's `import` and reads them back in picture coordinates: the program
shows its 640x350 picture at 4:3, centred and letter-boxed in whatever size its window has.
Standard output and standard error are captured as bytes, the exit status is read as the
operating system reports it.

Everything here uses the Python standard library and the Debian tools Xvfb, xdotool,
ImageMagick and x11-utils; the one X request none of those tools makes (the window manager's
"close window" message) goes through libX11 with ctypes.

Run a test file as `python3 test_console.py [--program PATH] [unittest options]`; without
--program the path comes from $BRAKMOR_PROGRAM, else the default build's run folder.
"""

from __future__ import annotations

import atexit
import collections
import ctypes
import ctypes.util
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import program_texts  # noqa: E402  (the program's console texts, from its own header)

# ---------------------------------------------------------------------------------------------
# Constants of the machine being shown.

PICTURE_WIDTH = 640
PICTURE_HEIGHT = 350
TEXT_COLUMNS = 80
TEXT_ROWS = 25
CELL_WIDTH = 8
CELL_HEIGHT = 14
WINDOW_TITLE = "Brakmor"

EGA_PALETTE = (
    (0x00, 0x00, 0x00), (0x00, 0x00, 0xAA), (0x00, 0xAA, 0x00), (0x00, 0xAA, 0xAA),
    (0xAA, 0x00, 0x00), (0xAA, 0x00, 0xAA), (0xAA, 0x55, 0x00), (0xAA, 0xAA, 0xAA),
    (0x55, 0x55, 0x55), (0x55, 0x55, 0xFF), (0x55, 0xFF, 0x55), (0x55, 0xFF, 0xFF),
    (0xFF, 0x55, 0x55), (0xFF, 0x55, 0xFF), (0xFF, 0xFF, 0x55), (0xFF, 0xFF, 0xFF),
)
BLACK, BLUE, LIGHT_GREY, WHITE = 0, 1, 7, 15

# Every wait is bounded so that a broken program fails a test instead of hanging it. The bounds
# are generous on purpose (sanitizer builds start slowly, ctest runs many jobs at once); set
# BRAKMOR_E2E_TIMEOUT_SCALE to stretch them further on a slow machine.
_SCALE = float(os.environ.get("BRAKMOR_E2E_TIMEOUT_SCALE", "1") or "1")
TIMEOUT = 20.0 * _SCALE
STARTUP_TIMEOUT = 40.0 * _SCALE
TOOL_TIMEOUT = 20.0 * _SCALE

# Large enough that any window the program opens fits whole: `import` only sees on-screen parts.
SCREEN_SIZE = (1920, 1440)

_HERE = os.path.dirname(os.path.abspath(__file__))
_DEFAULT_PROGRAM = os.path.normpath(
    os.path.join(_HERE, "..", "..", "build", "default", "run", "brakmor"))

_program_from_command_line: str | None = None


class E2EFailure(AssertionError):
    """A wait ran out or the program did not behave; reported as a test failure, not an error."""


# ---------------------------------------------------------------------------------------------
# Waiting.

def wait_until(predicate, timeout=TIMEOUT, interval=0.05, what="the condition"):
    """Calls predicate until it returns something truthy and returns that; E2EFailure after
    `timeout` seconds. The program presents asynchronously, hence polling rather than one look."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise E2EFailure(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


# ---------------------------------------------------------------------------------------------
# The X server.

# Whatever this process started is ended when it ends, however the tests stopped.
_live_servers: set = set()
_live_programs: set = set()


def _stop_everything():
    for program in list(_live_programs):
        if program.process.poll() is None:
            program.process.kill()
            program.process.wait()
    for server in list(_live_servers):
        server.close()


atexit.register(_stop_everything)


class XServer:
    """A private Xvfb. Use as a context manager; it is also stopped at interpreter exit."""

    def __init__(self, size=SCREEN_SIZE):
        self._log = tempfile.TemporaryFile()
        # The settings and best games of the programs run here, never the tester's own.
        self.user_files = tempfile.mkdtemp(prefix="brakmor-e2e-user-")
        read_end, write_end = os.pipe()
        try:
            self._process = subprocess.Popen(
                ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{size[0]}x{size[1]}x24",
                 "-nolisten", "tcp", "-noreset", "-br"],
                pass_fds=[write_end], stdin=subprocess.DEVNULL, stdout=self._log,
                stderr=subprocess.STDOUT, start_new_session=True)
        finally:
            os.close(write_end)
        _live_servers.add(self)
        try:
            number = self._read_display_number(read_end)
        except BaseException:
            self.close()
            raise
        finally:
            os.close(read_end)
        self.display = f":{number}"
        self.size = size

    def _read_display_number(self, fd):
        text = b""
        deadline = time.monotonic() + STARTUP_TIMEOUT
        while not text.endswith(b"\n"):
            left = deadline - time.monotonic()
            if left <= 0 or self._process.poll() is not None:
                raise E2EFailure("Xvfb did not start:\n" + self.log())
            ready, _, _ = select.select([fd], [], [], min(left, 0.2))
            if ready:
                chunk = os.read(fd, 64)
                if not chunk:
                    raise E2EFailure("Xvfb closed its display pipe:\n" + self.log())
                text += chunk
        return int(text.strip())

    def log(self):
        self._log.seek(0)
        return self._log.read().decode(errors="replace")

    def environment(self, extra=None):
        """The environment for a client of this server (and only this one)."""
        env = dict(os.environ)
        env.pop("WAYLAND_DISPLAY", None)
        env["DISPLAY"] = self.display
        env["XDG_CONFIG_HOME"] = os.path.join(self.user_files, "config")
        env["XDG_DATA_HOME"] = os.path.join(self.user_files, "data")
        if extra:
            env.update(extra)
        return env

    def tool(self, *args, check=True, timeout=TOOL_TIMEOUT):
        """Runs an X tool against this server; returns the CompletedProcess (bytes)."""
        try:
            done = subprocess.run(list(args), env=self.environment(), stdin=subprocess.DEVNULL,
                                  capture_output=True, timeout=timeout)
        except subprocess.TimeoutExpired as error:
            raise E2EFailure(f"{args[0]} did not finish in {timeout:.0f} s: {args}") from error
        if check and done.returncode != 0:
            raise E2EFailure(f"{' '.join(map(str, args))} failed ({done.returncode}): "
                             f"{done.stderr.decode(errors='replace').strip()}")
        return done

    def close(self):
        if self in _live_servers:
            _live_servers.discard(self)
            if self._process.poll() is None:
                self._process.terminate()
                try:
                    self._process.wait(10)
                except subprocess.TimeoutExpired:
                    self._process.kill()
                    self._process.wait()
            self._log.close()
            shutil.rmtree(self.user_files, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


# ---------------------------------------------------------------------------------------------
# The one request no installed tool makes: a window manager's "close" (WM_DELETE_WINDOW).
# `xdotool windowclose` destroys the window and `windowkill` cuts the client's connection;
# neither is what a user does when closing the window.

class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _XEvent(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


_X_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
_x_errors = []


@_X_ERROR_HANDLER
def _record_x_error(display, event):
    # Xlib's own handler would end the whole test run on an error such as BadWindow.
    _x_errors.append(event)
    return 0


_x11 = None


def _libx11():
    global _x11
    if _x11 is None:
        library = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        library.XOpenDisplay.restype = ctypes.c_void_p
        library.XOpenDisplay.argtypes = [ctypes.c_char_p]
        library.XInternAtom.restype = ctypes.c_ulong
        library.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        library.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                       ctypes.c_long, ctypes.POINTER(_XEvent)]
        library.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        library.XCloseDisplay.argtypes = [ctypes.c_void_p]
        library.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        library.XSetErrorHandler.argtypes = [_X_ERROR_HANDLER]
        library.XSetErrorHandler.restype = ctypes.c_void_p
        library.XSetErrorHandler(_record_x_error)
        _x11 = library
    return _x11


def send_window_close(display, window_id):
    """Asks the window to close, as a window manager's close button does. Returns False if
    the window does not exist."""
    x11 = _libx11()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise E2EFailure(f"cannot open display {display}")
    try:
        del _x_errors[:]
        event = _XEvent()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = window_id
        event.xclient.message_type = x11.XInternAtom(connection, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(connection, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0  # CurrentTime
        x11.XSendEvent(connection, window_id, 0, 0, ctypes.byref(event))
        x11.XSync(connection, 0)
        return not _x_errors
    finally:
        x11.XCloseDisplay(connection)


def destroy_window(display, window_id):
    """Destroys the window from another client, as a misbehaving program could."""
    x11 = _libx11()
    connection = x11.XOpenDisplay(display.encode())
    if not connection:
        raise E2EFailure(f"cannot open display {display}")
    try:
        x11.XDestroyWindow(connection, window_id)
        x11.XSync(connection, 0)
    finally:
        x11.XCloseDisplay(connection)


# ---------------------------------------------------------------------------------------------
# Screenshots.

def nearest_colour_index(rgb):
    """The EGA colour closest to an RGB triple."""
    return min(range(16), key=lambda i: _distance(rgb, EGA_PALETTE[i]))


class Screenshot:
    """The window's client area as RGB, read in window or in picture coordinates."""

    def __init__(self, width, height, rgb, label=""):
        if len(rgb) != width * height * 3:
            raise E2EFailure(f"screenshot holds {len(rgb)} bytes, not {width}x{height}x3")
        self.width = width
        self.height = height
        self.rgb = rgb
        self.label = label
        self._colour_cache = {}
        self._ink_cache = {}
        # The largest 4:3 rectangle centred in the window: where the picture must be.
        picture_width = min(width, height * 4 / 3)
        picture_height = picture_width * 3 / 4
        self.picture_rect = ((width - picture_width) / 2, (height - picture_height) / 2,
                             picture_width, picture_height)

    @classmethod
    def from_ppm(cls, data, label=""):
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        if not match or match.group(3) != b"255":
            raise E2EFailure("screenshot is not an 8-bit binary PPM")
        width, height = int(match.group(1)), int(match.group(2))
        return cls(width, height, data[match.end():match.end() + width * height * 3], label)

    def to_ppm(self):
        return b"P6\n%d %d\n255\n" % (self.width, self.height) + self.rgb

    def save(self, path):
        """Writes the screenshot as PNG (PPM if ImageMagick cannot convert it)."""
        ppm = path.rsplit(".", 1)[0] + ".ppm"
        with open(ppm, "wb") as file:
            file.write(self.to_ppm())
        done = subprocess.run(["convert", ppm, "png:" + path], capture_output=True, timeout=60)
        if done.returncode == 0:
            os.remove(ppm)

    # Window coordinates.
    def pixel(self, x, y):
        at = (y * self.width + x) * 3
        return tuple(self.rgb[at:at + 3])

    def non_black_outside_picture(self, margin=1):
        """Window pixels outside the picture rectangle (widened by `margin` pixels for rounding)
        that are not black, as a list of (x, y); at most 20 are listed."""
        left, top, width, height = self.picture_rect
        x0 = max(0, int(left) - margin)
        x1 = min(self.width, int(-(-(left + width) // 1)) + margin)
        y0 = max(0, int(top) - margin)
        y1 = min(self.height, int(-(-(top + height) // 1)) + margin)
        found = []
        stride = self.width * 3
        for y in range(self.height):
            row = self.rgb[y * stride:(y + 1) * stride]
            spans = [(0, self.width)] if not y0 <= y < y1 else [(0, x0), (x1, self.width)]
            for start, end in spans:
                pixels = row[start * 3:end * 3]
                if pixels.count(0) != len(pixels):
                    for x in range(start, end):
                        if any(pixels[(x - start) * 3:(x - start) * 3 + 3]):
                            found.append((x, y))
                            if len(found) >= 20:
                                return found
        return found

    def box_of(self, rgb):
        """The bounding box (x0, y0, x1, y1), inclusive, of window pixels of exactly this RGB."""
        pattern = bytes(rgb)
        stride = self.width * 3
        xs, ys = [], []
        for y in range(self.height):
            row = self.rgb[y * stride:(y + 1) * stride]
            first = self._find_pixel(row, pattern, forward=True)
            if first is None:
                continue
            xs += [first, self._find_pixel(row, pattern, forward=False)]
            ys.append(y)
        if not ys:
            return None
        return min(xs), ys[0], max(xs), ys[-1]

    @staticmethod
    def _find_pixel(row, pattern, forward):
        at = row.find(pattern) if forward else row.rfind(pattern)
        while at != -1 and at % 3:
            at = row.find(pattern, at + 1) if forward else row.rfind(pattern, 0, at + 2)
        return None if at == -1 else at // 3

    # Picture coordinates.
    def window_point(self, x, y):
        """The window pixel at the centre of picture pixel (x, y)."""
        if not (0 <= x < PICTURE_WIDTH and 0 <= y < PICTURE_HEIGHT):
            raise ValueError(f"({x}, {y}) is outside the picture")
        left, top, width, height = self.picture_rect
        wx = int(left + (x + 0.5) * width / PICTURE_WIDTH)
        wy = int(top + (y + 0.5) * height / PICTURE_HEIGHT)
        return min(wx, self.width - 1), min(wy, self.height - 1)

    def picture_pixel(self, x, y):
        return self.pixel(*self.window_point(x, y))

    def picture_colour_index(self, x, y):
        rgb = self.picture_pixel(x, y)
        index = self._colour_cache.get(rgb)
        if index is None:
            index = self._colour_cache[rgb] = nearest_colour_index(rgb)
        return index

    def picture_colours(self, x0, y0, x1, y1):
        """A Counter of the colour indices of picture pixels in the inclusive rectangle."""
        counts = collections.Counter()
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                counts[self.picture_colour_index(x, y)] += 1
        return counts

    def picture_points(self, colour, x0, y0, x1, y1):
        """Picture pixels of colour `colour` in the inclusive rectangle, as (x, y)."""
        return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                if self.picture_colour_index(x, y) == colour]

    def is_ink(self, x, y, ink, background):
        """Whether picture pixel (x, y) is nearer to colour `ink` than to `background`. A
        smoothing scaler blends edges, so halfway is the fair line between the two; any
        bright colour counts as ink against black when `ink` is light grey."""
        key = (self.picture_pixel(x, y), ink, background)
        answer = self._ink_cache.get(key)
        if answer is None:
            answer = self._ink_cache[key] = (_distance(key[0], EGA_PALETTE[ink])
                                             < _distance(key[0], EGA_PALETTE[background]))
        return answer

    def ink_points(self, ink, background, x0, y0, x1, y1):
        """Picture pixels in the inclusive rectangle that are ink (see is_ink), as (x, y)."""
        return [(x, y) for y in range(y0, y1 + 1) for x in range(x0, x1 + 1)
                if self.is_ink(x, y, ink, background)]

    # The text screen: cells are 1-based (column 1..80, row 1..25), as the console counts.
    def cell_glyph(self, column, row, ink=LIGHT_GREY, background=BLACK):
        """The ink of one text cell: 14 rows of 8 bits, the leftmost pixel in the highest bit."""
        x0, y0 = (column - 1) * CELL_WIDTH, (row - 1) * CELL_HEIGHT
        rows = []
        for y in range(y0, y0 + CELL_HEIGHT):
            bits = 0
            for x in range(x0, x0 + CELL_WIDTH):
                bits = bits << 1 | self.is_ink(x, y, ink, background)
            rows.append(bits)
        return tuple(rows)

    def cell_has_ink(self, column, row):
        return any(self.cell_glyph(column, row))

    def row_ink(self, row):
        """One character per column of a text row: '#' where the cell has ink, '.' where not."""
        return "".join("#" if self.cell_has_ink(c, row) else "."
                       for c in range(1, TEXT_COLUMNS + 1))


def _distance(a, b):
    return (a[0] - b[0]) ** 2 + (a[1] - b[1]) ** 2 + (a[2] - b[2]) ** 2


def ink_pattern(text):
    """The row_ink pattern a line of text must show: ink for every character but the space."""
    return "".join("." if ch == " " else "#" for ch in text)


class GlyphBook:
    """Glyphs learnt from text known to be on the screen, so that later screens can be read
    character by character without this harness carrying a font of its own."""

    def __init__(self):
        self.glyphs = {}

    def learn(self, shot, column, row, text):
        for offset, ch in enumerate(text):
            if ch != " ":
                self.glyphs.setdefault(ch, shot.cell_glyph(column + offset, row))

    def mismatches(self, shot, column, row, text):
        """Where `text` at (column, row) does not show as expected: a list of
        (column, character, reason); empty when it matches. A space must be blank, a learnt
        character must show its glyph, any other character must show some ink."""
        found = []
        for offset, ch in enumerate(text):
            if column + offset > TEXT_COLUMNS:
                found.append((column + offset, ch, "past the right edge"))
                continue
            glyph = shot.cell_glyph(column + offset, row)
            if ch == " ":
                if any(glyph):
                    found.append((column + offset, ch, "ink where a space belongs"))
            elif ch in self.glyphs:
                if glyph != self.glyphs[ch]:
                    found.append((column + offset, ch, "not the glyph learnt for it"))
            elif not any(glyph):
                found.append((column + offset, ch, "blank cell"))
        return found

    def find(self, shot, text, column=None):
        """The (column, row) pairs where `text` shows, or only rows at `column` if given."""
        pattern = ink_pattern(text)
        hits = []
        for row in range(1, TEXT_ROWS + 1):
            ink = shot.row_ink(row)
            columns = [column] if column else range(1, TEXT_COLUMNS - len(text) + 2)
            for c in columns:
                if ink[c - 1:c - 1 + len(text)] == pattern and \
                        not self.mismatches(shot, c, row, text):
                    hits.append((c, row))
        return hits


# ---------------------------------------------------------------------------------------------
# The program.

def program_path():
    """The program under test: --program, else $BRAKMOR_PROGRAM, else the default build."""
    path = _program_from_command_line or os.environ.get("BRAKMOR_PROGRAM") or _DEFAULT_PROGRAM
    return os.path.abspath(path)


class Program:
    """One run of the program in an X server. Use as a context manager or call close()."""

    HISTORY = 6  # screenshots kept for a failure report

    def __init__(self, server, path=None, cwd=None, args=(), env=None, end_screen=False):
        """Without `end_screen` the program ends with its game (--exit-at-end), as the tests
        of the game expect; with it, the window stays at the end screen."""
        self.server = server
        self.path = os.path.abspath(path or program_path())
        if not os.access(self.path, os.X_OK):
            raise E2EFailure(f"no program at {self.path} (build it, or set BRAKMOR_PROGRAM)")
        self.cwd = cwd or os.path.dirname(self.path)
        self.shots = collections.deque(maxlen=self.HISTORY)
        self.log = []
        self._window = None
        self._stdout = tempfile.TemporaryFile()
        self._stderr = tempfile.TemporaryFile()
        environment = server.environment({"SDL_AUDIODRIVER": "dummy", "SDL_VIDEODRIVER": "x11"})
        # In a sanitizer build, memory errors still end the program, but leak checking is
        # off: libdbus and the modules that Xlib and Mesa load and unload again leave blocks
        # behind at exit that LeakSanitizer can neither attribute nor be told to ignore. The
        # game's own leaks are checked by the unit tests, on the headless host.
        asan_options = environment.get("ASAN_OPTIONS", "")
        environment["ASAN_OPTIONS"] = f"{asan_options}:detect_leaks=0".lstrip(":")
        environment.update(env or {})
        self._started = time.monotonic()
        # A session of its own: the test runner's terminal signals never reach the program.
        if not end_screen:
            args = ["--exit-at-end", *args]
        self.process = subprocess.Popen(
            [self.path, *args], cwd=self.cwd, env=environment, stdin=subprocess.DEVNULL,
            stdout=self._stdout, stderr=self._stderr, start_new_session=True)
        _live_programs.add(self)
        self._note(f"started {self.path} in {self.cwd}, pid {self.process.pid}")

    def _note(self, text):
        self.log.append(f"{time.monotonic() - self._started:8.3f} {text}")

    # Output and status.
    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return self.process.poll() is None

    @property
    def status(self):
        """The exit status, or None while running; -N when signal N ended the process."""
        return self.process.poll()

    def _read(self, file):
        if isinstance(file, bytes):  # kept when the program was closed
            return file
        # pread: the program shares this file's offset, so it must not move under its writes.
        fd = file.fileno()
        return os.pread(fd, os.fstat(fd).st_size, 0)

    @property
    def stdout(self):
        """Everything written to standard output so far, as bytes."""
        return self._read(self._stdout)

    @property
    def stderr(self):
        return self._read(self._stderr)

    def describe(self):
        """Status and output, for failure messages."""
        return (f"status {self.status}\nstdout {self.stdout!r}\n"
                f"stderr {self.stderr[-2000:].decode(errors='replace')}")

    def wait_exit(self, timeout=TIMEOUT):
        """Waits for the program to end and returns its exit status."""
        try:
            status = self.process.wait(timeout)
        except subprocess.TimeoutExpired as error:
            raise E2EFailure(f"program still running after {timeout:.0f} s") from error
        self._note(f"exited with status {status}")
        return status

    def _check_running(self, what):
        if not self.running():
            self._note(f"exited with status {self.status}")
            raise E2EFailure(f"program ended while waiting for {what}:\n{self.describe()}")

    # The window. SDL may replace the first window it shows by another (when the renderer it
    # picks needs a different kind of window), so an id is only trusted once the window has
    # been moved and focused, and is looked up afresh whenever it goes away.
    @property
    def window(self):
        """The window's id; waits for it to appear, puts it at the screen's corner (so that
        screenshots see all of it) and gives it the keyboard focus."""
        if self._window is None:
            self._window = wait_until(self._settle_window, STARTUP_TIMEOUT, 0.1,
                                      f"a window titled {WINDOW_TITLE!r}")
            self._note(f"window {self._window}")
        return self._window

    def _settle_window(self):
        self._check_running("its window")
        # By title and process: a program left over from a failed case never counts.
        done = self.server.tool("xdotool", "search", "--all", "--onlyvisible", "--pid",
                                str(self.pid), "--name", f"^{WINDOW_TITLE}$", check=False)
        ids = [int(word) for word in done.stdout.split()]
        if not ids:
            return None
        window = max(ids)  # the newest, should an old one still be on its way out
        if self.server.tool("xdotool", "windowmove", str(window), "0", "0",
                            check=False).returncode != 0:
            return None
        geometry = self._geometry(window)
        if geometry is None or geometry[:2] != (0, 0):
            return None
        if self.server.tool("xdotool", "windowfocus", "--sync", str(window),
                            check=False).returncode != 0:
            return None
        return window

    def _forget_window(self):
        if self._window is not None:
            self._note(f"window {self._window} went away")
            self._window = None

    def _geometry(self, window):
        """(x, y, width, height) of a window, or None if it does not exist (any more)."""
        done = self.server.tool("xwininfo", "-id", str(window), check=False)
        if done.returncode != 0:
            return None
        text = done.stdout.decode()
        return tuple(int(re.search(pattern, text).group(1)) for pattern in (
            r"Absolute upper-left X:\s*(-?\d+)", r"Absolute upper-left Y:\s*(-?\d+)",
            r"Width:\s*(\d+)", r"Height:\s*(\d+)"))

    def _with_window(self, action, what):
        """Runs action(window_id), which returns a CompletedProcess; looks the window up again
        and retries while the program runs and the window has gone away."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            window = self.window
            done = action(window)
            if done.returncode == 0:
                return done
            self._check_running(what)
            if self._geometry(window) is not None or time.monotonic() >= deadline:
                raise E2EFailure(f"{what} failed: {done.stderr.decode(errors='replace').strip()}")
            self._forget_window()

    def focus(self):
        """Gives the window the keyboard focus (there is no window manager to do it)."""
        self._with_window(lambda w: self.server.tool("xdotool", "windowfocus", "--sync", str(w),
                                                     check=False), "focusing the window")

    def window_size(self):
        """The window's client size as the X server has it."""
        while True:
            geometry = self._geometry(self.window)
            if geometry is not None:
                return geometry[2:]
            self._check_running("the window's size")
            self._forget_window()

    def size_hints(self):
        """The window's WM_NORMAL_HINTS as xprop prints them."""
        return self._with_window(lambda w: self.server.tool("xprop", "-id", str(w),
                                                            "WM_NORMAL_HINTS", check=False),
                                 "reading the size hints").stdout.decode()

    def resize(self, width, height):
        """Resizes the window (there is no window manager to refuse) and waits until the X
        server reports the new size."""
        self._note(f"resize to {width}x{height}")
        self._with_window(lambda w: self.server.tool("xdotool", "windowsize", str(w), str(width),
                                                     str(height), check=False),
                          "resizing the window")
        wait_until(lambda: self.window_size() == (width, height), TIMEOUT, 0.05,
                   f"the window to become {width}x{height}")

    # Input goes through the XTEST extension, as from a real keyboard, to the window that has
    # the focus: events sent straight to a window (xdotool --window) carry no time stamp, and
    # SDL was seen to drop one of them now and then under load.
    def type(self, text, delay_ms=30):
        self._note(f"type {text!r}")
        self._send_input("type", "--delay", str(delay_ms), text)

    def key(self, *keys):
        """Presses keys by X name, e.g. key("Return"), key("Escape"), key("ctrl+c")."""
        self._note(f"key {' '.join(keys)}")
        self._send_input("key", "--delay", "30", *keys)

    def _send_input(self, command, *args):
        self._check_running(f"xdotool {command} {args}")
        self.focus()
        done = self.server.tool("xdotool", command, *args, check=False)
        if done.returncode != 0:
            raise E2EFailure(f"xdotool {command} failed: "
                             f"{done.stderr.decode(errors='replace').strip()}")

    def close_window(self):
        """Asks the window to close, as a window manager's close button does."""
        self._note("close window")
        while not send_window_close(self.server.display, self.window):
            self._check_running("closing the window")
            self._forget_window()

    REPORT_TITLE = "Brakmor: Fehler"

    def report_box(self):
        """The id of the message box with the program's error report, or None. (Found through
        xwininfo: its name is UTF-8 only, which xdotool's search does not read.)"""
        tree = self.server.tool("xwininfo", "-root", "-tree", check=False).stdout.decode()
        found = re.search(rf'^\s*(0x[0-9a-f]+) "{self.REPORT_TITLE}"', tree, re.M)
        return int(found.group(1), 16) if found else None

    def close_report(self):
        """Waits for the box that shows an error report when standard output is no terminal
        (it is not one here) and closes it with Esc, as the user would."""
        box = wait_until(self.report_box, TIMEOUT, 0.05, "the error report's message box")
        self._note(f"report box {box}: Escape")
        self.server.tool("xdotool", "windowfocus", "--sync", str(box), check=False)
        self.server.tool("xdotool", "key", "Escape")
        return box

    def send_signal(self, number):
        self._note(f"signal {signal.Signals(number).name}")
        self._check_running(f"sending signal {number}")
        self.process.send_signal(number)  # never to a stranger that got the number since

    # Pictures.
    def screenshot(self, label=""):
        """Takes a screenshot of the window's client area."""
        deadline = time.monotonic() + TIMEOUT
        while True:
            self._check_running("a screenshot")
            shot = self._capture(self.window, label)
            if shot is not None:
                self.shots.append(shot)
                return shot
            if time.monotonic() >= deadline:
                raise E2EFailure(f"no screenshot in {TIMEOUT:.0f} s: the window keeps going away")
            self._forget_window()

    def _capture(self, window, label):
        """A screenshot of the window, or None when the window went away meanwhile."""
        geometry = self._geometry(window)
        if geometry is None:
            return None
        x, y, width, height = geometry
        if x < 0 or y < 0 or x + width > self.server.size[0] or y + height > self.server.size[1]:
            self.server.tool("xdotool", "windowmove", str(window), "0", "0", check=False)
            return None
        # The area of the screen the window covers, not `import -window ID`: given a window
        # that has just gone away, that asks for a mouse click instead, holding the X server.
        done = self.server.tool("import", "-window", "root", "-crop",
                                f"{width}x{height}+{x}+{y}", "-depth", "8", "ppm:-",
                                check=False)
        if done.returncode != 0:
            raise E2EFailure(f"import failed: {done.stderr.decode(errors='replace').strip()}")
        if self._geometry(window) != geometry:
            return None  # moved, resized or gone while the picture was taken
        return Screenshot.from_ppm(done.stdout, label)

    def wait_for_picture(self, predicate, what, timeout=TIMEOUT):
        """Takes screenshots until predicate(shot) is truthy; returns that screenshot. The
        last screenshot is kept for the failure report when the wait runs out."""
        def look():
            shot = self.screenshot(what)
            return shot if predicate(shot) else None

        return wait_until(look, timeout, 0.05, what)

    def watch_until_exit(self, look, timeout=TIMEOUT):
        """Until the program ends, takes screenshots and gives each to look(shot), which may
        fail the test; returns the exit status. Screenshots that fail because the window just
        went away are skipped."""
        deadline = time.monotonic() + timeout
        while self.running():
            if time.monotonic() >= deadline:
                raise E2EFailure(f"program still running after {timeout:.0f} s")
            try:
                shot = self.screenshot("watching until exit")
            except E2EFailure:
                if self.running() and self._window is not None:
                    time.sleep(0.05)
                continue
            look(shot)
        return self.wait_exit(timeout)

    # The end.
    def close(self):
        """Ends the program if it still runs (keeping a last screenshot for the report)."""
        if self.running():
            if self._window is not None:
                try:
                    self.screenshot("when the test ended")
                except E2EFailure:
                    pass
            self._note("killed at the end of the test")
            self.process.kill()
        try:
            self.process.wait(TIMEOUT)
        except subprocess.TimeoutExpired:
            pass
        if not self.running():
            _live_programs.discard(self)
        for name in ("_stdout", "_stderr"):
            file = getattr(self, name)
            if not isinstance(file, bytes):
                setattr(self, name, self._read(file))
                file.close()

    def save_report(self, folder):
        os.makedirs(folder, exist_ok=True)
        for number, shot in enumerate(self.shots):
            label = re.sub(r"[^A-Za-z0-9]+", "-", shot.label).strip("-")[:60]
            shot.save(os.path.join(folder, f"shot{number}-{label or 'screenshot'}.png"))
        with open(os.path.join(folder, "stdout.bin"), "wb") as file:
            file.write(self.stdout)
        with open(os.path.join(folder, "stderr.bin"), "wb") as file:
            file.write(self.stderr)
        with open(os.path.join(folder, "log.txt"), "w") as file:
            file.write("\n".join(self.log) + f"\nstatus {self.status}\n")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def copy_run_folder(without=(), source=None):
    """A temporary copy of the folder holding the program and its data files, less the named
    files (matched regardless of case, as the game's file names are). Returns the folder; the
    caller removes it (ProgramTestCase does)."""
    source = source or os.path.dirname(program_path())
    folder = tempfile.mkdtemp(prefix="brakmor-run-")
    target = os.path.join(folder, "run")
    shutil.copytree(source, target, symlinks=False)
    for name in without:
        matches = [entry for entry in os.listdir(target) if entry.lower() == name.lower()]
        if not matches:
            shutil.rmtree(folder)
            raise E2EFailure(f"{name} is not in {source}: {sorted(os.listdir(source))}")
        for entry in matches:
            os.remove(os.path.join(target, entry))
    return target


# ---------------------------------------------------------------------------------------------
# What the program shows first: the question for the speed-up, on row 1, the cursor on row 2.

PROMPT = program_texts.PROMPT_LINE
MISSION_FIRST_LINE = program_texts.MISSION_TEXT[0]


def shows_prompt(shot):
    return shot.row_ink(1) == ink_pattern(PROMPT).ljust(TEXT_COLUMNS, ".")


def wait_for_prompt(program):
    return program.wait_for_picture(shows_prompt, "the prompt on row 1")


# ---------------------------------------------------------------------------------------------
# Test cases.

def artifacts_folder():
    return (os.environ.get("BRAKMOR_E2E_ARTIFACTS")
            or os.path.join(tempfile.gettempdir(), "brakmor-e2e-artifacts"))


class ProgramTestCase(unittest.TestCase):
    """A test case with an X server per class and programs that end with each test. When a
    test fails, its programs' last screenshots, output and action logs are saved under
    artifacts_folder()/<test id>/."""

    server: XServer

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.server = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        super().tearDownClass()

    def start_program(self, cwd=None, path=None, args=(), env=None, end_screen=False):
        program = Program(self.server, path=path, cwd=cwd, args=args, env=env,
                          end_screen=end_screen)
        self._programs.append(program)
        self.addCleanup(program.close)
        return program

    def start_in_copy(self, without=(), args=(), end_screen=False):
        """Starts the program from a temporary copy of its run folder, less `without`."""
        folder = copy_run_folder(without)
        self.addCleanup(shutil.rmtree, os.path.dirname(folder), True)
        return self.start_program(cwd=folder, path=os.path.join(folder,
                                                                os.path.basename(program_path())),
                                  args=args, end_screen=end_screen)

    def run(self, result=None):
        self._programs = []
        # Each test starts as a first start: no settings, no best games from the one before.
        for folder in ("config", "data"):
            shutil.rmtree(os.path.join(self.server.user_files, folder), ignore_errors=True)
        if result is None:
            return super().run(result)
        failed_before = len(result.failures) + len(result.errors)
        outcome = super().run(result)
        if len(result.failures) + len(result.errors) > failed_before:
            self._save_reports()
        return outcome

    def _save_reports(self):
        test_id = self.id()
        if test_id.startswith("__main__."):
            script = os.path.splitext(os.path.basename(sys.argv[0]))[0] or "e2e"
            test_id = script + test_id[len("__main__"):]
        base = os.path.join(artifacts_folder(), test_id)
        for number, program in enumerate(self._programs):
            folder = os.path.join(base, f"program{number}")
            try:
                program.save_report(folder)
                sys.stderr.write(f"\n[e2e] report of the failed test in {folder}\n")
            except Exception as error:  # a report must never hide the failure itself
                sys.stderr.write(f"\n[e2e] could not save a report in {folder}: {error}\n")


def main():
    """Entry point of a test file: takes --program PATH off the command line, runs unittest."""
    global _program_from_command_line
    # A test runner's SIGTERM (ctest on a timeout) still runs the clean-up at exit.
    signal.signal(signal.SIGTERM, lambda number, frame: sys.exit(128 + number))
    argv = list(sys.argv)
    for at, argument in enumerate(argv):
        if argument == "--program" and at + 1 < len(argv):
            _program_from_command_line = argv[at + 1]
            del argv[at:at + 2]
            break
        if argument.startswith("--program="):
            _program_from_command_line = argument.split("=", 1)[1]
            del argv[at]
            break
    outcome = unittest.main(argv=argv, verbosity=2, exit=False).result
    # A skipped test never looked at the window: it fails the file as a failed one does.
    if outcome.skipped:
        print(f"{len(outcome.skipped)} tests skipped, which fails the run", file=sys.stderr)
    sys.exit(0 if outcome.wasSuccessful() and not outcome.skipped else 1)
