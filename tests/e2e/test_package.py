"""scripts/package and the relocatable install: the demo packed, unpacked into
a temporary folder and played headless to its end by the start script, with
raylib's build prefix and the build folder hidden from the run (an empty
file system mounted over each in a mount namespace of the run's own), so
that everything must come from the package or the system. The start script
names the Debian packages that are missing."""
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest

import harness
import test_command_line
import test_demo
import tour

SOURCE = harness.SOURCE_DIR
BUILD = os.environ.get("EMAKI_BUILD_DIR") or os.path.join(SOURCE, "build")


def cache_value(name):
    with open(os.path.join(BUILD, "CMakeCache.txt")) as f:
        match = re.search(r"^%s:[A-Z]+=(.*)$" % re.escape(name), f.read(), re.M)
    return match.group(1) if match else ""


def can_hide_folders():
    """Whether this user may mount over a folder in a mount namespace of its own."""
    if not shutil.which("unshare"):
        return False
    probe = subprocess.run(["unshare", "-m", "sh", "-c", 'mount -t tmpfs tmpfs "$0"', tempfile.gettempdir()],
                           capture_output=True)
    return probe.returncode == 0


def hidden(folders, command):
    """command run with each folder replaced by an empty one; the same
    process all along (exec), so the window's pid is the command's."""
    mounts = " && ".join('mount -t tmpfs -o mode=000 tmpfs "$%d"' % (i + 1) for i in range(len(folders)))
    return ["unshare", "-m", "sh", "-c", mounts + ' && shift %d && exec "$@"' % len(folders), "sh"] + \
        list(folders) + list(command)


@unittest.skipIf(cache_value("EMAKI_SANITIZE") == "ON" or cache_value("EMAKI_TSAN") == "ON",
                 "packaging is tested with the plain build")
class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        test_demo.demo_game()  # makes the demo's assets once
        cls.tmp = tempfile.mkdtemp(prefix="emaki-package-test-")
        archive = os.path.join(cls.tmp, "lighthouse.tar.gz")
        env = dict(os.environ, EMAKI_BUILD_DIR=BUILD)
        cls.packed = subprocess.run([os.path.join(SOURCE, "scripts", "package"), os.path.join(SOURCE, "demo"), archive],
                                    env=env, capture_output=True, text=True, timeout=300)
        cls.top = os.path.join(cls.tmp, "unpacked", "demo")
        if cls.packed.returncode == 0:
            with tarfile.open(archive) as tar:
                tar.extractall(os.path.join(cls.tmp, "unpacked"))

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tmp, ignore_errors=True)

    def setUp(self):
        self.assertEqual(self.packed.returncode, 0, self.packed.stdout + self.packed.stderr)

    def test_unpacked_demo_plays_to_its_end_without_the_build_prefix(self):
        self.assertEqual(sorted(os.listdir(self.top)), ["bin", "game", "lib", "play"])
        self.assertTrue(os.path.isfile(os.path.join(self.top, "game", "conf", "settings.conf")))
        self.assertFalse(os.path.exists(os.path.join(self.top, "game", "assets", ".complete")))
        raylib_dir = os.path.dirname(cache_value("RAYLIB_LIBRARY"))
        self.assertTrue(raylib_dir, "RAYLIB_LIBRARY not in the build's cache")
        out = subprocess.run(["readelf", "-d", os.path.join(self.top, "bin", "emaki")], capture_output=True,
                             text=True).stdout
        self.assertIn("[$ORIGIN/../lib]", out)
        self.assertNotIn(raylib_dir, out)

        play = [os.path.join(self.top, "play")]
        if can_hide_folders():
            program = hidden([raylib_dir, BUILD], play)
        else:
            # Without mount namespaces: the loader must at least take raylib
            # from the package.
            env = dict(os.environ, LD_DEBUG="libs")
            trace = subprocess.run([os.path.join(self.top, "bin", "emaki"), "--version"], env=env,
                                   capture_output=True, text=True).stderr
            self.assertRegex(trace, r"calling init: %s/bin/\.\./lib/libraylib\.so" % re.escape(self.top))
            program = play
        out_dir = os.path.join(self.tmp, "tour")
        game = harness.Game(folder=os.path.join(self.top, "game"), program=program, audio="alsa",
                            env=test_demo.sanitizer_env())
        failure = None
        with game.run(timeout=180) as run:
            try:
                tour.Tour(run, out_dir).take()
            except AssertionError as e:
                failure = str(e)
            log = run.log
        self.assertIsNone(failure, failure)
        self.assertEqual(tour.script_errors(log), [])
        self.assertIn("Executing next Lua file: ending.lua", log)

    def test_start_script_names_missing_packages(self):
        # A system without Lua and libVLC: the loader's cache and library
        # folders the script reads hold nothing of theirs.
        fake_root = os.path.join(self.tmp, "fake-ldconfig")
        os.makedirs(fake_root, exist_ok=True)
        script = os.path.join(self.top, "play")
        with open(script) as f:
            text = f.read()
        text = text.replace("/sbin/ldconfig -p", "printf ''").replace(
            "for dir in /lib /usr/lib /lib64 /usr/lib64 /lib/*-linux-gnu /usr/lib/*-linux-gnu; do",
            "for dir in %s; do" % fake_root)
        for lib in ("libGL.so.1", "libX11.so.6", "libXrandr.so.2", "libXcursor.so.1", "libXinerama.so.1",
                    "libXi.so.6", "libasound.so.2", "libopenmpt.so.0"):
            open(os.path.join(fake_root, lib), "w").close()
        trimmed = os.path.join(self.top, "play-test")
        with open(trimmed, "w") as f:
            f.write(text)
        os.chmod(trimmed, 0o755)
        proc = subprocess.run([trimmed], capture_output=True, text=True, timeout=30)
        os.remove(trimmed)
        self.assertEqual(proc.returncode, 1)
        self.assertEqual(proc.stdout, "")
        self.assertIn("not installed: liblua5.3-0 libvlc5\n", proc.stderr)
        self.assertIn("sudo apt-get install liblua5.3-0 libvlc5", proc.stderr)


