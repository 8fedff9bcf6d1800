"""End-to-end harness: runs the real emaki in a temporary game folder under a
private Xvfb, reads its console, injects keys and clicks, reads window pixels.

    import harness
    game = harness.Game(files={"menu.lua": ..., "game.lua": ...},
                        assets={"bg.png": harness.png(4, 4, (255, 0, 0, 255))})
    with game.run() as run:
        run.wait_for_line("Game initializing.")
        run.key("Return"); run.click(100, 200)
        self.assertEqual(run.pixel(10, 10), (0, 0, 0))
        self.assertEqual(run.wait_exit(), 0)

Files not given get defaults: conf/settings.conf from settings(), a menu.lua
that starts the game on its first frame, a game.lua that ends the run on its
first frame by chaining to a missing script, and the images box.png,
circle.png and icon.png.

One Xvfb (and, when asked for, one PulseAudio daemon) is shared by all runs of
a test process and stopped when it exits. Each run starts emaki in its own
process group, which is killed when the run ends, times out or fails.
Input goes through the XTEST extension, like xdotool; with no window manager
the keyboard focus follows the pointer, so the pointer is moved into the window
before each key. Where the pointer rests never depends on earlier runs or on
where the window opens: each run parks it at the screen's top-left corner
before emaki starts, and a key brings it to the window's top-left corner
(POINTER_REST), away from anything a test points at, unless the test moved it
into the window itself. A key or button is held until the window has presented two
frames, so the engine, which polls input once per frame, sees it whatever the
load; frames are counted through the DAMAGE extension. raylib and libVLC get
one defined audio output per run (see Game), libVLC from a private copy of
its plugin folder (see libvlc_folder).
"""
import atexit
import glob
import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib

try:
    import Xlib  # noqa: F401
except ImportError:  # a Python of its own (pyenv, venv) does not see Debian's modules
    sys.path.append("/usr/lib/python3/dist-packages")
from Xlib import X, XK, display as xdisplay, error as xerror
from Xlib.ext import damage, xtest
from Xlib.protocol import event as xevent

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.environ.get("EMAKI_SOURCE_DIR") or os.path.normpath(os.path.join(HERE, "..", ".."))
EMAKI = os.environ.get("EMAKI_BIN") or os.path.join(SOURCE_DIR, "build", "emaki")
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
SCREEN = (2560, 1600)  # larger than any window the tests open
LOG_PREFIX = "INFO: ENGINE: "
ERROR_PREFIX = "[ERROR] Engine stops Lua execution according to error code: "
SHUTDOWN_LINES = ["Exiting. See ya'!", "unloading animations", "unloading font",
                  "unloading characters", "unloading backgrounds"]
# Every wait and run time-out is multiplied by this (for slow machines and
# sanitizer builds): EMAKI_E2E_TIME_SCALE=3 python3 test_x.py
TIME_SCALE = float(os.environ.get("EMAKI_E2E_TIME_SCALE") or 1)
POINTER_REST = (0, 0)  # window position the pointer is brought to for keys
FRAME_GAP_MS = 6      # damage closer than this (server time) belongs to one present
MIN_HOLD = 0.05       # seconds a key or button is held (and released) at least
SANITIZER_MARKERS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                     "WARNING: ThreadSanitizer", "SUMMARY: UndefinedBehaviorSanitizer")

# A menu that starts the game on its first frame, and a game script that ends
# the run on its first frame (a missing script stops the engine in order).
MENU_START_GAME = "function EventLoop()\n    setGameState(2)\nend\n"
GAME_END = 'function EventLoop()\n    loadScript("no-such-script.lua")\nend\n'
# Lua helpers to put in front of a script (LUA_LOG + text). They share the
# script's first line, so line numbers in error messages stay as written:
# log(...) writes its arguments (any values) as one flushed console line;
# exists(name) tells whether a file exists (see Run.touch).
LUA_LOG = ('local function _t(...) local o = {} for i = 1, select("#", ...) do o[i] = tostring((select(i, ...))) end '
           'return table.concat(o) end '
           'function log(...) io.write(_t(...), "\\n") io.stdout:flush() end '
           'function exists(name) local f = io.open(name) if f then f:close() return true end return false end ')


# ---------------------------------------------------------------------------
# Images and settings
# ---------------------------------------------------------------------------

