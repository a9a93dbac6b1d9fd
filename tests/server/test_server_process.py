"""The score server as a process: start-up failures, the database's permissions, stopping on a
signal and the request log. Every server listens on 127.0.0.1 only."""

import os
import select
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import unittest

SERVER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "server",
                      "score_server.py")
BOUND = 20  # seconds any one process may take before the test gives up on it


def run_server(*args):
    return subprocess.run([sys.executable, "-B", SERVER, "--host", "127.0.0.1"] + list(args),
                          capture_output=True, text=True, timeout=BOUND)


class StartFailures(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)

    def path(self, name):
        return os.path.join(self.tmp.name, name)

    def test_each_failure_prints_one_line_and_exits_1(self):
        busy = socket.socket()
        self.addCleanup(busy.close)
        busy.bind(("127.0.0.1", 0))
        busy.listen(1)
        with open(self.path("damaged.sqlite3"), "wb") as f:
            f.write(b"this is not an SQLite database\n" * 200)
        with open(self.path("a_file"), "w") as f:
            f.write("x")
        db = self.path("scores.sqlite3")
        cases = [
            ("port in use", ["--port", str(busy.getsockname()[1]), "--db", db], "in use"),
            ("port too large", ["--port", "65536", "--db", db], "65536"),
            ("negative port", ["--port", "-1", "--db", db], "-1"),
            ("port not a number", ["--port", "http", "--db", db], "http"),
            ("folder is a file", ["--port", "0", "--db", self.path("a_file/scores.sqlite3")],
             "a_file"),
            ("folder missing", ["--port", "0", "--db", self.path("none/scores.sqlite3")], "none"),
            ("damaged database", ["--port", "0", "--db", self.path("damaged.sqlite3")],
             "damaged.sqlite3"),
        ]
        for what, args, mentions in cases:
            with self.subTest(what):
                result = run_server(*args)
                self.assertEqual(1, result.returncode, result.stderr)
                self.assertEqual("", result.stdout)
                lines = result.stderr.splitlines()
                self.assertEqual(1, len(lines), result.stderr)
                self.assertIn(mentions, lines[0])
                self.assertNotIn("Traceback", result.stderr)


class RunningServer(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.db = os.path.join(self.tmp.name, "scores.sqlite3")

    def start(self):
        proc = subprocess.Popen([sys.executable, "-B", SERVER, "--host", "127.0.0.1",
                                 "--port", "0", "--db", self.db],
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        self.addCleanup(self.reap, proc)
        ready, _, _ = select.select([proc.stdout], [], [], BOUND)
        self.assertTrue(ready, "the server did not start")
        line = proc.stdout.readline()
        self.assertRegex(line, r"^Chordvolt score server on http://127\.0\.0\.1:\d+/chordvolt/$")
        self.port = int(line.rsplit(":", 1)[1].split("/")[0])
        return proc

    @staticmethod
    def reap(proc):
        if proc.poll() is None:
            proc.kill()
        proc.communicate(timeout=BOUND)

    def stop(self, proc, signum=signal.SIGTERM):
        proc.send_signal(signum)
        out, err = proc.communicate(timeout=BOUND)
        return proc.returncode, err

    def send(self, data):
        with socket.create_connection(("127.0.0.1", self.port), timeout=BOUND) as s:
            s.sendall(data)
            reply = b""
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    return reply
                reply += chunk

    def test_signals_stop_the_server_cleanly(self):
        for signum in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal.Signals(signum).name):
                proc = self.start()
                # Even with a client stalled in the middle of a request.
                stalled = socket.create_connection(("127.0.0.1", self.port), timeout=BOUND)
                self.addCleanup(stalled.close)
                stalled.sendall(b"POST /chordvolt/wii.php HTTP/1.1\r\nContent-Length: 50\r\n\r\nN")
                status, err = self.stop(proc, signum)
                self.assertEqual(0, status, err)
                self.assertNotIn("Traceback", err)

    def test_database_is_private_to_its_owner(self):
        proc = self.start()
        self.assertTrue(self.send(b"GET /chordvolt/wii.php HTTP/1.1\r\nHost: x\r\n\r\n")
                        .startswith(b"HTTP/1.1 200"))
        self.stop(proc)
        for name in os.listdir(self.tmp.name):
            with self.subTest(name):
                mode = stat.S_IMODE(os.stat(os.path.join(self.tmp.name, name)).st_mode)
                self.assertEqual(0, mode & 0o077, oct(mode))

    def test_each_request_is_logged_once_without_its_query(self):
        proc = self.start()
        requests = [
            b"NONSENSE\r\n\r\n",
            b"GET /chordvolt/wii.php?REGKEY=secretkey HTTP/9.9\r\n\r\n",
            b"GET /chordvolt/wii.php?REGKEY=secretkey&REGKEY=x HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /chordvolt/wii.php HTTP/1.1\r\nHost: x\r\n\r\n",
            b"GET /elsewhere HTTP/1.1\r\nHost: x\r\n" + b"X-Long: " + b"y" * 70000 + b"\r\n\r\n",
        ]
        for request in requests:
            self.send(request)
        status, err = self.stop(proc)
        self.assertEqual(0, status, err)
        lines = [l for l in err.splitlines() if "127.0.0.1" in l]
        self.assertEqual(len(requests), len(lines), err)
        self.assertNotIn("secretkey", err)
        self.assertNotIn("Traceback", err)


if __name__ == "__main__":
    unittest.main()
