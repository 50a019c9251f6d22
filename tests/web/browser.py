"""A headless Chromium driven over the DevTools protocol, with the Python standard library only.

The browser talks the protocol over a pipe (--remote-debugging-pipe: it reads commands from
file descriptor 3 and writes replies and events to descriptor 4, each message JSON ended by a
NUL byte), so no WebSocket client is needed. One page is attached with a flat session; events
are kept in order so that a test can wait for them. The pages come from a small HTTP server on
127.0.0.1 that serves one folder.
"""

from __future__ import annotations

import base64
import functools
import http.server
import json
import os
import select
import shutil
import subprocess
import tempfile
import threading
import time
import zlib


class BrowserError(AssertionError):
    """The browser failed or a wait ran out; reported as a test failure."""


def find_chromium() -> str | None:
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class _QuietHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
    }

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def end_headers(self):
        # Every load is a fresh one: a test never sees an earlier build's files.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class SiteServer:
    """Serves `folder` on 127.0.0.1 at a free port while it lives."""

    def __init__(self, folder: str):
        handler = functools.partial(_QuietHandler, directory=folder)
        self._server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self._server.server_address[1]
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def close(self):
        self._server.shutdown()
        self._server.server_close()


class Browser:
    """One headless Chromium with one page."""

    def __init__(self, chromium: str, width: int = 1024, height: int = 900):
        self._profile = tempfile.mkdtemp(prefix="brakmor-chromium-")
        to_browser_read, self._to_browser = os.pipe()
        self._from_browser, from_browser_write = os.pipe()
        arguments = [
            chromium,
            "--headless",
            "--disable-gpu",
            "--disable-quic",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-background-networking",
            "--disable-component-update",
            "--disable-sync",
            "--disable-extensions",
            "--mute-audio",
            "--user-data-dir=" + self._profile,
            "--window-size=%d,%d" % (width, height),
            "--remote-debugging-pipe",
        ]
        # Chromium's sandbox cannot start as root; as any other user it stays on.
        if os.geteuid() == 0:
            arguments.append("--no-sandbox")
        arguments.append("about:blank")

        def place_pipes():
            os.dup2(to_browser_read, 3)
            os.dup2(from_browser_write, 4)

        self._process = subprocess.Popen(
            arguments, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL, pass_fds=(3, 4), preexec_fn=place_pipes)
        os.close(to_browser_read)
        os.close(from_browser_write)
        self._buffer = b""
        self._next_id = 0
        self._events: list[dict] = []
        self.console: list[str] = []
        self._session = None
        self._loads = 0
        targets = self._call("Target.getTargets")["targetInfos"]
        page = next(t for t in targets if t["type"] == "page")
        self._session = self._call("Target.attachToTarget",
                                   targetId=page["targetId"], flatten=True)["sessionId"]
        self.call("Page.enable")
        self.call("Runtime.enable")

    # --- The protocol ----------------------------------------------------------------------

    def _send(self, message: dict):
        data = json.dumps(message).encode() + b"\0"
        while data:
            written = os.write(self._to_browser, data)
            data = data[written:]

    def _receive(self, timeout: float) -> dict | None:
        deadline = time.monotonic() + timeout
        while b"\0" not in self._buffer:
            left = deadline - time.monotonic()
            if left <= 0:
                return None
            ready, _, _ = select.select([self._from_browser], [], [], left)
            if not ready:
                return None
            chunk = os.read(self._from_browser, 1 << 20)
            if not chunk:
                raise BrowserError("the browser closed its pipe (exit %s)" % self._process.poll())
            self._buffer += chunk
        message, self._buffer = self._buffer.split(b"\0", 1)
        return json.loads(message)

    def _note_event(self, message: dict):
        method = message.get("method")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            self.console.append(" ".join(str(a.get("value", a.get("description", "")))
                                         for a in params.get("args", [])))
        elif method == "Runtime.exceptionThrown":
            details = params.get("exceptionDetails", {})
            self.console.append("exception: " + str(details.get("exception", {}).get(
                "description", details.get("text"))))
        self._events.append(message)

    def _call(self, method: str, timeout: float = 30.0, **params):
        self._next_id += 1
        message = {"id": self._next_id, "method": method, "params": params}
        if self._session is not None:
            message["sessionId"] = self._session
        self._send(message)
        deadline = time.monotonic() + timeout
        while True:
            reply = self._receive(max(0.0, deadline - time.monotonic()))
            if reply is None:
                raise BrowserError("no reply to %s within %.0f s" % (method, timeout))
            if reply.get("id") == self._next_id:
                if "error" in reply:
                    raise BrowserError("%s failed: %s" % (method, reply["error"]))
                return reply.get("result", {})
            self._note_event(reply)

    call = _call

    def pump(self, seconds: float = 0.0):
        """Takes in the events that arrive within `seconds`."""
        deadline = time.monotonic() + seconds
        while True:
            message = self._receive(max(0.0, deadline - time.monotonic()))
            if message is None:
                return
            self._note_event(message)

    def close(self):
        try:
            self._send({"id": 0, "method": "Browser.close"})
            self._process.wait(timeout=10)
        except Exception:  # noqa: BLE001 - closing must not hide the test's own failure
            self._process.kill()
            self._process.wait()
        os.close(self._to_browser)
        os.close(self._from_browser)
        shutil.rmtree(self._profile, ignore_errors=True)

    # --- What tests do ----------------------------------------------------------------------

    def navigate(self, url: str, test_options: dict | None = None):
        """Opens `url`; with `test_options`, the page's test options (window.brakmorTestOptions,
        set before its scripts run) for this one load: reloads and later pages have none."""
        self._events.clear()
        self.console.clear()
        if not test_options:
            self.call("Page.navigate", url=url)
            return
        self._loads += 1
        options = {name: str(value) for name, value in test_options.items()}
        script = self.call("Page.addScriptToEvaluateOnNewDocument", source=(
            "window.brakmorTestOptions = %s; window.brakmorTestLoad = %d;"
            % (json.dumps(options), self._loads)))["identifier"]
        try:
            self.call("Page.navigate", url=url)
            self.wait_for("window.brakmorTestLoad === %d" % self._loads, what="the page loading")
        finally:
            self.call("Page.removeScriptToEvaluateOnNewDocument", identifier=script)

    def evaluate(self, expression: str):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserError("%s threw: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression: str, timeout: float = 20.0, what: str | None = None):
        """Evaluates `expression` until it is truthy and returns its value. While a page is
        still loading, what the expression reads may not be there yet (no body, no Module), so
        an expression that throws counts as not yet; the last error is told at the timeout."""
        deadline = time.monotonic() + timeout
        error = None
        while True:
            try:
                value = self.evaluate(expression)
                error = None
            except BrowserError as thrown:
                value, error = None, thrown
            if value:
                return value
            if time.monotonic() > deadline:
                raise BrowserError("waited %.0f s for %s; console: %s%s"
                                   % (timeout, what or expression, self.console[-10:],
                                      "; it threw: %s" % error if error else ""))
            self.pump(0.05)

    def press(self, key: str, text: str | None = None, code: str = "", key_code: int = 0,
              modifiers: int = 0):
        """One key as the keyboard sends it: down (with its text, if it types one), up."""
        down = {"type": "keyDown" if text else "rawKeyDown", "key": key, "code": code,
                "windowsVirtualKeyCode": key_code, "modifiers": modifiers}
        if text:
            down["text"] = text
            down["unmodifiedText"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=key_code, modifiers=modifiers)

    def type_text(self, text: str):
        for character in text:
            if character == "\r":
                self.press("Enter", "\r", "Enter", 13)
            else:
                upper = character.upper()
                code = ("Key" + upper) if upper.isascii() and upper.isalpha() else (
                    ("Digit" + character) if character.isdigit() else "")
                self.press(character, character, code, ord(upper) if upper.isascii() else 0)

    # --- Touch screens ---------------------------------------------------------------------

    def emulate_phone(self, width: int, height: int, scale: float = 3.0):
        """A phone's screen (CSS pixels) with touch input, as the DevTools' device mode has it."""
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=scale, mobile=True)
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def emulate_desktop(self, width: int | None = None, height: int | None = None):
        """The browser's own window, or a desktop screen of `width` x `height` CSS pixels."""
        if width:
            self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                      deviceScaleFactor=1, mobile=False)
        else:
            self.call("Emulation.clearDeviceMetricsOverride")
        self.call("Emulation.setTouchEmulationEnabled", enabled=False)
        self.call("Emulation.setSafeAreaInsetsOverride", insets={})

    def emulate_safe_area(self, top: int = 0, right: int = 0, bottom: int = 0, left: int = 0):
        """A screen's notch and rounded corners, as env(safe-area-inset-*) tells a page."""
        self.call("Emulation.setSafeAreaInsetsOverride",
                  insets={"top": top, "right": right, "bottom": bottom, "left": left})

    def center_of(self, selector: str) -> tuple[float, float]:
        box = self.evaluate("(function (r) { return [r.left + r.width / 2, r.top + r.height / 2,"
                            " r.width, r.height]; })(document.querySelector(%s)"
                            ".getBoundingClientRect())" % json.dumps(selector))
        if box[2] <= 0 or box[3] <= 0:
            raise BrowserError("%s is not shown" % selector)
        return box[0], box[1]

    def touch(self, kind: str, points: list[tuple[float, float]]):
        """One touch event: the fingers on the screen after it (touchStart, touchMove,
        touchEnd), each a point in CSS pixels, the first finger first."""
        self.call("Input.dispatchTouchEvent", type=kind,
                  touchPoints=[{"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)])

    def tap(self, x: float, y: float):
        self.touch("touchStart", [(x, y)])
        self.touch("touchEnd", [])

    def tap_on(self, selector: str):
        self.tap(*self.center_of(selector))

    def canvas_pixels(self, selector: str = "#screen") -> tuple[int, int, bytes]:
        """The canvas's own pixels (not the scaled view): width, height, RGB bytes."""
        data_url = self.evaluate("document.querySelector(%s).toDataURL('image/png')"
                                 % json.dumps(selector))
        return decode_png(base64.b64decode(data_url.split(",", 1)[1]))

    def screenshot(self, path: str):
        data = self.call("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as out:
            out.write(base64.b64decode(data))


def decode_png(data: bytes) -> tuple[int, int, bytes]:
    """Width, height and RGB bytes of an 8-bit RGB or RGBA PNG without interlacing."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    position = 8
    compressed = b""
    width = height = 0
    channels = 0
    while position < len(data):
        length = int.from_bytes(data[position:position + 4], "big")
        kind = data[position + 4:position + 8]
        body = data[position + 8:position + 8 + length]
        position += 12 + length
        if kind == b"IHDR":
            width = int.from_bytes(body[0:4], "big")
            height = int.from_bytes(body[4:8], "big")
            depth, colour, interlace = body[8], body[9], body[12]
            if depth != 8 or colour not in (2, 6) or interlace != 0:
                raise ValueError("unsupported PNG: depth %d, colour %d" % (depth, colour))
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            compressed += body
        elif kind == b"IEND":
            break
    raw = zlib.decompress(compressed)
    stride = width * channels
    previous = bytearray(stride)
    rgb = bytearray()
    for y in range(height):
        start = y * (stride + 1)
        kind = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            upper_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - upper_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upper_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else upper_left)
                line[i] = (line[i] + predictor) & 0xFF
        previous = line
        if channels == 3:
            rgb += line
        else:
            for x in range(width):
                rgb += line[x * 4:x * 4 + 3]
    return width, height, bytes(rgb)