def png(width, height, rgba=(255, 255, 255, 255)):
    """An RGBA PNG of the given size. `rgba` is a colour tuple (RGB or RGBA)
    or a callable (x, y) -> colour tuple."""
    def px(c):
        return bytes(c) if len(c) == 4 else bytes(c) + b"\xff"
    if callable(rgba):
        rows = b"".join(b"\x00" + b"".join(px(rgba(x, y)) for x in range(width)) for y in range(height))
    else:
        rows = (b"\x00" + px(rgba) * width) * height

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def wav(seconds=1.0, frequency=440.0, rate=22050, volume=0.3):
    """A mono 16-bit WAV file holding a sine tone (silence for frequency 0)."""
    import io
    import math
    import wave
    frames = int(seconds * rate)
    amp = int(32767 * volume)
    data = b"".join(struct.pack("<h", int(amp * math.sin(2 * math.pi * frequency * i / rate)))
                    for i in range(frames))
    out = io.BytesIO()
    with wave.open(out, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(data)
    return out.getvalue()


DEFAULT_SETTINGS = {
    "SCRIPT": "game.lua",
    "MENU_SCRIPT": "menu.lua",
    "TITLE": "Emaki test",
    "ICON": "icon.png",
    "DIALOG_END_INDICATOR": "circle.png",
    "DIALOG_BOX": "box.png",
    "FALLBACK_FONT": FONT,
    "DEV_SCREEN_WIDTH": 1280,
    "DEV_SCREEN_HEIGHT": 720,
    "SCREEN_WIDTH": 1280,
    "SCREEN_HEIGHT": 720,
    "DEFAULT_FULLSCREEN": "false",
}


def settings(**overrides):
    """settings.conf text: the defaults above with overrides by line prefix
    (without the colon, any case: SCREEN_WIDTH=1920 or screen_width=1920).
    A value of None leaves that line out."""
    values = dict(DEFAULT_SETTINGS)
    for key, value in overrides.items():
        key = key.upper()
        if key not in values:
            raise KeyError("unknown setting " + key)
        values[key] = value
    return "".join("%s: %s\n" % (k, v) for k, v in values.items() if v is not None)


default_settings = settings


def default_assets():
    return {
        "box.png": png(48, 48, lambda x, y: (40, 40, 90, 230) if 4 <= x < 44 and 4 <= y < 44 else (220, 220, 255, 255)),
        "circle.png": png(32, 32, lambda x, y: (255, 255, 255, 255) if (x - 15.5) ** 2 + (y - 15.5) ** 2 < 225 else (0, 0, 0, 0)),
        "icon.png": png(32, 32, (200, 60, 60, 255)),
    }


# ---------------------------------------------------------------------------
# Log helpers
# ---------------------------------------------------------------------------

def engine_lines(log):
    """The engine's own lines of a log, in order: log lines without their
    prefix, and the plain script error line as it is."""
    out = []
    for line in log.splitlines():
        if line.startswith(LOG_PREFIX):
            out.append(line[len(LOG_PREFIX):])
        elif line.startswith(ERROR_PREFIX):
            out.append(line)
    return out


def check_order(lines, expected):
    """Each entry of `expected` (a text, matched as a whole line, or a compiled
    regex, searched) must match a line of `lines`, in that order. Returns the
    index of the line matched last; raises AssertionError naming the first
    entry not found."""
    i = 0
    last = -1
    for want in expected:
        while i < len(lines) and not _matches(want, lines[i], whole=True):
            i += 1
        if i == len(lines):
            shown = "\n".join(lines[max(0, last - 5):last + 40])
            raise AssertionError("expected %r after line %d; lines from there:\n%s" % (
                want if isinstance(want, str) else want.pattern, last, shown))
        last = i
        i += 1
    return last


def _matches(want, line, whole=False):
    if isinstance(want, str):
        return line == want if whole else want in line
    return want.search(line) is not None


# ---------------------------------------------------------------------------
# Shared services: Xvfb and PulseAudio, one each per test process
# ---------------------------------------------------------------------------

# A small process that outlives a test process killed from outside (a ctest
# time-out) and then kills the process groups it was told about: Xvfb,
# PulseAudio and any emaki still running. It learns of them through its
# standard input and acts when that closes, whatever way this process ends.
_REAPER = """
import os, signal, sys
groups = set()
for line in sys.stdin:
    verb, _, pgid = line.partition(" ")
    (groups.add if verb == "add" else groups.discard)(int(pgid))
for pgid in groups:
    try:
        os.killpg(pgid, signal.SIGKILL)
    except OSError:
        pass
"""
_reaper = None


def _reap_later(proc, verb="add"):
    global _reaper
    if _reaper is None:
        _reaper = subprocess.Popen([sys.executable, "-c", _REAPER], stdin=subprocess.PIPE, text=True,
                                   start_new_session=True)
    _reaper.stdin.write("%s %d\n" % (verb, proc.pid))
    _reaper.stdin.flush()


_services = {}
_scratch = None


def _scratch_dir():
    global _scratch
    if _scratch is None:
        _scratch = tempfile.mkdtemp(prefix="emaki-e2e-")
    return _scratch


def _stop_services():
    for name in ("pulse", "xvfb"):
        proc = _services.pop(name, None)
        if proc and proc.poll() is None:
            proc.terminate()
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
        if proc and proc.stderr:
            proc.stderr.close()
    if _reaper is not None:
        _reaper.stdin.close()
        _reaper.wait()
    if _scratch:
        if os.environ.get("EMAKI_KEEP_RUNS"):
            sys.stderr.write("harness: game folders kept in %s\n" % _scratch)
        else:
            shutil.rmtree(_scratch, ignore_errors=True)


atexit.register(_stop_services)


def xvfb_display():
    """The display name of this process's Xvfb, started on first use."""
    if "xvfb" in _services:
        return _services["display"]
    read_fd, write_fd = os.pipe()
    proc = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "%dx%dx24" % SCREEN, "-nolisten", "tcp", "-noreset"],
        pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    os.close(write_fd)
    _services["xvfb"] = proc
    _reap_later(proc)
    number = b""
    deadline = time.monotonic() + 30
    with os.fdopen(read_fd, "rb") as pipe:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([pipe], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(pipe.fileno(), 64) if ready else b""
            if not chunk:
                raise RuntimeError("Xvfb did not start (exit status %s)" % proc.poll())
            number += chunk
    _services["display"] = ":" + number.decode().strip()
    return _services["display"]


def alsa_null_config():
    """An ALSA configuration whose default device is the null device."""
    path = os.path.join(_scratch_dir(), "asound-null.conf")
    if not os.path.exists(path):
        with open(path, "w") as f:
            f.write("pcm.!default { type null }\n")
    return path


def alsa_empty_config():
    """An ALSA configuration that defines no device."""
    path = os.path.join(_scratch_dir(), "asound-empty.conf")
    if not os.path.exists(path):
        with open(path, "w") as f:
            f.write("# no devices\n")
    return path


def pulse_env():
    """Environment that points clients at this process's private PulseAudio
    daemon (null sink only), started on first use."""
    base = os.path.join(_scratch_dir(), "pulse")
    env = {
        "XDG_RUNTIME_DIR": os.path.join(base, "run"),
        "PULSE_RUNTIME_PATH": os.path.join(base, "run", "pulse"),
        "PULSE_STATE_PATH": os.path.join(base, "state"),
        "PULSE_SERVER": "unix:" + os.path.join(base, "run", "pulse", "native"),
        "PULSE_COOKIE": os.path.join(base, "cookie"),
    }
    if "pulse" not in _services:
        for d in ("run/pulse", "state", "home"):
            os.makedirs(os.path.join(base, d), exist_ok=True)
        os.chmod(os.path.join(base, "run"), 0o700)
        daemon_env = dict(os.environ, HOME=os.path.join(base, "home"), XDG_CONFIG_HOME=os.path.join(base, "home"), **env)
        daemon_env.pop("PULSE_SERVER")
        proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no",
             "--system=no", "--realtime=no", "--high-priority=no", "--log-target=stderr", "--log-level=error",
             "-L", "module-null-sink",
             "-L", "module-native-protocol-unix auth-anonymous=1 socket=" + env["PULSE_SERVER"][5:]],
            env=daemon_env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, start_new_session=True)
        _services["pulse"] = proc
        _reap_later(proc)
        deadline = time.monotonic() + 20
        while not os.path.exists(env["PULSE_SERVER"][5:]):
            if proc.poll() is not None:
                raise RuntimeError("pulseaudio did not start: " + proc.stderr.read().decode(errors="replace"))
            if time.monotonic() > deadline:
                raise RuntimeError("pulseaudio did not create its socket in time")
            time.sleep(0.02)
    return env