@unittest.skipIf(cache_value("EMAKI_SANITIZE") == "ON" or cache_value("EMAKI_TSAN") == "ON",
                 "packaging is tested with the plain build")
class PackedFiles(unittest.TestCase):
    """What goes into game/: the game's files, not what lies beside them;
    links packed as the files they point to, or refused."""

    def pack(self, tmp, extra_links=()):
        # A folder whose name starts with a dash: no name may be read as an option.
        root = os.path.join(tmp, "-game")
        content = dict(test_command_line.CLEAN)
        content.update(harness.default_assets())
        content.update(test_command_line.CLEAN_ASSETS)
        content.update({"screenshot000.png": harness.png(2, 2), "notes.txt~": "x", "#game.lua#": "x",
                        "game.lua.bak": "x", "saves/slot1.sav": "x", "art/.cache": "x", "-dash.txt": "kept"})
        for name, data in content.items():
            path = os.path.join(root, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data.encode() if isinstance(data, str) else data)
        os.makedirs(os.path.join(tmp, "outside"), exist_ok=True)
        with open(os.path.join(tmp, "outside", "theme.wav"), "wb") as f:
            f.write(harness.wav(0.05))
        os.symlink(os.path.join(tmp, "outside", "theme.wav"), os.path.join(root, "theme.wav"))
        os.symlink("bg.png", os.path.join(root, "bg-copy.png"))
        for name, target in extra_links:
            os.symlink(target, os.path.join(root, name))
        env = dict(os.environ, EMAKI_BUILD_DIR=BUILD)
        proc = subprocess.run([os.path.join(SOURCE, "scripts", "package"), "-game", "out.tar.gz"], cwd=tmp, env=env,
                              capture_output=True, text=True, timeout=300)
        return proc, os.path.join(tmp, "out.tar.gz")

    def test_only_the_game_is_packed_and_links_become_files(self):
        with tempfile.TemporaryDirectory() as tmp:
            proc, archive = self.pack(tmp)
            self.assertEqual(proc.returncode, 0, proc.stdout + proc.stderr)
            self.assertIn("package: left out, not part of the game: #game.lua# game.lua.bak notes.txt~ saves "
                          "screenshot000.png\n", proc.stdout)
            self.assertIn("package: warning: theme.wav is a link to %s, outside the game folder: packed as a copy"
                          " of that file" % os.path.realpath(os.path.join(tmp, "outside", "theme.wav")), proc.stderr)
            with tarfile.open(archive) as tar:
                members = {m.name[len("-game/game/"):]: m for m in tar.getmembers() if m.name.startswith("-game/game/")}
        files = sorted(name for name, m in members.items() if not m.isdir())
        self.assertEqual(files, sorted(["conf/settings.conf", "menu.lua", "common.lua", "game.lua", "chapter2.lua",
                                        "box.png", "circle.png", "icon.png", "bg.png", "title.wav", "font.ttf",
                                        "-dash.txt", "theme.wav", "bg-copy.png"]))
        self.assertTrue(all(m.isfile() for name, m in members.items() if name in ("theme.wav", "bg-copy.png")))

    def test_links_to_an_outside_folder_or_to_nothing_stop_the_packing(self):
        for name, target, message in [("shared", "/usr/share", "is a link to the folder /usr/share, outside the game"),
                                      ("gone.png", "missing.png", "is a link to ")]:
            with self.subTest(name), tempfile.TemporaryDirectory() as tmp:
                proc, archive = self.pack(tmp, [(name, target)])
                self.assertEqual(proc.returncode, 1, proc.stdout + proc.stderr)
                self.assertIn("package: error: %s %s" % (name, message), proc.stderr)
                self.assertFalse(os.path.exists(archive))


if __name__ == "__main__":
    unittest.main()
