"""Bad files where a game expects images, fonts, sounds, music and videos: a
corrupted PNG, a zero-byte image, a directory in the file's place, a WAV, Ogg
or QOA file with no sound in it or cut short, a tracker module or a DDS image
cut short, an image whose header names a size beyond the engine's limit, an image of
no width or naming more pixels than its file can hold, a font file that is not a font or is cut short (TrueType, and the
BMFont text raylib reads for the start-up font), a video file that is not a
video. Each one must end in a clear log line, and the engine must go on to
its next frame.

The cases are one table. The script cases share one run of the engine: the
game script runs one case per frame, logging "case NAME" before the call and
"went on NAME" in the next frame, after the engine has drawn a frame with
whatever the call left (layers, the animation, the dialog box, music fed, the
sound mixed). Cases that go through the settings file (FALLBACK_FONT:,
DIALOG_BOX:, DIALOG_END_INDICATOR:, ICON:) need a run each, with a dialog open
so that the box and the text font are drawn.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
import test_video  # noqa: E402


# ---------------------------------------------------------------------------
# Bad files
# ---------------------------------------------------------------------------

GOOD_PNG = harness.png(8, 8, (255, 0, 0, 255))
CORRUPT_PNG = GOOD_PNG[:33] + bytes(b ^ 0x5A for b in GOOD_PNG[33:])   # signature and header kept
with open(harness.FONT, "rb") as _f:
    FONT_BYTES = _f.read()
# Cut inside the tables: the table directory still names tables up to the
# original size.
TRUNCATED_FONT = FONT_BYTES[:4096]
NOT_A_FONT = b"This is a text file that was given a font's name.\n" * 20
GOOD_WAV = harness.wav(0.2, rate=8000)
WAV_HEADER_ONLY = GOOD_WAV[:44]                    # data chunk says 3200 bytes, none follow
WAV_CUT = GOOD_WAV[:44 + 1000]                     # data chunk runs past the end
ZERO_FRAME_WAV = harness.wav(0.0, rate=8000)       # a valid file with an empty data chunk
NOT_A_VIDEO = b"\x00\x01garbage, not a video" * 64
# An uncompressed 1024 x 1024 RGBA DDS image cut after 4000 bytes of pixels.
DDS_CUT = (b"DDS " + struct.pack("<7I", 124, 0x1007, 1024, 1024, 0, 0, 1) + bytes(44)
           + struct.pack("<8I", 32, 0x41, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
           + struct.pack("<5I", 0x1000, 0, 0, 0, 0) + bytes(4000))
# A QOA file whose one frame names more samples than it holds, and a tracker
# module cut inside its 1084-byte header.
QOA_BAD_FRAME = b"qoaf" + struct.pack(">I", 5120) + bytes([1]) + b"\x00\x1f\x40" + struct.pack(">HH", 5120, 2064)
# 22 bytes naming 19999 x 19999 pixels: 1.6 GB for the decoder.
HUGE_QOI = b"qoif" + struct.pack(">II", 19999, 19999) + bytes([4, 0]) + bytes(7) + b"\x01"
MOD_HEADER_CUT = b"emaki test".ljust(20, b"\0") + bytes(580)


def ogg_bytes():
    """A Vorbis file of a few pages made by oggenc from a WAV tone, or None when
    oggenc (vorbis-tools) is not installed."""
    if shutil.which("oggenc") is None:
        return None
    work = tempfile.mkdtemp(prefix="emaki-ogg-")
    try:
        src = os.path.join(work, "tone.wav")
        dst = os.path.join(work, "tone.ogg")
        with open(src, "wb") as f:
            f.write(harness.wav(8.0, rate=22050))
        subprocess.run(["oggenc", "-Q", "-o", dst, src], check=True, timeout=60)
        with open(dst, "rb") as f:
            return f.read()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def ogg_page_ends(data):
    """The offset just after each Ogg page, and after which of them the three
    Vorbis header packets (identification, comment, setup) are complete."""
    pos, packets, ends, headers = 0, 0, [], None
    while pos + 27 <= len(data):
        segments = data[pos + 26]
        table = data[pos + 27:pos + 27 + segments]
        pos += 27 + segments + sum(table)
        packets += sum(1 for lace in table if lace < 255)
        ends.append(pos)
        if headers is None and packets >= 3:
            headers = len(ends) - 1
    return ends, headers


OGG = ogg_bytes()
if OGG:
    _ends, _headers = ogg_page_ends(OGG)
    OGG_NO_AUDIO = OGG[:_ends[_headers]]                             # headers, then nothing
    OGG_CUT = OGG[:(_ends[_headers + 1] + _ends[_headers + 2]) // 2]  # cut inside the second audio page
else:
    OGG_NO_AUDIO = OGG_CUT = None
NO_OGG = "oggenc (Debian package vorbis-tools, installed by scripts/setup) is missing"


FUZZ_DIR = os.path.join(harness.SOURCE_DIR, "fuzz")


def crafted_files():
    """The damaged files that once crashed or hung the engine, as the media
    fuzz targets' seed maker writes them: {name: bytes}."""
    out = tempfile.mkdtemp(prefix="emaki-crafted-")
    try:
        maker = os.path.join(FUZZ_DIR, "media_seeds.py")
        subprocess.run(["/usr/bin/python3", maker, out], check=True, timeout=300,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        found = {}
        for kind in os.listdir(out):
            for name in os.listdir(os.path.join(out, kind)):
                if name.startswith("crafted-"):
                    with open(os.path.join(out, kind, name), "rb") as f:
                        found[name] = f.read()
        return found
    finally:
        shutil.rmtree(out, ignore_errors=True)


CRAFTED = crafted_files()
with open(os.path.join(FUZZ_DIR, "corpus", "mod", "pattern-loops-slow-length"), "rb") as _f:
    SLOW_MOD = _f.read()
PAGE_PNG = harness.png(32, 16, (255, 255, 255, 255))


# The call of the texture rows: a script texture loaded and drawn.
DRAW_TEXTURE = 'local t = loadTexture("FILE") drawTexture(t, 0, 0)'


def crafted_case(name, file_name, call, expect, extra=None):
    """A row for one crafted file (skipped when its maker's tool is missing)."""
    data = CRAFTED.get(file_name)
    files = {"bad/" + file_name: data}
    files.update(extra or {})
    skip = None if data is not None else "fuzz/media_seeds.py made no " + file_name + " (a Debian tool is missing)"
    return Case(name, files, call.replace("FILE", "bad/" + file_name), expect, skip=skip)


def bmfont_text(data):
    """A BMFont seed is its text's length (2 bytes) and the text, then the page."""
    return data[2:2 + struct.unpack("<H", data[:2])[0]] if data else None


# ---------------------------------------------------------------------------
# The table
# ---------------------------------------------------------------------------

class Case:
    """One bad file: the files it needs (bytes; None makes a directory), the
    Lua the script runs, and the line expected between "case NAME" and
    "went on NAME" (text the line contains, or a regex)."""

    def __init__(self, name, files, call, expect, skip=None):
        self.name, self.files, self.call, self.expect, self.skip = name, files, call, expect, skip


DIRECTORY = None


def raylib_warning(text):
    return re.compile(r"^WARNING: .*" + re.escape(text))


def refused(kind, path):
    """The engine's line for a file it does not hand to raylib."""
    return re.compile(r"%s could not be loaded \(.+\): %s$" % (kind, re.escape(path)))


def cut_short(kind, path):
    """The engine's line for a WAV that holds fewer frames than it names."""
    return re.compile(r"%s file is cut short, playing the \d+ of \d+ frames it holds: %s$"
                      % (kind, re.escape(path)))


SCRIPT_CASES = [
    Case("corrupt png background", {"bad/corrupt.png": CORRUPT_PNG},
         'loadBackground("bad/corrupt.png", 0) drawBackground(640, 360, 1, 0)',
         raylib_warning("Failed to load image data")),
    Case("zero-byte character", {"bad/empty.png": b""},
         'loadCharacter("bad/empty.png", 0) drawCharacter(640, 360, 1, 0)',
         raylib_warning("[bad/empty.png] Failed to read file")),
    Case("directory texture", {"bad/dir.png": DIRECTORY},
         'local t = loadTexture("bad/dir.png") drawTexture(t, 0, 0) log("size ", getTextureWidth(t))',
         "size 0.0"),
    Case("truncated dds texture and background", {"bad/cut.dds": DDS_CUT},
         'local t = loadTexture("bad/cut.dds") drawTexture(t, 0, 0) loadBackground("bad/cut.dds", 1) '
         'drawBackground(640, 360, 1, 1)',
         refused("Image", "bad/cut.dds")),
    Case("qoi texture naming 19999 x 19999 pixels", {"bad/huge.qoi": HUGE_QOI},
         'local t = loadTexture("bad/huge.qoi") drawTexture(t, 0, 0)',
         refused("Image", "bad/huge.qoi")),
    Case("bad animation frames", {"bad/anim-001.png": CORRUPT_PNG, "bad/anim-002.png": b"",
                                  "bad/anim-003.png": DIRECTORY},
         'loadAnimationUI("bad", "anim", 0.01) playAnimationUI(200)',
         # A folder named like a frame ends the sequence: only regular files are frames.
         "Frames for ui animations length: 2"),
    Case("corrupt dialog background", {"bad/box.png": CORRUPT_PNG},
         'setDialogBoxBackground("bad/box.png") dialogBox({"[Mia] Hello", "Again"}, {}, -1)',
         "Set dialog background to: bad/box.png"),
    Case("directory end indicator", {"bad/circle.png": DIRECTORY},
         'setDialogEndIndicator("bad/circle.png")',
         raylib_warning("bad/circle.png")),
    Case("directory font", {"bad/dir.ttf": DIRECTORY},
         'loadFont("bad/dir.ttf") drawText("Text", 10, 10)',
         raylib_warning("[bad/dir.ttf] Failed to read file")),
    Case("font that is not a font", {"bad/text.ttf": NOT_A_FONT},
         'loadFont("bad/text.ttf") drawText("Text", 10, 10)',
         refused("Font", "bad/text.ttf")),
    Case("truncated font", {"bad/cut.ttf": TRUNCATED_FONT},
         'setFont("bad/cut.ttf") drawText("Text", 10, 10) log("width ", measureTextX("Text", 20))',
         refused("Font", "bad/cut.ttf")),
    Case("directory music", {"bad/dir.ogg": DIRECTORY},
         'loadMusic("bad/dir.ogg") playMusic()',
         raylib_warning("bad/dir.ogg")),
    Case("wav music, header only", {"bad/header.wav": WAV_HEADER_ONLY},
         'loadMusic("bad/header.wav") playMusic()',
         refused("Music", "bad/header.wav")),
    Case("wav music, cut short", {"bad/cut.wav": WAV_CUT},
         'loadMusic("bad/cut.wav") playMusic()',
         cut_short("Music", "bad/cut.wav")),
    Case("wav music, no frames", {"bad/silent.wav": ZERO_FRAME_WAV},
         'loadMusic("bad/silent.wav") playMusic()',
         refused("Music", "bad/silent.wav")),
    Case("ogg music, headers only", {"bad/headers.ogg": OGG_NO_AUDIO},
         'loadMusic("bad/headers.ogg") playMusic()',
         refused("Music", "bad/headers.ogg"), skip=None if OGG else NO_OGG),
    Case("ogg music, cut short", {"bad/cut.ogg": OGG_CUT},
         'loadMusic("bad/cut.ogg") playMusic()',
         "[bad/cut.ogg] Music file loaded successfully", skip=None if OGG else NO_OGG),
    Case("qoa music, frame short of its samples", {"bad/frame.qoa": QOA_BAD_FRAME},
         'loadMusic("bad/frame.qoa") playMusic()',
         refused("Music", "bad/frame.qoa")),
    Case("module music, header cut", {"bad/head.mod": MOD_HEADER_CUT},
         'loadMusic("bad/head.mod") playMusic()',
         refused("Music", "bad/head.mod")),
    Case("qoa sound, frame short of its samples", {"bad/frame.qoa": QOA_BAD_FRAME},
         'playSfx("bad/frame.qoa")',
         refused("Sound", "bad/frame.qoa")),
    Case("directory sound", {"bad/dir.wav": DIRECTORY},
         'playSfx("bad/dir.wav")',
         raylib_warning("bad/dir.wav")),
    Case("wav sound, header only", {"bad/header.wav": WAV_HEADER_ONLY},
         'playSfx("bad/header.wav")',
         refused("Sound", "bad/header.wav")),
    Case("wav sound, cut short", {"bad/cut.wav": WAV_CUT},
         'playSfx("bad/cut.wav")',
         cut_short("Sound", "bad/cut.wav")),
    Case("wav sound, no frames", {"bad/silent.wav": ZERO_FRAME_WAV},
         'playSfx("bad/silent.wav")',
         refused("Sound", "bad/silent.wav")),
    Case("ogg sound, headers only", {"bad/headers.ogg": OGG_NO_AUDIO},
         'playSfx("bad/headers.ogg")',
         refused("Sound", "bad/headers.ogg"), skip=None if OGG else NO_OGG),
    Case("ogg sound, cut short", {"bad/cut.ogg": OGG_CUT},
         'playSfx("bad/cut.ogg")',
         "WAVE: Data loaded successfully", skip=None if OGG else NO_OGG),
    # The damaged files that once crashed or hung the engine: each is refused or
    # played, and the next frame comes.
    crafted_case("mod music, last row jumps back", "crafted-last-row-jumps-back.mod",
                 'loadMusic("FILE") playMusic()', "Music file loaded successfully"),
    # libopenmpt works out this module's song length for 10 to 22 s; reading
    # it is bounded, the engine goes on while it finishes on its own thread.
    Case("mod music whose length takes seconds to work out", {"bad/slow.mod": SLOW_MOD},
         'loadMusic("bad/slow.mod") playMusic()', raylib_warning("Tracker module takes too long to read")),
    crafted_case("mod music, last row breaks", "crafted-last-row-breaks.mod",
                 'loadMusic("FILE") playMusic()', "Music file loaded successfully"),
    crafted_case("xm music, 256 order entries", "crafted-256-orders.xm",
                 'loadMusic("FILE") playMusic()', "Music file loaded successfully"),
    crafted_case("xm music, one-row pattern naming 65,535 slots", "crafted-one-row-65535-slots.xm",
                 'loadMusic("FILE") playMusic()', "Music file loaded successfully"),
    crafted_case("mp3 music, only an Info frame", "crafted-info-frame-only.mp3",
                 'loadMusic("FILE") playMusic()', refused("Music", "bad/crafted-info-frame-only.mp3")),
    crafted_case("ogg music, an audio page that does not decode", "crafted-bad-audio-page.ogg",
                 'loadMusic("FILE") playMusic()', "Music file loaded successfully"),
    crafted_case("qoa sound, sample count times channels wraps", "crafted-wrapping-count.qoa",
                 'playSfx("FILE")', "WAVE: Data loaded successfully"),
    crafted_case("wav sound, adpcm blocks smaller than their header", "crafted-adpcm-block-below-header.wav",
                 'playSfx("FILE")', refused("Sound", "bad/crafted-adpcm-block-below-header.wav")),
    crafted_case("wav music, adpcm blocks smaller than their header", "crafted-adpcm-block-below-header.wav",
                 'loadMusic("FILE") playMusic()', refused("Music", "bad/crafted-adpcm-block-below-header.wav")),
    crafted_case("ogg sound, last page naming 2^31 samples", "crafted-huge-last-granule.ogg",
                 'playSfx("FILE")', "WAVE: Data loaded successfully"),
    crafted_case("ogg sound, an audio page that does not decode", "crafted-bad-audio-page.ogg",
                 'playSfx("FILE")', refused("Sound", "bad/crafted-bad-audio-page.ogg")),
    # Its header's linear size is tiny, its pixels are not in the file: the
    # check counts them from the image's size, as the decoder does.
    crafted_case("dxt1 dds texture, tiny linear size", "crafted-dxt1-tiny-linear-size.dds",
                 DRAW_TEXTURE,
                 refused("Image", "bad/crafted-dxt1-tiny-linear-size.dds")),
    # Images a decoder took for whole: of no width, or naming a large size
    # (within the engine's limits) over a file that holds no pixels; a QOI
    # file cut inside its header; a JPEG hiding its size from the check.
    crafted_case("bmp texture of no width", "crafted-bmp-no-width.bmp",
                 DRAW_TEXTURE, raylib_warning("Failed to load image data")),
    crafted_case("gif texture of no width", "crafted-gif-no-width.gif",
                 DRAW_TEXTURE, raylib_warning("Failed to load image data")),
    crafted_case("bmp background naming 8192 x 8192, no pixels", "crafted-bmp-no-data.bmp",
                 'loadBackground("FILE", 2) drawBackground(640, 360, 1, 2)',
                 raylib_warning("Failed to load image data")),
    crafted_case("qoi texture naming 8192 x 8192, no pixels", "crafted-qoi-no-data.qoi",
                 DRAW_TEXTURE, raylib_warning("Failed to load image data")),
    crafted_case("qoi texture cut inside its header", "crafted-qoi-header-cut.qoi",
                 DRAW_TEXTURE, raylib_warning("Failed to load image data")),
    crafted_case("jpeg texture naming 8000 x 4000 in 700 bytes", "crafted-jpeg-few-bytes.jpg",
                 DRAW_TEXTURE, raylib_warning("Failed to load image data")),
    crafted_case("jpeg texture, its size behind bytes between segments", "crafted-jpeg-size-behind-junk.jpg",
                 DRAW_TEXTURE,
                 refused("Image", "bad/crafted-jpeg-size-behind-junk.jpg")),
    # One scan repeated 400 times: each copy a pass over every block (20,000
    # of them took minutes at 8192 x 8192); the decoder refuses such a file.
    crafted_case("jpeg texture, one scan repeated 400 times", "crafted-jpeg-repeated-scan.jpg",
                 DRAW_TEXTURE, raylib_warning("Failed to load image data")),
    # A CgBI chunk before IHDR moved the size out of the check's sight.
    crafted_case("png texture, a CgBI chunk before its header", "crafted-png-cgbi-first.png",
                 DRAW_TEXTURE, refused("Image", "bad/crafted-png-cgbi-first.png")),
    # An Ogg file whose last page fails its checksum decodes to no frames: the
    # sound had a buffer of none, which the audio thread divides by.
    crafted_case("ogg sound, last page fails its checksum", "crafted-audio-page-checksum.ogg",
                 'playSfx("FILE")', refused("Sound", "bad/crafted-audio-page-checksum.ogg")),
    # Its last page claims 0x10000000 samples: the sound's buffer size wrapped
    # to nothing and the conversion wrote past it.
    crafted_case("ogg sound, last page claims hours", "crafted-last-page-claims-hours.ogg",
                 'playSfx("FILE")', "WAVE: Data loaded successfully"),
    crafted_case("ogg music, a page after the last", "crafted-page-after-the-last.ogg",
                 'loadMusic("FILE") playMusic()', "Music file loaded successfully"),
    # Resampling 4294955537 Hz to the device's rate never finished a period,
    # and the engine waited on the audio thread for ever.
    crafted_case("ogg music naming 4294955537 Hz", "crafted-sample-rate-beyond-devices.ogg",
                 'loadMusic("FILE") playMusic()', refused("Music", "bad/crafted-sample-rate-beyond-devices.ogg")),
    crafted_case("truetype font, a glyph that includes itself", "crafted-self-composite.ttf",
                 'loadFont("FILE") drawText("ABC", 10, 10)', "FONT: Data loaded successfully"),
    crafted_case("truetype font without height", "crafted-no-height.ttf",
                 'loadFont("FILE") drawText("ABC", 10, 10)', raylib_warning("FONT: Font has no height")),
    crafted_case("truetype font, a height of 2 units", "crafted-tiny-height.ttf",
                 'loadFont("FILE") drawText("ABC", 10, 10)',
                 raylib_warning("glyphs too large for the font size, left without image")),
    Case("directory video", {"bad/dir.mp4": DIRECTORY},
         'playVideo("bad/dir.mp4")',
         re.compile(r"^Video could not be played: /.+/bad/dir\.mp4$")),
    Case("video that is not a video", {"bad/text.mp4": NOT_A_VIDEO},
         'playVideo("bad/text.mp4")',
         re.compile(r"^Video could not be played: /.+/bad/text\.mp4$")),
]

# Settings runs: (name, files, settings overrides, expected lines in order).
SETTINGS_CASES = [
    ("truncated fallback font, corrupt box, zero-byte indicator, directory icon",
     {"bad/cut.ttf": TRUNCATED_FONT, "bad/box.png": CORRUPT_PNG, "bad/circle.png": b"",
      "bad/icon.png": DIRECTORY},
     dict(FALLBACK_FONT="bad/cut.ttf", DIALOG_BOX="bad/box.png", DIALOG_END_INDICATOR="bad/circle.png",
          ICON="bad/icon.png"),
     [refused("Font", "bad/cut.ttf")]),
    ("truncated dds box, indicator and icon",
     {"bad/cut.dds": DDS_CUT},
     dict(DIALOG_BOX="bad/cut.dds", DIALOG_END_INDICATOR="bad/cut.dds", ICON="bad/cut.dds"),
     [refused("Image", "bad/cut.dds")] * 3),
    ("directory fallback font and box",
     {"bad/dir.ttf": DIRECTORY, "bad/box.png": DIRECTORY},
     dict(FALLBACK_FONT="bad/dir.ttf", DIALOG_BOX="bad/box.png"),
     [raylib_warning("[bad/dir.ttf] Failed to read file")]),
    ("bitmap fallback font that is not one",
     {"bad/text.fnt": NOT_A_FONT},
     dict(FALLBACK_FONT="bad/text.fnt"),
     [refused("Font", "bad/text.fnt")]),
    # Raylib drew the second page into an atlas of no size (an invalid write).
    ("bitmap fallback font with two pages of no size",
     {"bad/pages.fnt": bmfont_text(CRAFTED["crafted-two-pages-no-scale.fnt"]), "bad/page0.png": PAGE_PNG,
      "bad/page1.png": PAGE_PNG},
     dict(FALLBACK_FONT="bad/pages.fnt"),
     [raylib_warning("Font pages size not valid")]),
    ("fallback font that is not a font, zero-byte box",
     {"bad/text.ttf": NOT_A_FONT, "bad/box.png": b""},
     dict(FALLBACK_FONT="bad/text.ttf", DIALOG_BOX="bad/box.png"),
     [refused("Font", "bad/text.ttf")]),
]


def script_game(cases):
    """The game script: case i runs in frame 2i + 1, its "went on" line comes
    in the next frame; the game ends after the last."""
    steps = ",\n".join("  {%r, function() %s end}" % (c.name, c.call) for c in cases)
    return harness.LUA_LOG + """
local steps = {
%s
}
local frame = 0
function EventLoop()
    frame = frame + 1
    local step = steps[(frame + 1) // 2]
    if step == nil then
        setGameState(3)
    elseif frame %% 2 == 1 then
        log("case ", step[1])
        step[2]()
    else
        log("went on ", step[1])
    end
end
""" % steps


DIALOG_GAME = harness.LUA_LOG + """
dialogBox({"[Mia] A page typed in the fallback font", "Two"}, {"Yes", "No"}, 1, 100)
local frame = 0
function EventLoop()
    frame = frame + 1
    drawText("Text", 10, 10)
    log("frame ", frame, " width ", measureTextX("Text", 20))
    if frame == 5 then setGameState(3) end
end
"""


def files_and_assets(file_map):
    assets, dirs = {}, []
    for name, data in file_map.items():
        if data is DIRECTORY:
            dirs.append(name)
        else:
            assets[name] = data
    return assets, dirs


def sanitizer_env():
    """libVLC's modules kept loaded under AddressSanitizer (the script run
    plays videos); see test_video."""
    return test_video.sanitizer_env()


def expect_between(test, lines, start, expect, end):
    """`expect` appears in a line after the line `start` and before `end`."""
    try:
        i = lines.index(start)
        j = lines.index(end, i)
    except ValueError:
        test.fail("missing %r or %r in the log:\n%s" % (start, end, "\n".join(lines[-40:])))
    window = lines[i + 1:j]
    test.assertTrue(any(harness._matches(expect, line) for line in window),
                    "%s: no line %r between %r and %r; there were:\n%s"
                    % (start, expect if isinstance(expect, str) else expect.pattern, start, end,
                       "\n".join(window)))


def run_bad_game(file_map, game_lua, timeout, audio="alsa", env=None, **overrides):
    """Runs a game holding the files of file_map (directories made before the
    engine starts) to its end; returns the run, finished."""
    assets, dirs = files_and_assets(file_map)
    game = harness.Game(base=harness.settings(**overrides), files={"game.lua": game_lua}, assets=assets,
                        audio=audio, env=env or {})
    game.dirs = dirs
    with DirsRun(game, timeout) as run:
        run.status = run.wait_exit(timeout=timeout)
    return run


class DirsRun(harness.Run):
    """A run whose game folder holds the directories of game.dirs before
    emaki starts."""

    def _write(self, name, data):
        super()._write(name, data)
        if not getattr(self, "_dirs_made", False):
            self._dirs_made = True
            for d in self.game.dirs:
                os.makedirs(os.path.join(self.dir, d), exist_ok=True)


class BadFiles(unittest.TestCase):
    def test_script_cases(self):
        for c in SCRIPT_CASES:
            if c.skip:
                print("skipped %r: %s" % (c.name, c.skip), file=sys.stderr)
        cases = [c for c in SCRIPT_CASES if not c.skip]
        file_map = {name: data for c in cases for name, data in c.files.items()}
        run = run_bad_game(file_map, script_game(cases), timeout=90, env=sanitizer_env())
        lines = [text[len(harness.LOG_PREFIX):] if text.startswith(harness.LOG_PREFIX) else text
                 for _, text in run.lines]
        for c in cases:
            with self.subTest(c.name):
                expect_between(self, lines, "case " + c.name, c.expect, "went on " + c.name)
        self.assertEqual(run.status, 0, run.tail())
        harness.check_order(run.engine_lines(), harness.SHUTDOWN_LINES)
        self.assertNotIn("Error in EventLoop", run.log)

    def test_settings_cases(self):
        for name, file_map, overrides, expected in SETTINGS_CASES:
            with self.subTest(name):
                run = run_bad_game(file_map, DIALOG_GAME, timeout=30, audio=None, **overrides)
                lines = [text for _, text in run.lines]
                harness.check_order(lines, expected + [re.compile(r"^frame 5 width \d+$")]
                                    + [harness.LOG_PREFIX + line for line in harness.SHUTDOWN_LINES])
                self.assertEqual(run.status, 0, run.tail())


if __name__ == "__main__":
    unittest.main()
