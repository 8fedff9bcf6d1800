"""The start-up version check: a raylib library of another version ends the
process with status 255 before anything else happens.

The library's exported version text is replaced by preloading a tiny shared
object that defines it, so the real program and the real raylib are used."""
import os
import subprocess
import tempfile
import unittest

EMAKI = os.environ.get("EMAKI_BIN", os.path.join(os.path.dirname(__file__), "..", "..", "build", "emaki"))


class VersionCheck(unittest.TestCase):
    def test_other_library_version_exits_255_before_reading_settings(self):
        with tempfile.TemporaryDirectory() as tmp:
            shim_c = os.path.join(tmp, "shim.c")
            shim = os.path.join(tmp, "shim.so")
            with open(shim_c, "w") as f:
                f.write('const char *raylib_version = "5.4";\n')
            subprocess.run(["cc", "-shared", "-fPIC", "-o", shim, shim_c], check=True)
            env = dict(os.environ, LD_PRELOAD=shim)
            # Under AddressSanitizer the preloaded shim would come before the
            # sanitizer's runtime, which it refuses unless told not to check.
            env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
            env.pop("DISPLAY", None)
            # No settings file here: the check must come first.
            proc = subprocess.run([EMAKI], cwd=tmp, env=env, capture_output=True, timeout=30)
        self.assertEqual(proc.returncode, 255)
        lines = proc.stdout.decode().splitlines()
        self.assertEqual(len(lines), 1, proc.stdout)
        self.assertRegex(lines[0], r"^FATAL ERROR: Raylib binding expected version [0-9.]+, library version is 5\.4$")
        self.assertEqual(proc.stderr.count(b"ERROR: AddressSanitizer"), 0)


if __name__ == "__main__":
    unittest.main()
