#!/usr/bin/env python3
"""Packs a game for the browser: scripts/package --web [--single-file] GAME_DIR [OUT]

Makes OUT (default: ./NAME-web, NAME being the game folder's name), a folder
for any static web host: index.html (the page: loading bar, the game's
canvas letterboxed in the window, full screen on F11 or a button, the note
that sound starts on the first click or key, the note that the game has
ended), emaki.js and emaki.wasm (the engine) and game.data (the game's
files). With --single-file, OUT (default ./NAME.html) is one page holding all
of it, which a player opens from disk with a double click.

The game is checked first (emaki --check --web, which also warns of what
the browser cannot play: tracker music); videos are re-encoded for the
browser (VP9 in WebM, by ffmpeg) under their own names, so the scripts stay as they are. The engine
comes from build-web/ (EMAKI_WEB_BUILD_DIR to use another), built first when
it is missing; --check uses the desktop build in build/ (EMAKI_BUILD_DIR).
"""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
VIDEO_EXTENSIONS = {"mp4", "m4v", "webm", "mkv", "avi", "mov", "ogv", "mpg", "mpeg"}


def die(text):
    print("package: error: " + text, file=sys.stderr)
    sys.exit(1)


def say(text):
    print("package: " + text, flush=True)


def extension(path):
    base = os.path.basename(path)
    return base.rsplit(".", 1)[1].lower() if "." in base else ""


def run(command, **kwargs):
    return subprocess.run(command, check=False, **kwargs).returncode


def web_engine():
    """The folder holding emaki.js and emaki.wasm, built when missing."""
    build = os.environ.get("EMAKI_WEB_BUILD_DIR") or os.path.join(ROOT, "build-web")
    if not (os.path.isfile(os.path.join(build, "emaki.js")) and os.path.isfile(os.path.join(build, "emaki.wasm"))):
        if run([os.path.join(ROOT, "scripts", "setup"), "--web"]) != 0:
            die("scripts/setup --web failed")
        say("building " + build + "/ (the browser's engine)")
        env = dict(os.environ, NODE_PATH=os.environ.get("NODE_PATH") or "/usr/share/nodejs")
        if run(["emcmake", "cmake", "-S", ROOT, "-B", build, "-DCMAKE_BUILD_TYPE=Release"], env=env,
               stdout=subprocess.DEVNULL) != 0 or \
           run(["cmake", "--build", build, "-j%d" % (os.cpu_count() or 2)], env=env) != 0:
            die("the browser's engine did not build")
    return build


def desktop_engine():
    build = os.environ.get("EMAKI_BUILD_DIR") or os.path.join(ROOT, "build")
    program = os.path.join(build, "emaki")
    if not os.access(program, os.X_OK):
        if run([os.path.join(ROOT, "scripts", "setup")]) != 0:
            die("scripts/setup failed")
        say("building " + build + "/")
        if run(["cmake", "-S", ROOT, "-B", build, "-DEMAKI_TESTS=OFF", "-DEMAKI_BENCH=OFF"],
               stdout=subprocess.DEVNULL) != 0 or \
           run(["cmake", "--build", build, "--target", "emaki", "-j%d" % (os.cpu_count() or 2)]) != 0:
            die("the engine did not build")
    return program


def game_files(game):
    """Every file of the game by relative path (hidden files left out), sorted."""
    found = []
    for top, dirs, names in os.walk(game, followlinks=True):
        dirs[:] = sorted(d for d in dirs if not d.startswith("."))
        for name in sorted(names):
            if not name.startswith("."):
                full = os.path.join(top, name)
                found.append((os.path.relpath(full, game).replace(os.sep, "/"), full))
    return found


def transcode(source, target):
    """The video as VP9 with Opus sound in WebM; False when ffmpeg fails."""
    command = ["ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", source,
               "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "36", "-row-mt", "1", "-deadline", "good",
               "-cpu-used", "4", "-c:a", "libopus", "-b:a", "96k", "-f", "webm", target]
    return run(command) == 0


