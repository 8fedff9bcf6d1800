"""The browser build in a real browser: Debian's chromium, headless, driven
over its DevTools protocol (python3-websocket).

serve(folder) serves a packed game (scripts/package --web) on 127.0.0.1;
Browser(url) opens it in a fresh headless chromium and offers what the
desktop tests have from the harness: the console lines (`lines`, as
(monotonic time, text)), keys and clicks, frame counting, screenshots and the
end of the game (`exit_status`). A key is held for two frames and at least
100 ms, since raylib reads the key state once a frame.
"""
import base64
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket

CHROMIUM_FLAGS = [
    "--headless=new", "--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
    "--autoplay-policy=no-user-gesture-required", "--no-first-run", "--no-default-browser-check",
    "--disable-background-timer-throttling", "--disable-renderer-backgrounding",
    "--disable-backgrounding-occluded-windows", "--remote-allow-origins=*", "--mute-audio",
]
MIN_HOLD = 0.1
KEEP_CANVAS = """(function () {
  var getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, attributes) {
    if (/webgl/.test(type)) attributes = Object.assign({}, attributes || {}, { preserveDrawingBuffer: true });
    return getContext.call(this, type, attributes);
  };
})();"""

# DOM key values and Windows key codes (which the browser's GLFW reads) of
# the X key names the desktop tests use.
KEYS = {
    "Return": ("Enter", "Enter", 13), "Escape": ("Escape", "Escape", 27), "space": (" ", "Space", 32),
    "Up": ("ArrowUp", "ArrowUp", 38), "Down": ("ArrowDown", "ArrowDown", 40),
    "Left": ("ArrowLeft", "ArrowLeft", 37), "Right": ("ArrowRight", "ArrowRight", 39),
    "F11": ("F11", "F11", 122), "Control_L": ("Control", "ControlLeft", 17),
}


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map, **{".wasm": "application/wasm"})

    def log_message(self, *args):
        pass


def serve(folder):
    """A static web server on the folder; returns (server, base URL)."""
    handler = lambda *a, **k: Quiet(*a, directory=folder, **k)  # noqa: E731
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, "http://127.0.0.1:%d/" % server.server_address[1]


def chromium():
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class BrowserFailure(AssertionError):
    pass


