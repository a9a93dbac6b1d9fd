"""tools/run_fuzzers.sh, which the test command and tools/fuzz.sh run every fuzzer through: a
finding fails the run, names the saved input and shows the end of the log. Stand-in fuzzers
(small shell scripts that answer like libFuzzer) keep the test fast and independent of clang."""

import os
import stat
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
RUNNER = os.path.join(ROOT, "tools", "run_fuzzers.sh")

# Every stand-in reads the options as libFuzzer does, adds one input to its corpus folder (the
# first folder argument), writes 40 lines of chatter and then does what its kind says.
FUZZER = """#!/bin/sh
prefix=""; corpus=""
for a in "$@"; do
    case "$a" in
        -artifact_prefix=*) prefix=${a#-artifact_prefix=} ;;
        -*) ;;
        *) [ -n "$corpus" ] || corpus=$a ;;
    esac
done
echo found > "$corpus/input-$$"
i=0
while [ $i -lt 40 ]; do echo "#$i chatter"; i=$((i + 1)); done
case "%(kind)s" in
    ok) echo "Done 1234 runs in 1 second(s)"; exit 0 ;;
    crash)
        echo "==1== ERROR: AddressSanitizer: heap-buffer-overflow" >&2
        echo bad > "${prefix}crash-0123abcd"
        echo "artifact_prefix='$prefix'; Test unit written to ${prefix}crash-0123abcd" >&2
        exit 77 ;;
    abort) echo "Aborted before saving anything" >&2; kill -ABRT $$ ;;
esac
"""


class RunFuzzers(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.tmp = tmp.name
        self.logs = os.path.join(self.tmp, "logs")

    def fuzzer(self, name, kind):
        path = os.path.join(self.tmp, "fuzz-" + name)
        with open(path, "w") as f:
            f.write(FUZZER % {"kind": kind})
        os.chmod(path, os.stat(path).st_mode | stat.S_IEXEC)
        return path

    def run_fuzzers(self, corpus, *fuzzers):
        result = subprocess.run(["sh", RUNNER, "1", self.logs, corpus] + list(fuzzers),
                                capture_output=True, text=True, timeout=60)
        return result.returncode, result.stdout + result.stderr

    def test_findings_fail_the_run_and_every_fuzzer_still_runs(self):
        fuzzers = [self.fuzzer("first", "ok"), self.fuzzer("crashy", "crash"),
                   self.fuzzer("aborts", "abort"), self.fuzzer("last", "ok")]
        status, out = self.run_fuzzers("-", *fuzzers)
        self.assertEqual(1, status, out)
        crash_input = os.path.join(self.logs, "crashy-crash-0123abcd")
        cases = [
            ("crash named", "FAILED: fuzz target crashy ended with status 77"),
            ("its input", "failing input: " + crash_input),
            ("end of its log", "AddressSanitizer: heap-buffer-overflow"),
            ("abort named", "FAILED: fuzz target aborts"),
            ("no input saved", "no failing input was saved"),
            ("later fuzzer ran", "fuzzing last"),
            ("summary", "fuzzing failed: crashy aborts"),
        ]
        for what, text in cases:
            with self.subTest(what):
                self.assertIn(text, out)
        self.assertTrue(os.path.isfile(crash_input))
        # The whole output stays in the log; only its end is printed.
        with open(os.path.join(self.logs, "crashy.log")) as f:
            log = f.read()
        self.assertIn("#0 chatter", log)
        self.assertNotIn("#0 chatter", out)

    def test_clean_run_passes_and_keeps_the_corpus_only_when_asked(self):
        fuzzer = self.fuzzer("calm", "ok")
        status, out = self.run_fuzzers("-", fuzzer)
        self.assertEqual(0, status, out)
        self.assertIn("Done 1234 runs", out)
        corpus = os.path.join(self.tmp, "corpus")
        for run in range(2):
            status, out = self.run_fuzzers(corpus, fuzzer)
            self.assertEqual(0, status, out)
        self.assertEqual(2, len(os.listdir(os.path.join(corpus, "calm"))))


if __name__ == "__main__":
    unittest.main()