def page(title, manifest, loader):
    with open(os.path.join(ROOT, "scripts", "web", "index.html"), encoding="utf-8") as f:
        text = f.read()
    escaped = (title.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;"))
    return (text.replace("@TITLE@", escaped).replace("@MANIFEST@", json.dumps(manifest))
            .replace("@LOADER@", loader))


FOLDER_LOADER = """<script>
emakiPage.fetchData("game.data", emakiManifest.total).then(function (data) {
  window.Module = emakiPage.module(data);
  var script = document.createElement("script");
  script.src = "emaki.js";
  script.onerror = function () { emakiPage.fail("Could not load the engine (emaki.js)."); };
  document.body.appendChild(script);
}).catch(function (error) {
  emakiPage.fail("Could not load the game: " + error.message +
    (location.protocol === "file:" ? " (this folder must be served by a web server)" : ""));
});
</script>"""

SINGLE_LOADER = """<script>
(function () {
  function bytes(text) {
    var raw = atob(text), out = new Uint8Array(raw.length);
    for (var i = 0; i < raw.length; i++) out[i] = raw.charCodeAt(i);
    return out;
  }
  window.Module = emakiPage.module(bytes("@DATA@"));
  Module.wasmBinary = bytes("@WASM@");
  var script = document.createElement("script");
  script.src = URL.createObjectURL(new Blob([bytes("@ENGINE@")], { type: "text/javascript" }));
  document.body.appendChild(script);
})();
</script>"""


def settings_title(game):
    try:
        with open(os.path.join(game, "conf", "settings.conf"), encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("TITLE:"):
                    return line[len("TITLE:"):].strip()
    except OSError:
        pass
    return os.path.basename(game)


def main(argv):
    single = False
    args = []
    for arg in argv:
        if arg == "--single-file":
            single = True
        elif arg.startswith("--") and arg != "--":
            die("unknown option " + arg + "; usage: scripts/package --web [--single-file] GAME_DIR [OUT]")
        else:
            args.append(arg)
    if not 1 <= len(args) <= 2:
        die("usage: scripts/package --web [--single-file] GAME_DIR [OUT]")
    if not os.path.isdir(args[0]):
        die(args[0] + " is not a folder")
    game = os.path.realpath(args[0])
    name = os.path.basename(game)
    out = os.path.abspath(args[1] if len(args) == 2 else (name + ".html" if single else name + "-web"))

    engine = web_engine()
    program = desktop_engine()
    if game == os.path.join(ROOT, "demo"):
        run([sys.executable, os.path.join(game, "tools", "make_assets.py"), "--if-needed", os.path.join(game, "assets")])
    say("checking " + game)
    if run([program, "--check", "--web", game]) != 0:
        die("the game has problems (above): fix them, then pack it")
    files = game_files(game)

    with tempfile.TemporaryDirectory(prefix="emaki-package-web.") as stage:
        blob = bytearray()
        entries = []
        for path, full in files:
            if extension(path) in VIDEO_EXTENSIONS and extension(path) != "webm":
                converted = os.path.join(stage, "video.webm")
                say("re-encoding %s for the browser (VP9, WebM)" % path)
                if not transcode(full, converted):
                    die("ffmpeg could not re-encode " + path)
                full = converted
            with open(full, "rb") as f:
                content = f.read()
            entries.append([path, len(blob), len(content)])
            blob += content
        manifest = {"files": entries, "total": len(blob)}
        title = settings_title(game)
        if single:
            with open(os.path.join(engine, "emaki.js"), "rb") as f:
                script = f.read()
            with open(os.path.join(engine, "emaki.wasm"), "rb") as f:
                wasm = f.read()
            loader = (SINGLE_LOADER.replace("@DATA@", base64.b64encode(bytes(blob)).decode())
                      .replace("@WASM@", base64.b64encode(wasm).decode())
                      .replace("@ENGINE@", base64.b64encode(script).decode()))
            os.makedirs(os.path.dirname(out), exist_ok=True)
            with open(out + ".part", "w", encoding="utf-8") as f:
                f.write(page(title, manifest, loader))
            os.replace(out + ".part", out)
            say("wrote %s (%d KB); a player opens it in a browser" % (out, os.path.getsize(out) // 1024))
            return 0
        folder = out + ".part"
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        with open(os.path.join(folder, "game.data"), "wb") as f:
            f.write(blob)
        for part in ("emaki.js", "emaki.wasm"):
            shutil.copyfile(os.path.join(engine, part), os.path.join(folder, part))
        with open(os.path.join(folder, "index.html"), "w", encoding="utf-8") as f:
            f.write(page(title, manifest, FOLDER_LOADER))
        shutil.rmtree(out, ignore_errors=True)
        os.replace(folder, out)
    say("wrote %s/ (%d KB); put it on any static web host, players open index.html" %
        (out, sum(os.path.getsize(os.path.join(out, n)) for n in os.listdir(out)) // 1024))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