class Browser:
    """One headless chromium on one page; use as a context manager."""

    def __init__(self, url, width=1280, height=720, timeout=60, profile=None, autoplay=True):
        self.url = url
        self.autoplay = autoplay  # False: the browser's own rule, sound waits for the player's input
        self.size = (width, height)
        self.timeout = timeout
        self.lines = []        # (monotonic time, text) of each console line
        self.errors = []       # uncaught exceptions of the page
        self.started = None
        self._proc = None
        self._profile = profile     # kept when given: IndexedDB lasts across runs
        self._ws = None
        self._next_id = 0
        self._replies = {}
        self._cond = threading.Condition()

    # -- life cycle -----------------------------------------------------------

    def __enter__(self):
        self._own_profile = self._profile is None
        if self._own_profile:
            self._profile = tempfile.mkdtemp(prefix="emaki-chromium.")
        flags = [f for f in CHROMIUM_FLAGS if self.autoplay or not f.startswith("--autoplay-policy=")]
        argv = [chromium()] + flags + [
            "--remote-debugging-port=0", "--user-data-dir=" + self._profile,
            "--window-size=%d,%d" % self.size, "about:blank"]
        self._proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE, start_new_session=True)
        port = None
        deadline = time.monotonic() + 30
        while port is None:
            line = self._proc.stderr.readline().decode(errors="replace")
            if not line and self._proc.poll() is not None:
                raise BrowserFailure("chromium ended before it listened")
            found = re.search(r"DevTools listening on ws://[^:]+:(\d+)/", line)
            if found:
                port = int(found.group(1))
            if time.monotonic() > deadline:
                raise BrowserFailure("chromium did not listen within 30 s")
        threading.Thread(target=self._drain, daemon=True).start()
        with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port, timeout=10) as reply:
            targets = json.load(reply)
        page = next(t for t in targets if t.get("type") == "page")
        self._ws = websocket.create_connection(page["webSocketDebuggerUrl"], timeout=60, suppress_origin=True)
        threading.Thread(target=self._read, daemon=True).start()
        self.call("Runtime.enable")
        self.call("Page.enable")
        # The canvas keeps its last frame, so that a screenshot reads exactly
        # the frame the engine ended last (the compositor's own screenshots
        # wait for a frame of their own, long after).
        self.call("Page.addScriptToEvaluateOnNewDocument", source=KEEP_CANVAS)
        self.call("Emulation.setDeviceMetricsOverride", width=self.size[0], height=self.size[1],
                  deviceScaleFactor=1, mobile=False)
        self.started = time.monotonic()
        self.call("Page.navigate", url=self.url)
        return self

    def __exit__(self, *exc):
        try:
            if self._ws:
                self._ws.close()
        finally:
            if self._proc and self._proc.poll() is None:
                self._proc.terminate()
                try:
                    self._proc.wait(10)
                except subprocess.TimeoutExpired:
                    self._proc.kill()
                    self._proc.wait()
            if self._own_profile:
                shutil.rmtree(self._profile, ignore_errors=True)

    def _drain(self):
        for _ in self._proc.stderr:
            pass

    def _read(self):
        while True:
            try:
                message = json.loads(self._ws.recv())
            except Exception:
                with self._cond:
                    self._replies[None] = "closed"
                    self._cond.notify_all()
                return
            method = message.get("method")
            if method == "Runtime.consoleAPICalled":
                args = message["params"].get("args", [])
                text = " ".join(str(a.get("value", a.get("description", ""))) for a in args)
                with self._cond:
                    for line in text.split("\n"):
                        self.lines.append((time.monotonic(), line))
                    self._cond.notify_all()
            elif method == "Runtime.exceptionThrown":
                details = message["params"]["exceptionDetails"]
                self.errors.append(details.get("exception", {}).get("description") or details.get("text"))
            elif "id" in message:
                with self._cond:
                    self._replies[message["id"]] = message
                    self._cond.notify_all()

    def call(self, method, **params):
        with self._cond:
            self._next_id += 1
            ident = self._next_id
        self._ws.send(json.dumps({"id": ident, "method": method, "params": params}))
        deadline = time.monotonic() + 60
        with self._cond:
            while ident not in self._replies:
                if None in self._replies:
                    raise BrowserFailure("the DevTools connection closed during " + method)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserFailure("no answer to " + method)
                self._cond.wait(left)
            reply = self._replies.pop(ident)
        if "error" in reply:
            raise BrowserFailure("%s: %s" % (method, reply["error"]))
        return reply.get("result", {})

    def evaluate(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise BrowserFailure("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def evaluate_async(self, expression):
        """The value a promise that the expression makes resolves to."""
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=True)
        if "exceptionDetails" in result:
            raise BrowserFailure("%s: %s" % (expression, result["exceptionDetails"].get("text")))
        return result["result"].get("value")

    def reload(self):
        """Loads the page again (the console lines so far are kept)."""
        self.evaluate("window.emakiOldPage = true")
        self.call("Page.reload", ignoreCache=True)
        deadline = time.monotonic() + 30
        while True:
            try:
                if not self.evaluate("window.emakiOldPage === true"):
                    return
            except BrowserFailure:
                pass  # between the two documents
            if time.monotonic() > deadline:
                raise BrowserFailure("the page did not load again within 30 s")
            time.sleep(0.05)

    # -- what the page shows ----------------------------------------------------

    @property
    def log(self):
        return "".join(text + "\n" for _, text in self.lines)

    def tail(self, n=40):
        return "\n".join(text for _, text in self.lines[-n:]) + ("\npage errors: %s" % self.errors
                                                                  if self.errors else "")

    def exit_status(self):
        """The engine's exit status once the game has ended, else None."""
        return self.evaluate("window.emakiPage && emakiPage.ended ? emakiPage.exitStatus : null")

    def wait_exit(self, timeout=30):
        """The engine's exit status, waiting for the game to end."""
        deadline = time.monotonic() + timeout
        while self.exit_status() is None:
            if time.monotonic() > deadline:
                raise BrowserFailure("the game did not end within %s s\n%s" % (timeout, self.tail()))
            time.sleep(0.05)
        return self.exit_status()

    def frames(self):
        return self.evaluate("(window.Module && Module.emakiFrames) || 0")

    def wait_for_line(self, marker, timeout=30):
        deadline = time.monotonic() + timeout
        with self._cond:
            while not any(marker in text for _, text in self.lines):
                left = deadline - time.monotonic()
                if left <= 0:
                    raise BrowserFailure("waited %s s for %r\n%s" % (timeout, marker, self.tail()))
                self._cond.wait(min(left, 0.2))

    def wait_frames(self, count=2, timeout=10, until_exit=False):
        """Waits until the engine has ended `count` more frames; `timeout`
        bounds the wait for each next one."""
        start = last = self.frames()
        moved = time.monotonic()
        while last - start < count:
            time.sleep(0.01)
            now = self.frames()
            if now != last:
                last, moved = now, time.monotonic()
            elif self.exit_status() is not None:
                if until_exit:
                    return
                raise BrowserFailure("the game ended while waiting for frames\n" + self.tail())
            elif time.monotonic() - moved > timeout:
                raise BrowserFailure("no frame for %s s\n%s" % (timeout, self.tail()))

    def screenshot(self):
        """The game's canvas as a PNG file's bytes, at the canvas's own size."""
        url = self.evaluate("document.getElementById('canvas').toDataURL('image/png')")
        return base64.b64decode(url.split(",", 1)[1])

    # -- input ----------------------------------------------------------------------

    def key_down(self, name):
        key, code, vk = KEYS[name]
        self.call("Input.dispatchKeyEvent", type="rawKeyDown", key=key, code=code,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)

    def key_up(self, name):
        key, code, vk = KEYS[name]
        self.call("Input.dispatchKeyEvent", type="keyUp", key=key, code=code,
                  windowsVirtualKeyCode=vk, nativeVirtualKeyCode=vk)

    def key(self, name, frames=2):
        """Presses and releases a key, held for `frames` frames and at least
        MIN_HOLD s, then waits as long again before any next press."""
        self.key_down(name)
        self._hold(frames)
        self.key_up(name)
        self._hold(frames)

    def _hold(self, frames):
        started = time.monotonic()
        self.wait_frames(frames, until_exit=True)
        left = MIN_HOLD - (time.monotonic() - started)
        if left > 0:
            time.sleep(left)

    def move(self, x, y):
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=x, y=y)

    def click(self, x, y, button=1, frames=2):
        self.move(x, y)
        self.call("Input.dispatchMouseEvent", type="mousePressed", x=x, y=y, button="left", clickCount=1)
        self._hold(frames)
        self.call("Input.dispatchMouseEvent", type="mouseReleased", x=x, y=y, button="left", clickCount=1)
        self._hold(frames)
