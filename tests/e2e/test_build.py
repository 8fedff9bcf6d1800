"""The build and the benchmark runner work in every configuration a user can
choose, and need nothing outside the repository.

- CMake configures with each of the tests, the benchmarks and the fuzz
  targets switched off or on alone: a target that links a library of another
  part (the benchmarks once linked the tests' stand-ins) stops the
  configuration, so this catches it without building.
- bench/run finds its reference scene in the repository by default, and a
  --peers folder that lacks it is refused with a clear line before any work.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402

SOURCE = harness.SOURCE_DIR
CONFIGURATIONS = [
    ("tests off", ["-DEMAKI_TESTS=OFF"]),
    ("benchmarks off", ["-DEMAKI_BENCH=OFF"]),
    ("tests and benchmarks off", ["-DEMAKI_TESTS=OFF", "-DEMAKI_BENCH=OFF"]),
    ("fuzz targets alone", ["-DEMAKI_TESTS=OFF", "-DEMAKI_BENCH=OFF", "-DEMAKI_FUZZ=ON",
                            "-DCMAKE_C_COMPILER=clang", "-DCMAKE_CXX_COMPILER=clang++"]),
]


class Build(unittest.TestCase):
    def test_every_part_configures_on_its_own(self):
        for name, options in CONFIGURATIONS:
            with self.subTest(name):
                if "-DEMAKI_FUZZ=ON" in options and shutil.which("clang++") is None:
                    self.skipTest("no clang++ for the fuzz targets")
                build = tempfile.mkdtemp(prefix="emaki-configure-")
                try:
                    # Linking a name that is not a target is an error (the
                    # project asks for that too).
                    done = subprocess.run(["cmake", "-S", SOURCE, "-B", build,
                                           "-DCMAKE_LINK_LIBRARIES_ONLY_TARGETS=ON"] + options, capture_output=True,
                                          text=True, timeout=300)
                finally:
                    shutil.rmtree(build, ignore_errors=True)
                self.assertEqual(done.returncode, 0, "cmake %s failed:\n%s%s" % (" ".join(options), done.stdout[-3000:],
                                                                               done.stderr[-3000:]))

    def test_bench_run_keeps_its_peers_inside_the_repository(self):
        peers = os.path.join(SOURCE, "bench", "peers")
        for name in ("gen_assets.py", "love-scene/main.lua", "love-scene/conf.lua"):
            self.assertTrue(os.path.isfile(os.path.join(peers, name)), name)
        missing = os.path.join(tempfile.gettempdir(), "emaki-no-peers-here")
        done = subprocess.run([sys.executable, os.path.join(SOURCE, "bench", "run"), "--no-build", "--peers", missing],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertIn("bench: error: no %s/gen_assets.py" % missing, done.stderr)
        self.assertIn("bench/peers", done.stderr)
        self.assertEqual(done.stdout, "", "bench/run did work before refusing the folder")


if __name__ == "__main__":
    unittest.main()
