"""tools/bench_table.py, behind tools/bench.sh: every program's figures in one table, ratios
compared with the baseline, more than 25 % worse flagged. Stand-in benchmarks are shell scripts
printing fixed figures."""

import os
import stat
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
TABLE = os.path.join(ROOT, "tools", "bench_table.py")


class BenchTable(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.baseline = os.path.join(self.tmp, "baseline.txt")
        self.out = os.path.join(self.tmp, "results")

    def program(self, name, lines, status=0):
        path = os.path.join(self.tmp, name)
        with open(path, "w") as f:
            f.write("#!/bin/sh\n" + "".join("echo '%s'\n" % l for l in lines) + "exit %d\n" % status)
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path

    def table(self, *programs, update=False):
        args = [sys.executable, "-B", TABLE] + (["--update-baseline"] if update else [])
        result = subprocess.run(args + [self.baseline, self.out] + list(programs),
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout + result.stderr

    def row(self, out, program, figure):
        for line in out.splitlines():
            if line.startswith(program + " ") and (" %s " % figure) in " %s " % line:
                return line.split()
        self.fail("no row for %s / %s in\n%s" % (program, figure, out))

    def test_ratios_compared_with_the_baseline(self):
        with open(self.baseline, "w") as f:
            f.write("# program\tfigure\tratio\tbetter\n"
                    "bench-mix\tratio\t1.00\tlower\n"
                    "bench-load\tratio chart reader / midicsv\t0.40\tlower\n"
                    "bench-frames\tframes vs reference\t2.0\thigher\n"
                    "bench-play\tplay 960x720 frame rate\t0.80\thigher\n"
                    "bench-play\tplay 960x720 CPU time\t1.50\tlower\n"
                    "bench-play\tplay 320x240 frame rate\t0.04\thigher\n"
                    "bench-frames\tgone figure\t1.0\tlower\n")
        mix = self.program("bench-mix", ["generating a song...", "mixer: 0.52 ms CPU",
                                          "ratio: 1.30 (aim: at most 1.15)",
                                          "clock step: 5th -1.00 ms, 95th 1.50 ms (ratio 0.75)"])
        load = self.program("bench-load", ["chart reader: 1.5 ms",
                                            "ratio chart reader / midicsv: 0.45 (aim: at most 0.50)"])
        frames = self.program("bench-frames", ["frames vs reference, 140.5, frames/s, 1.4",
                                                "stage frames, 61.0, frames/s, 0.9",
                                                "menu frames  960x720   3526.6 frames/s   0.04 ms CPU/frame"])
        play = self.program("bench-play", [
            "play 960x720 frame rate: 50.0 frames/s (0.90 x bare)",
            "play 960x720 CPU time: 3.000 ms/frame (1.90 x bare)",
            "stage neon draw per frame 960x720  1.200 ms  ratio to bare frame 2.50",
            "play 320x240 frame rate: 400.0 frames/s (0.03 x bare)"])
        status, out = self.table(mix, load, frames, play)
        self.assertEqual(1, status, out)
        cases = [
            ("bench-mix", "ratio", "WORSE"),                 # 30 % worse than 1.00
            ("bench-load", "midicsv", "ok"),                 # 12.5 % worse: within 25 %
            ("bench-frames", "reference", "WORSE"),          # higher is better: 30 % lower
            ("bench-frames", "stage", "new"),                # not in the baseline yet
            ("bench-frames", "gone", "missing"),
            ("bench-play", "rate", "ok"),                    # a higher rate is no loss
            ("bench-play", "CPU", "WORSE"),                  # 1.90 against 1.50: 27 % worse
            ("bench-play", "neon", "new"),
            ("bench-play", "320x240", "ok"),                 # 0.04 to 0.03 may be rounding alone
            ("bench-mix", "step", "new"),                    # a ratio at the end of a line
        ]
        for program, figure, flag in cases:
            with self.subTest(program=program, figure=figure):
                self.assertEqual(flag, self.row(out, program, figure)[-1])
        self.assertIn("ms", self.row(out, "bench-load", "1.5"))  # plain figures are listed too
        self.assertEqual(["frames/s"], self.row(out, "bench-frames", "3527")[-1:])
        with open(os.path.join(self.out, "results.txt")) as f:
            self.assertIn("WORSE", f.read())
        with open(os.path.join(self.out, "bench-mix.txt")) as f:
            self.assertIn("generating a song", f.read())

    def test_new_figures_and_an_updated_baseline_pass(self):
        fast = self.program("bench-fast", ["ratio: 0.50 (aim: at most 1.15)"])
        status, out = self.table(fast)
        self.assertEqual(0, status, out)
        self.assertEqual("new", self.row(out, "bench-fast", "ratio")[-1])
        self.assertEqual(0, self.table(fast, update=True)[0])
        status, out = self.table(fast)
        self.assertEqual(0, status, out)
        self.assertEqual("ok", self.row(out, "bench-fast", "ratio")[-1])

    def test_failing_program_fails_the_run(self):
        broken = self.program("bench-broken", ["ratio: 0.50"], status=3)
        status, out = self.table(broken)
        self.assertEqual(1, status, out)
        self.assertIn("FAILED", out)
        self.assertIn("status 3", out)


if __name__ == "__main__":
    unittest.main()
