"""The score server as a process: start-up failures, the database's permissions, stopping on a
signal, the request log, and several processes sharing one PostgreSQL database. Every server
listens on 127.0.0.1 only."""

import os
import select
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import unittest
import urllib.parse
from unittest import mock

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "server")]
import pg_cluster  # noqa: E402
import score_store  # noqa: E402

SERVER = os.path.join(HERE, "..", "..", "server", "score_server.py")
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
            ("no charts folder", ["--port", "0", "--db", db, "--charts", self.path("none")],
             "no charts folder"),
            ("no inspector", ["--port", "0", "--db", db, "--charts", self.tmp.name,
                              "--inspector", self.path("a_file")], "no inspector"),
            ("short admin key", ["--port", "0", "--db", db, "--admin-key-file",
                                 self.path("a_file")], "shorter than 16"),
            ("no admin key file", ["--port", "0", "--db", db, "--admin-key-file",
                                   self.path("none")], "admin key file"),
            ("no replay workers", ["--port", "0", "--db", db, "--replay-workers", "0"],
             "--replay-workers"),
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

    def test_postgresql_failures_print_one_line_without_the_password(self):
        cluster = pg_cluster.shared()
        nowhere = "postgresql://chordvolt:pw%%21secret@/scores?host=%s" % urllib.parse.quote(
            self.tmp.name, safe="")
        missing = cluster.url("no_such_database").replace("chordvolt@", "chordvolt:pw!secret@")
        cases = [
            ("no server at the socket", nowhere, "No such file"),
            ("no such database", missing, "no_such_database"),
            ("pool of none", cluster.url("postgres"), "pool"),
        ]
        for what, db, mentions in cases:
            with self.subTest(what):
                args = ["--port", "0", "--db", db]
                if what == "pool of none":
                    args += ["--pool", "0"]
                result = run_server(*args)
                self.assertEqual(1, result.returncode, result.stderr)
                lines = result.stderr.splitlines()
                self.assertEqual(1, len(lines), result.stderr)
                self.assertIn(mentions, lines[0])
                self.assertNotIn("secret", lines[0])
                self.assertNotIn("Traceback", result.stderr)

    def test_postgresql_without_psycopg2_names_the_package(self):
        with mock.patch.dict(sys.modules, {"psycopg2": None, "psycopg2.pool": None}):
            with self.assertRaises(score_store.StoreError) as caught:
                score_store.open_store("postgresql://chordvolt@/scores")
        self.assertIn("python3-psycopg2", str(caught.exception))


class RunningServer(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.db = os.path.join(self.tmp.name, "scores.sqlite3")

    def start(self, db=None):
        proc = subprocess.Popen([sys.executable, "-B", SERVER, "--host", "127.0.0.1",
                                 "--port", "0", "--db", db or self.db],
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

    def send(self, data, port=None):
        with socket.create_connection(("127.0.0.1", port or self.port), timeout=BOUND) as s:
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

    def test_processes_on_one_postgresql_database_answer_as_one(self):
        db = pg_cluster.fresh_database()
        ports = []
        for _ in range(3):  # the first creates the tables; the others find them
            self.start(db)
            ports.append(self.port)

        def ask(port, target, body=None):
            if body is None:
                request = b"GET %s HTTP/1.1\r\nHost: x\r\n\r\n" % target.encode()
            else:
                request = (b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n\r\n%s"
                           % (target.encode(), len(body), body.encode()))
            head, _, reply = self.send(request, port).partition(b"\r\n\r\n")
            return head.split(b" ")[1], reply

        # A key issued by one process is confirmed by another and used on all of them.
        key = ask(ports[0], "/chordvolt/wii.php")[1][2:].decode()
        self.assertEqual((b"200", b"1\x01OK"), ask(ports[1], "/chordvolt/wii.php?REGKEY=" + key))
        for n in range(12):
            target = "/chordvolt/wii.php?KEY=%s&DIFF=3&INSTR=0&SIGN=5&SCORE=%d&HIT=9000" % (key, n)
            self.assertEqual((b"200", b"1\x01"),
                             ask(ports[n % 3], target, "NAME=p%d&ARTIST=A&TITLE=T%d" % (n, n % 4)))
        boards = [ask(port, "/chordvolt/?sort=score")[1] for port in ports]
        self.assertEqual(boards[0], boards[1])
        self.assertEqual(boards[0], boards[2])
        self.assertEqual(12, boards[0].count(b"<tr><td"))


if __name__ == "__main__":
    unittest.main()