# ---------------------------------------------------------------------------
# libVLC's plugins: a private folder per audio mode
# ---------------------------------------------------------------------------

# libVLC 3 reads its plugins from "vlc/plugins" beside the libvlccore it runs
# from; VLC_PLUGIN_PATH only adds folders to that one. A copy of libvlccore in
# a folder of ours, found first through LD_LIBRARY_PATH, makes our folder the
# one it reads: symbolic links to the system's plugins (and its plugin cache),
# but only the audio output the run's audio mode names, so that libVLC never
# picks an output for itself (it would try PulseAudio first, whose client
# library starts a thread of its own even to fail). With no audio (None) it
# gets the ALSA output, which finds no device in the run's empty ALSA
# configuration: libVLC plays the picture and drops the sound. (A folder with
# no audio output at all made LeakSanitizer's exit check crash now and then.)
# `plugins`, when given, keeps only those plugins (paths relative to
# the plugin folder), for runs that must not load the rest (valgrind).
LIBVLC_AUDIO_OUTPUTS = {"alsa": "audio_output/libalsa_plugin.so", "pulse": "audio_output/libpulse_plugin.so",
                        None: "audio_output/libalsa_plugin.so"}
_libvlc_folders = {}


def _libvlccore():
    """Path of the libvlccore the engine loads, or None."""
    out = ""
    try:
        out = subprocess.run(["ldd", EMAKI], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.SubprocessError):
        pass
    if "libvlccore" not in out:  # not a program (a wrapper script): ask the loader's cache
        try:
            out = subprocess.run(["/sbin/ldconfig", "-p"], capture_output=True, text=True, timeout=30).stdout
        except (OSError, subprocess.SubprocessError):
            return None
    for line in out.splitlines():
        if "libvlccore.so" in line and "=>" in line:
            path = line.split("=>")[1].split()[0]
            if os.path.isfile(path):
                return path
    return None


