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


if __name__ == "__main__":
    unittest.main()