def libvlc_folder(audio, plugins=None):
    """The folder to put first in LD_LIBRARY_PATH for libVLC to use only the
    given plugins and audio output (made once per test process), or None
    when no libVLC is found."""
    key = (audio, tuple(sorted(plugins)) if plugins else None)
    if key in _libvlc_folders:
        return _libvlc_folders[key]
    core = _libvlccore()
    if core is None:
        _libvlc_folders[key] = None
        return None
    system = os.path.join(os.path.dirname(os.path.realpath(core)), "vlc", "plugins")
    folder = tempfile.mkdtemp(prefix="libvlc-%s-" % (audio or "silent"), dir=_scratch_dir())
    shutil.copy(core, os.path.join(folder, os.path.basename(core)))
    mine = os.path.join(folder, "vlc", "plugins")
    os.makedirs(mine)
    audio_output = LIBVLC_AUDIO_OUTPUTS[audio]
    for category in sorted(os.listdir(system)):
        source = os.path.join(system, category)
        if not os.path.isdir(source):
            continue
        if plugins is None and category != "audio_output":
            os.symlink(source, os.path.join(mine, category))
            continue
        os.makedirs(os.path.join(mine, category))
        for name in sorted(os.listdir(source)):
            relative = category + "/" + name
            wanted = relative == audio_output if category == "audio_output" else plugins is None or relative in plugins
            if wanted:
                os.symlink(os.path.join(source, name), os.path.join(mine, relative))
    # The cache spares libVLC from opening every plugin to learn what it
    # does; entries for plugins that are not in the folder are not used.
    if os.path.isfile(os.path.join(system, "plugins.dat")):
        shutil.copy(os.path.join(system, "plugins.dat"), os.path.join(mine, "plugins.dat"))
    _libvlc_folders[key] = folder
    return folder


# ---------------------------------------------------------------------------
# A game folder and its runs
# ---------------------------------------------------------------------------

_preload_cache = {}


def sanitizer_preload(binary):
    """LD_PRELOAD for a program built with AddressSanitizer, or "".

    Mesa's software GL driver is loaded with dlopen and unloaded when the window
    closes, so its leaks reach the leak check with unsymbolized frames that no
    suppression can match. Preloading it keeps it loaded to the end (the
    sanitizer's runtime must still come first)."""
    if binary in _preload_cache:
        return _preload_cache[binary]
    preload = ""
    try:
        out = subprocess.run(["ldd", binary], capture_output=True, text=True, timeout=30).stdout
    except (OSError, subprocess.SubprocessError):
        out = ""
    asan = [line.split("=>")[1].split()[0] for line in out.splitlines()
            if "libasan" in line and "=>" in line]
    if asan:
        drivers = [path for path in glob.glob("/usr/lib/*/dri/swrast_dri.so") if os.path.exists(path)]
        preload = " ".join(asan[:1] + drivers[:1])
    _preload_cache[binary] = preload
    return preload


class Game:
    """A game folder: text files (scripts, conf/settings.conf) and binary
    assets, by path relative to the folder. `audio` names the one audio
    output raylib and libVLC both get: "alsa" (ALSA's null device: opens and
    closes at once, but raylib's audio thread spins a core), "pulse" (a
    private PulseAudio null sink: paced and idle, but closing the device
    within a second or two of opening it takes about one second) or None (no
    device: raylib says it could not open one and plays nothing, libVLC drops
    a video's sound). `vlc_plugins` keeps libVLC to those plugins (see
    libvlc_folder)."""

    def __init__(self, files=None, assets=None, audio="alsa", base=None, env=None, args=None, cwd=None,
                 folder=None, program=None, vlc_plugins=None):
        self.files = {"conf/settings.conf": base if base is not None else settings(),
                      "menu.lua": MENU_START_GAME, "game.lua": GAME_END}
        self.files.update(files or {})
        self.assets = default_assets()
        self.assets.update(assets or {})
        if audio not in ("alsa", "pulse", None):
            raise ValueError("audio must be 'alsa', 'pulse' or None")
        self.audio = audio
        self.vlc_plugins = vlc_plugins
        self.env = env or {}
        # Command-line arguments; the text GAME_DIR stands for the game's
        # folder. cwd: where the program starts (default: the game's folder).
        self.args = list(args or [])
        self.cwd = cwd
        # An existing game folder to run as it is: nothing is written into it
        # and it is not removed (files and assets are then ignored).
        self.folder = folder
        # The command that starts the engine, in place of [EMAKI] (a start
        # script that ends by exec-ing emaki: the window's pid must be its own).
        self.program = list(program) if program else None

    def run(self, timeout=30):
        return Run(self, timeout)


class Run:
    """One run of emaki; use as a context manager (game.run())."""

    def __init__(self, game, timeout):
        self.game = game
        self.timeout = timeout
        self.dir = None
        self.proc = None
        self.lines = []          # (monotonic time, text) of each stdout line
        self.stderr_lines = []
        self.cursor = 0          # wait_for_line searches from here
        self.killed_by_timeout = False
        self.started = None
        self._cond = threading.Condition()
        self._readers = []
        self._display = None
        self._window = None
        self._damage = None
        self._pointer_inside = False
        self._data = None

    # -- life cycle ---------------------------------------------------------

    def __enter__(self):
        if self.game.folder:
            self.dir = os.path.abspath(self.game.folder)
        else:
            self.dir = tempfile.mkdtemp(prefix="game-", dir=_scratch_dir())
            for name, text in self.game.files.items():
                self._write(name, text.encode() if isinstance(text, str) else text)
            for name, data in self.game.assets.items():
                self._write(name, data)
        display_name = xvfb_display()
        env = dict(os.environ)
        for var in ("WAYLAND_DISPLAY", "XAUTHORITY", "PULSE_SERVER"):
            env.pop(var, None)
        env.update(DISPLAY=display_name, LIBGL_ALWAYS_SOFTWARE="1")
        if self.game.audio == "pulse":
            env.update(pulse_env())
        else:
            # ALSA's null device, or no ALSA device at all; and no PulseAudio
            # server (nor one started on demand) in either case.
            env["ALSA_CONFIG_PATH"] = alsa_null_config() if self.game.audio == "alsa" else alsa_empty_config()
            env["PULSE_SERVER"] = "unix:" + os.path.join(_scratch_dir(), "no-pulse-here")
        env["JACK_NO_START_SERVER"] = "1"
        # The player's data a game keeps (values, pages read, settings) goes to
        # a folder of this run's own, never the real home, so no run sees
        # another's; a test that keeps data across runs passes its own.
        self._data = tempfile.mkdtemp(prefix="data-", dir=_scratch_dir())
        env["XDG_DATA_HOME"] = self._data
        libvlc = libvlc_folder(self.game.audio, self.game.vlc_plugins)
        if libvlc:
            env["LD_LIBRARY_PATH"] = os.pathsep.join(filter(None, [libvlc, env.get("LD_LIBRARY_PATH")]))
        preload = sanitizer_preload(EMAKI)
        if preload:
            env["LD_PRELOAD"] = preload
        env.update(self.game.env)
        self._display = xdisplay.Display(display_name)
        self._display.damage_query_version()  # DAMAGE refuses clients that skip this
        self._park_pointer()
        self.started = time.monotonic()
        argv = (self.game.program or [EMAKI]) + [self.dir if a == "GAME_DIR" else a for a in self.game.args]
        self.proc = subprocess.Popen(argv, cwd=self.game.cwd or self.dir, env=env, stdin=subprocess.DEVNULL,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
        _reap_later(self.proc)
        for stream, sink in ((self.proc.stdout, self.lines), (self.proc.stderr, self.stderr_lines)):
            t = threading.Thread(target=self._read, args=(stream, sink), daemon=True)
            t.start()
            self._readers.append(t)
        self._watchdog = threading.Timer(self.timeout * TIME_SCALE, self._on_timeout)
        self._watchdog.daemon = True
        self._watchdog.start()
        return self

    def __exit__(self, exc_type, exc, tb):
        self._watchdog.cancel()
        still_running = self.proc.poll() is None
        if still_running:
            self.kill()
        self.proc.wait()
        _reap_later(self.proc, "del")
        for t in self._readers:
            t.join(5)
        self.proc.stdout.close()
        self.proc.stderr.close()
        if self._display is not None:
            try:
                self._display.close()
            except Exception:
                pass
        keep = os.environ.get("EMAKI_KEEP_RUNS")
        if not keep and not self.game.folder:
            shutil.rmtree(self.dir, ignore_errors=True)
        if not keep and self._data:
            shutil.rmtree(self._data, ignore_errors=True)
        if exc_type is None:
            self.check_sanitizers()
        return False

    def path(self, name):
        """Path of a file in the run's game folder (emaki's working directory)."""
        return os.path.join(self.dir, name)

    def touch(self, name, text=""):
        """Creates a file in the game folder: a way to signal a script, which
        can poll for it with io.open."""
        with open(self.path(name) + ".tmp", "w") as f:
            f.write(text)
        os.replace(self.path(name) + ".tmp", self.path(name))

    def _write(self, name, data):
        path = os.path.join(self.dir, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)

    def _read(self, stream, sink):
        for raw in iter(stream.readline, b""):
            text = raw.decode("utf-8", errors="replace").rstrip("\n")
            with self._cond:
                sink.append((time.monotonic(), text) if sink is self.lines else text)
                self._cond.notify_all()
        with self._cond:
            self._cond.notify_all()

    def _on_timeout(self):
        if self.proc.poll() is None:
            self.killed_by_timeout = True
            self.kill()

    def mapped_files(self):
        """The files mapped into the engine's process now (its libraries and
        the plugins loaded so far); empty once it has ended."""
        try:
            with open("/proc/%d/maps" % self.proc.pid) as f:
                return {parts[5] for parts in (line.rstrip("\n").split(None, 5) for line in f)
                        if len(parts) == 6 and parts[5].startswith("/")}
        except OSError:
            return set()

    def kill(self):
        """Kill emaki's whole process group."""
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)
        except (ProcessLookupError, PermissionError):
            pass

    # -- console ------------------------------------------------------------

    @property
    def log(self):
        """Standard output so far, one text."""
        with self._cond:
            return "\n".join(text for _, text in self.lines) + ("\n" if self.lines else "")

    @property
    def stderr(self):
        with self._cond:
            return "\n".join(self.stderr_lines) + ("\n" if self.stderr_lines else "")

    def engine_lines(self):
        return engine_lines(self.log)

    def tail(self, n=40):
        with self._cond:
            out = [text for _, text in self.lines[-n:]]
            err = self.stderr_lines[-n:]
        status = self.proc.poll()
        return ("--- emaki %s after %.1f s; last stdout lines:\n%s\n--- stderr:\n%s" % (
            "still running" if status is None else "exited with %s" % status,
            time.monotonic() - self.started, "\n".join(out), "\n".join(err)))

    def _fail(self, message):
        raise AssertionError(message + ("" if not self.killed_by_timeout else
                                        " (run killed after its %s s timeout)" % self.timeout) + "\n" + self.tail())

    def wait_for_line(self, want, timeout=10, since=None):
        """Waits for a stdout line that contains `want` (text) or matches it
        (compiled regex), among the lines after the one the previous
        wait_for_line matched (or from line index `since`). Returns the line;
        fails with the log tail on timeout or when emaki exits first."""
        return self.wait_for_line_at(want, timeout, since)[1]

    def wait_for_line_at(self, want, timeout=10, since=None):
        """As wait_for_line, returning (time, text) of the line."""
        start = self.cursor if since is None else since
        deadline = time.monotonic() + timeout * TIME_SCALE
        with self._cond:
            i = start
            while True:
                while i < len(self.lines):
                    if _matches(want, self.lines[i][1]):
                        self.cursor = i + 1
                        return self.lines[i]
                    i += 1
                if self.proc.poll() is not None and not any(t.is_alive() for t in self._readers):
                    break
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self._cond.wait(min(left, 0.1))
        self._fail("no line %r within %s s" % (want if isinstance(want, str) else want.pattern, timeout))

    def count_lines(self, want):
        with self._cond:
            return sum(1 for _, text in self.lines if _matches(want, text))

    def wait_for_count(self, want, count, timeout=10):
        """Waits until `count` stdout lines contain or match `want`."""
        self.wait_until(lambda: self.count_lines(want) >= count, timeout,
                        "%d lines %r (have %d)" % (count, want, self.count_lines(want)))

    def wait_until(self, condition, timeout=10, what="condition"):
        """Polls `condition()` until it is true; fails with the log tail on
        timeout or when emaki exits first. Returns the condition's value."""
        deadline = time.monotonic() + timeout * TIME_SCALE
        while True:
            value = condition()
            if value:
                return value
            if self.proc.poll() is not None:
                value = condition()
                if value:
                    return value
                self._fail("emaki exited before %s" % what)
            if time.monotonic() > deadline:
                self._fail("no %s within %s s" % (what, timeout))
            time.sleep(0.02)

    def wait_exit(self, timeout=10):
        """Waits for emaki to end and returns its exit status; fails (after
        killing it) when it is still running after `timeout` seconds."""
        try:
            status = self.proc.wait(timeout * TIME_SCALE)
        except subprocess.TimeoutExpired:
            self.kill()
            self.proc.wait()
            self._fail("emaki did not exit within %s s" % timeout)
        for t in self._readers:
            t.join(5)
        if self.killed_by_timeout:
            self._fail("emaki was killed")
        return status

    def check_sanitizers(self):
        text = self.stderr
        if any(marker in text for marker in SANITIZER_MARKERS) or self.proc.returncode == 86:
            raise AssertionError("sanitizer report from emaki:\n" + text[-6000:])

    # -- window -------------------------------------------------------------

    def window(self, timeout=60):
        """emaki's X window (python-xlib), waiting for it to be mapped."""
        if self._window is not None:
            return self._window
        d = self._display
        pid_atom = d.intern_atom("_NET_WM_PID")
        root = d.screen().root
        deadline = time.monotonic() + timeout * TIME_SCALE
        while True:
            for w in root.query_tree().children:
                try:
                    prop = w.get_full_property(pid_atom, X.AnyPropertyType)
                    if prop and prop.value[0] == self.proc.pid and w.get_attributes().map_state == X.IsViewable:
                        self._window = w
                        self._damage = w.damage_create(damage.DamageReportRawRectangles)
                        d.sync()
                        return w
                except xerror.XError:
                    pass
            if self.proc.poll() is not None:
                self._fail("emaki exited without showing a window")
            if time.monotonic() > deadline:
                self._fail("no window within %s s" % timeout)
            time.sleep(0.02)

    def window_geometry(self):
        """(x, y, width, height) of the window on the screen."""
        w = self.window()
        g = w.get_geometry()
        pos = w.translate_coords(self._display.screen().root, 0, 0)
        return (-pos.x, -pos.y, g.width, g.height)

    def wait_frames(self, count=2, timeout=10, until_exit=False):
        """Waits until the window has presented `count` more frames.

        A present shows as damage to the window. Damage that arrives within a
        few milliseconds (server time) of the previous one belongs to the same
        present (a large image may be put in strips), so it is not counted
        again; nor is the first damage after the window changed size, which
        is the server repainting it. `timeout` bounds the wait for each next
        frame, not for all of them: a busy machine (or valgrind) may present
        only a few frames a second, and only an engine that stops presenting
        fails the wait. With `until_exit`, emaki ending first ends the wait
        instead of failing it."""
        w = self.window()
        d = self._display
        ext_code = d.extension_event.DamageNotify
        while d.pending_events():  # frames presented before this call do not count
            d.next_event()
        seen = 0
        last = None
        try:
            g = w.get_geometry()
        except xerror.XError:  # the window is gone
            if until_exit:
                return
            self._fail("emaki's window closed while waiting for frames")
        size = (g.width, g.height)
        deadline = time.monotonic() + timeout * TIME_SCALE
        while seen < count:
            while d.pending_events():
                e = d.next_event()
                if e.type == ext_code and e.drawable == w:
                    now = (e.drawable_geometry.width, e.drawable_geometry.height)
                    if now != size:  # the server repainting a resized window
                        size = now
                    elif last is None or (e.timestamp - last) & 0xFFFFFFFF >= FRAME_GAP_MS:
                        seen += 1
                        deadline = time.monotonic() + timeout * TIME_SCALE
                    last = e.timestamp
            if seen >= count:
                break
            left = deadline - time.monotonic()
            if left <= 0:
                self._fail("window presented %d of %d frames, then none for %s s" % (seen, count, timeout))
            if self.proc.poll() is not None:
                if until_exit:
                    return
                self._fail("emaki exited while waiting for frames")
            select.select([d.fileno()], [], [], min(left, 0.1))

    def pixel(self, x, y):
        """(r, g, b) of the window pixel at (x, y)."""
        return self.pixels(x, y, 1, 1)[0][0]

    def pixels(self, x, y, width, height):
        """Rows of (r, g, b) of a window rectangle."""
        w = self.window()
        img = w.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
        data = img.data if isinstance(img.data, bytes) else img.data.encode("latin-1")
        lsb_first = self._display.display.info.image_byte_order == X.LSBFirst
        stride = len(data) // height
        rows = []
        for row in range(height):
            line = []
            for col in range(width):
                b0, b1, b2 = data[row * stride + col * 4: row * stride + col * 4 + 3] if lsb_first else \
                    tuple(reversed(data[row * stride + col * 4 + 1: row * stride + col * 4 + 4]))
                line.append((b2, b1, b0))
            rows.append(line)
        return rows

    def wait_for_pixel(self, x, y, rgb, timeout=10, tolerance=2):
        """Waits until the window pixel at (x, y) is `rgb` (each channel
        within `tolerance`); returns it, or fails showing the last value."""
        deadline = time.monotonic() + timeout * TIME_SCALE
        while True:
            got = self.pixel(x, y)
            if all(abs(a - b) <= tolerance for a, b in zip(got, rgb)):
                return got
            if time.monotonic() > deadline:
                self._fail("pixel (%d, %d) is %r, not %r, after %s s" % (x, y, got, tuple(rgb), timeout))
            if self.proc.poll() is not None:
                self._fail("emaki exited while pixel (%d, %d) is %r, not %r" % (x, y, got, tuple(rgb)))
            time.sleep(0.02)

    def screenshot(self, path):
        """Writes the window's content as a PNG file."""
        _, _, width, height = self.window_geometry()
        rows = self.pixels(0, 0, width, height)
        with open(path, "wb") as f:
            f.write(png(width, height, lambda x, y: rows[y][x]))

    def close_window(self):
        """Asks the window to close as a window manager's close button does
        (WM_DELETE_WINDOW), which makes raylib's WindowShouldClose true."""
        w = self.window()
        d = self._display
        protocols = d.intern_atom("WM_PROTOCOLS")
        delete = d.intern_atom("WM_DELETE_WINDOW")
        ev = xevent.ClientMessage(window=w, client_type=protocols, data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        w.send_event(ev, event_mask=X.NoEventMask)
        d.sync()

    # -- input ----------------------------------------------------------------

    def move(self, x, y):
        """Moves the pointer to window position (x, y). The window may still
        be moving into place while it opens, so the move is checked and made
        again until the pointer is where it was meant to be."""
        d = self._display
        for _ in range(50):
            wx, wy, _, _ = self.window_geometry()
            xtest.fake_input(d, X.MotionNotify, x=wx + x, y=wy + y, root=d.screen().root)
            d.sync()
            ptr = self.window().query_pointer()
            if ptr.same_screen and (ptr.win_x, ptr.win_y) == (x, y):
                break
            time.sleep(0.02)
        else:
            self._fail("the pointer did not stay at window position (%d, %d)" % (x, y))
        self._pointer_inside = True

    def pointer(self):
        """The pointer's window position (x, y)."""
        ptr = self.window().query_pointer()
        return ptr.win_x, ptr.win_y

    def _park_pointer(self):
        d = self._display
        xtest.fake_input(d, X.MotionNotify, x=0, y=0, root=d.screen().root)
        d.sync()

    def _pointer_into_window(self):
        w = self.window()
        ptr = w.query_pointer()
        g = w.get_geometry()
        if not (ptr.same_screen and 0 <= ptr.win_x < g.width and 0 <= ptr.win_y < g.height):
            self.move(*POINTER_REST)

    def _keycode(self, name):
        keysym = XK.string_to_keysym(name)
        if keysym == 0:
            raise ValueError("unknown key name %r" % name)
        code = self._display.keysym_to_keycode(keysym)
        if code == 0:
            raise ValueError("key %r is not on the keyboard map" % name)
        return code

    def key_down(self, name):
        """Presses a key (X keysym name: "Return", "F11", "Escape", "a", ...)."""
        self._pointer_into_window()
        xtest.fake_input(self._display, X.KeyPress, self._keycode(name))
        self._display.sync()

    def key_up(self, name):
        xtest.fake_input(self._display, X.KeyRelease, self._keycode(name))
        self._display.sync()

    def _hold(self, frames, until_exit=False):
        until = time.monotonic() + MIN_HOLD
        self.wait_frames(frames, until_exit=until_exit)
        left = until - time.monotonic()
        if left > 0:
            time.sleep(left)

    def key(self, name, frames=2):
        """Presses and releases a key, held for `frames` presented frames and
        at least MIN_HOLD seconds; then waits as long again, so that the
        engine sees the release before any next press. The key may well end
        the game, even before the frames it is held for: that ends the wait."""
        self.key_down(name)
        try:
            self._hold(frames, until_exit=True)
        finally:
            self.key_up(name)
        self._hold(frames, until_exit=True)

    def button_down(self, button=1):
        self._pointer_into_window()
        xtest.fake_input(self._display, X.ButtonPress, button)
        self._display.sync()

    def button_up(self, button=1):
        xtest.fake_input(self._display, X.ButtonRelease, button)
        self._display.sync()

    def click(self, x, y, button=1, frames=2):
        """Moves to window position (x, y) and clicks, the button held (and
        then released) as key() does."""
        self.move(x, y)
        self.button_down(button)
        try:
            self._hold(frames, until_exit=True)
        finally:
            self.button_up(button)
        self._hold(frames, until_exit=True)
