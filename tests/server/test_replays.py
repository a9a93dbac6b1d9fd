"""Verified runs: the server indexes its charts by hash and plays every replay it is sent back
with chordvolt-inspect before it stores anything. Replays are made here by the inspector's
auto-player (play --record), so each one is genuine; a tampered one has one frame's buttons
changed in the file. Every test runs on both stores; the inspector comes from $CHORDVOLT_INSPECT
(set by ctest) or the build beside the tree."""

import json
import os
import random
import select
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import unittest

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "server")]
import pg_cluster  # noqa: E402
import score_server  # noqa: E402
from test_score_server import ProtocolTests, TableReader  # noqa: E402

INSPECT = os.environ.get("CHORDVOLT_INSPECT") or score_server.DEFAULT_INSPECTOR
REPLAY = "/chordvolt/replay.php"
API = "/chordvolt/wii.php"
BOUND = 60  # seconds any one process or request may take before the test gives up on it


def chart_text(lanes):
    """A .chart of 22 Expert Guitar notes a beat apart (500 ms), with two star-power phrases
    and a solo."""
    text = ("[Song]\n{\n  Resolution = 192\n  Offset = 0\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n"
            "[ExpertSingle]\n{\n")
    for k in range(22):
        text += "  %d = N %d 0\n" % (192 * k, lanes[k % len(lanes)])
    return text + "  0 = S 2 600\n  768 = S 2 600\n  3000 = E solo\n  3700 = E soloend\n}\n"


def make_song(folder, title, lanes):
    os.makedirs(folder)
    with open(os.path.join(folder, "song.ini"), "w") as f:
        f.write("[song]\nname = %s\nartist = Band\n" % title)
    with open(os.path.join(folder, "notes.chart"), "w") as f:
        f.write(chart_text(lanes))


def inspect(*args):
    done = subprocess.run([INSPECT] + list(args), capture_output=True, text=True, timeout=BOUND)
    return done.returncode, done.stdout, done.stderr


def record(song, path, *extra):
    """Plays song's Expert Guitar with the auto-player into the replay file path: its results."""
    status, out, err = inspect("play", song, "--instrument", "guitar", "--difficulty",
                               "expert", "--record", path, *extra)
    assert status == 0, err
    return json.loads(out)


def replayed(path, song):
    """The first player's results of the replay as the inspector plays it back."""
    status, out, err = inspect("replay", path, "--song", song)
    assert status == 0, err
    return json.loads(out)


def varint(data, at):
    value, shift = 0, 0
    while True:
        b = data[at]
        at += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, at


def button_fields(data):
    """(offset, length, value) of every button word in a journal of format 3, in frame order
    (src/device/journal.h gives the layout)."""
    at = 5
    at += 1 + data[at]          # game version text
    at += 1 + 16                # kind, the two seeds
    _, at = varint(data, at)    # calibration
    at += 1 + data[at]          # song folder text
    at += 8 + 32                # signature, chart hash
    players = data[at]
    at += 1
    for _ in range(players):
        at += 6
        at += 1 + data[at]      # name text
    fields = []
    while True:
        flags = data[at]
        at += 1
        if flags == 0x80:
            return fields
        if flags == 0x40:
            _, at = varint(data, at)
            continue
        if flags == 0x81:
            at += 1 + data[at]
            flags = data[at]
            at += 1
        if flags & 0x01:
            _, at = varint(data, at)
        if flags & 0x02:
            start = at
            value, at = varint(data, at)
            fields.append((start, at - start, value))
        if flags & 0x04:
            at += 1
            _, at = varint(data, at)
            _, at = varint(data, at)
        if flags & 0x08:
            at += 2
            _, at = varint(data, at)
        if flags & 0x10:
            song = data[at] & 1
            at += 1
            if song:
                _, at = varint(data, at)
        if flags & 0x20:
            _, at = varint(data, at)


def let_go(data, field):
    """The replay with the buttons of one frame let go: nothing held from that frame to the next
    change. The button word keeps its length (a varint of 0 padded out), so the file stays
    whole."""
    start, length, _ = field
    data = bytearray(data)
    data[start:start + length] = bytes([0x80] * (length - 1) + [0])
    return bytes(data)


def tampered(data, path, song):
    """The replay with one frame's buttons changed, the press nearest the middle whose change
    changes the score, written to path, and the results it replays to."""
    presses = [f for f in button_fields(data) if f[2]]
    middle = len(presses) // 2
    genuine = None
    for k in sorted(range(len(presses)), key=lambda k: abs(k - middle)):
        changed = let_go(data, presses[k])
        with open(path, "wb") as f:
            f.write(changed)
        result = replayed(path, song)
        genuine = genuine or replayed_bytes(data, path + ".genuine", song)
        if result["score"] != genuine["score"]:
            return changed, result
    raise AssertionError("no press of the replay changes its score")


def replayed_bytes(data, path, song):
    with open(path, "wb") as f:
        f.write(data)
    return replayed(path, song)


class Fixture:
    """The charts folder and the replays, made once for every test."""
    made = None

    @classmethod
    def get(cls):
        if cls.made is None:
            if not os.access(INSPECT, os.X_OK):
                raise unittest.SkipTest("no chordvolt-inspect at %s (build it first)" % INSPECT)
            cls.made = cls()
        return cls.made

    def __init__(self):
        self.tmp = tempfile.TemporaryDirectory()
        root = self.tmp.name
        self.charts = os.path.join(root, "charts")
        self.tune = os.path.join(self.charts, "Rock", "Tune")
        make_song(self.tune, "Tune", [0, 1])
        # A folder whose chart the game cannot play is logged and skipped.
        os.makedirs(os.path.join(self.charts, "Broken"))
        with open(os.path.join(self.charts, "Broken", "notes.chart"), "w") as f:
            f.write("this is no chart\n")
        self.elsewhere = os.path.join(root, "elsewhere", "Other")
        make_song(self.elsewhere, "Other", [2, 3])
        self.late = os.path.join(root, "late", "Later")
        make_song(self.late, "Later", [4, 0, 2])

        def read(path):
            with open(path, "rb") as f:
                return f.read()

        paths = {name: os.path.join(root, name + ".cvr")
                 for name in ("genuine", "missing", "other", "later", "unknown")}
        self.signature = json.loads(inspect("chart", self.tune)[1])["signature"]
        self.genuine_result = record(self.tune, paths["genuine"])
        self.genuine = read(paths["genuine"])
        self.missing_result = record(self.tune, paths["missing"], "--let-go-at", "6000")
        self.missing = read(paths["missing"])
        self.later_result = record(self.late, paths["later"])
        self.later = read(paths["later"])
        record(self.elsewhere, paths["unknown"])
        self.unknown = read(paths["unknown"])
        self.tampered, self.tampered_result = tampered(self.genuine, paths["other"], self.tune)


class ServerWithCharts:
    """A server over a fresh database of one store, with the fixture's charts."""

    limits = {}

    def new_database(self):
        raise NotImplementedError

    def setUp(self):
        self.fx = Fixture.get()
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.db_path = self.new_database()
        self.start_server(**self.limits)

    def start_server(self, **limits):
        self.server = score_server.ScoreServer(("127.0.0.1", 0), self.db_path, quiet=True,
                                               charts=self.fx.charts, inspector=INSPECT, **limits)
        self.addCleanup(self.server.server_close)
        self.addCleanup(self.server.shutdown)
        self.client = ProtocolTests()
        self.client.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True).start()
        status, body = self.client.get(API)
        self.assertEqual(200, status)
        self.key = body.split(b"\x01")[1].decode()
        self.assertEqual((200, b"1\x01OK"), self.client.get(API + "?REGKEY=" + self.key))

    def send(self, data, key=None):
        return self.client.raw(b"POST %s?KEY=%s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                               b"Content-Type: application/octet-stream\r\n\r\n%s"
                               % (REPLAY.encode(), (key or self.key).encode(), len(data), data),
                               timeout=BOUND)

    def sql(self, text, params=()):
        with self.server.store.transaction(write=False) as tx:
            return [tuple(row) for row in tx.rows(text, params)]

    def verified_rows(self):
        return self.sql("SELECT name, artist, title, instrument, difficulty, score, hit, stars"
                        " FROM scores WHERE replay IS NOT NULL ORDER BY id")


class ReplayTests(ServerWithCharts):
    """The tests; the classes below run them on one store each."""

    def test_a_genuine_replay_is_verified_once_and_offered_for_download(self):
        result = self.fx.genuine_result
        reply = (200, b"1\x01VERIFIED %d" % result["score"])
        self.assertEqual(reply, self.send(self.fx.genuine))
        self.assertEqual([("", "Band", "Tune", 0, 3, result["score"], 10000, result["stars"])],
                         self.verified_rows())
        # The same bytes again: the same answer, nothing stored twice.
        self.assertEqual(reply, self.send(self.fx.genuine))
        self.assertEqual(1, len(self.verified_rows()))
        (number, chart), = self.sql("SELECT id, chart FROM replays")
        self.assertEqual(64, len(chart))
        self.assertEqual((200, self.fx.genuine), self.client.get("/chordvolt/replays/%d.cvr" % number))
        self.assertEqual(404, self.client.get("/chordvolt/replays/%d.cvr" % (number + 1))[0])

    def test_a_tampered_replay_gets_the_score_it_plays_to(self):
        self.assertNotEqual(self.fx.tampered_result["score"], self.fx.genuine_result["score"])
        self.assertEqual((200, b"1\x01VERIFIED %d" % self.fx.tampered_result["score"]),
                         self.send(self.fx.tampered))
        self.assertEqual([self.fx.tampered_result["score"]],
                         [row[5] for row in self.verified_rows()])

    def test_replays_that_cannot_be_verified_are_refused_with_their_reason(self):
        rules = self.fx.genuine.replace(b"chordvolt-rules-", b"someother-rules-", 1)
        noise = random.Random(7).randbytes(3000)
        cases = [
            ("a chart the server does not have", self.fx.unknown, 400, "unknown chart"),
            ("a cut file", self.fx.genuine[:len(self.fx.genuine) // 2], 400, "damaged replay"),
            ("random bytes", noise, 400, "damaged replay"),
            ("random bytes after the magic", b"CVRJ\x03" + noise, 400, "damaged replay"),
            ("2 MB", b"CVRJ\x03" + bytes(2 << 20), 400, "over the size limit"),
            ("other rules", rules, 400, "made under other rules (someother-rules-"),
        ]
        for what, data, status, reason in cases:
            with self.subTest(what):
                got_status, body = self.send(data)
                self.assertEqual(status, got_status, body)
                self.assertTrue(body.startswith(b"0\x01" + reason.encode()), body)
        self.assertEqual((400, b"0\x01unknown key"), self.send(self.fx.genuine, "NoSuchKey42"))
        self.assertEqual([], self.verified_rows())
        self.assertEqual([], self.sql("SELECT id FROM replays"))

    def test_the_board_marks_verified_runs_and_can_show_only_them(self):
        score = self.fx.genuine_result["score"]
        self.send(self.fx.genuine)
        # A score sent the old way for the same chart: on the board, never marked.
        self.client.post(self.client.score_url(self.key, sign=self.fx.signature, score=score + 1,
                                               hit=10000), "NAME=claimed&ARTIST=Band&TITLE=Tune")
        everything = self.board("")
        self.assertIn(("Tune by Band", "Guitar, Expert", "1", "claimed", str(score + 1),
                       "100.00 %"), everything[0])
        self.assertIn(("Tune by Band", "Guitar, Expert", "2", "no name \u2713 replay",
                       str(score), "100.00 %"), everything[0])
        self.assertIn("Show verified runs only", everything[1])
        only = self.board("?verified=1")
        self.assertEqual([("Tune by Band", "Guitar, Expert", "1", "no name \u2713 replay",
                           str(score), "100.00 %")], only[0])
        self.assertIn("Show all runs", only[1])
        (number,), = self.sql("SELECT id FROM replays")
        self.assertIn('href="/chordvolt/replays/%d.cvr" download' % number, only[1])

    def board(self, query):
        status, page = self.client.get("/chordvolt/" + query)
        self.assertEqual(200, status)
        reader = TableReader()
        reader.feed(page.decode())
        return reader.rows, page.decode()

    def test_a_chart_added_later_is_found_after_indexing_again(self):
        self.assertEqual((400, b"0\x01unknown chart"), self.send(self.fx.later))
        os.rename(os.path.dirname(self.fx.late), os.path.join(self.fx.charts, "late"))
        self.addCleanup(os.rename, os.path.join(self.fx.charts, "late"),
                        os.path.dirname(self.fx.late))
        self.server.index.scan()
        self.assertEqual((200, b"1\x01VERIFIED %d" % self.fx.later_result["score"]),
                         self.send(self.fx.later))

    def test_the_administrator_can_have_the_charts_indexed_again(self):
        self.server.admin_key = "s3cret-admin-key-0123"
        os.rename(os.path.dirname(self.fx.late), os.path.join(self.fx.charts, "late"))
        self.addCleanup(os.rename, os.path.join(self.fx.charts, "late"),
                        os.path.dirname(self.fx.late))

        def reindex(secret):
            header = b"X-Chordvolt-Admin: %s\r\n" % secret.encode() if secret else b""
            return self.client.raw(b"POST /chordvolt/admin/reindex HTTP/1.1\r\nHost: x\r\n"
                                   b"Content-Length: 0\r\n%s\r\n" % header, timeout=BOUND)

        for wrong in (None, "", "s3cret-admin-key-012", "s3cret-admin-key-01234"):
            with self.subTest(secret=wrong):
                self.assertEqual(404, reindex(wrong)[0])
        self.assertEqual((400, b"0\x01unknown chart"), self.send(self.fx.later))
        self.assertEqual((200, b"1\x01indexed 2"), reindex("s3cret-admin-key-0123"))
        self.assertEqual(200, self.send(self.fx.later)[0])

    def test_fifty_uploads_at_once_are_all_answered_and_stored_once(self):
        replies = [None] * 50
        start = threading.Barrier(50)

        def upload(n):
            start.wait()
            replies[n] = self.send(self.fx.genuine)

        threads = [threading.Thread(target=upload, args=(n,)) for n in range(50)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        self.assertEqual([(200, b"1\x01VERIFIED %d" % self.fx.genuine_result["score"])] * 50,
                         replies)
        self.assertEqual(1, len(self.sql("SELECT id FROM replays")))
        self.assertEqual(1, len(self.verified_rows()))


class LimitTests(ServerWithCharts):
    limits = {"replays_per_minute": 2, "replays_per_day": 3}

    def test_a_key_over_its_limits_is_told_so(self):
        ok = self.send(self.fx.genuine)
        self.assertEqual(200, ok[0], ok)
        self.assertEqual(200, self.send(self.fx.tampered)[0])
        self.assertEqual((429, b"0\x01too many requests"), self.send(self.fx.missing))
        # A replay already stored is answered whatever the limits.
        self.assertEqual(ok, self.send(self.fx.genuine))
        # A minute later the minute's limit is free again, the day's is not.
        with self.server.store.transaction(write=True) as tx:
            tx.run("UPDATE replay_requests SET time = time - 61")
        self.assertEqual(200, self.send(self.fx.missing)[0])
        self.assertEqual((429, b"0\x01too many requests"), self.send(self.fx.later))


class SqliteReplays(ReplayTests, unittest.TestCase):
    def new_database(self):
        return os.path.join(self.tmp.name, "scores.sqlite3")


class PostgresReplays(ReplayTests, unittest.TestCase):
    def new_database(self):
        return pg_cluster.fresh_database()


class SqliteLimits(LimitTests, unittest.TestCase):
    def new_database(self):
        return os.path.join(self.tmp.name, "scores.sqlite3")


class PostgresLimits(LimitTests, unittest.TestCase):
    def new_database(self):
        return pg_cluster.fresh_database()


class HangupIndexesAgain(unittest.TestCase):
    """The server as a process: SIGHUP indexes the charts again, and a folder the inspector
    cannot read is logged and skipped each time."""

    def test_sighup_indexes_again(self):
        fx = Fixture.get()
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        proc = subprocess.Popen(
            [sys.executable, "-B", os.path.join(HERE, "..", "..", "server", "score_server.py"),
             "--host", "127.0.0.1", "--port", "0", "--db", os.path.join(tmp.name, "s.sqlite3"),
             "--charts", fx.charts, "--inspector", INSPECT],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.stdout.close)
        self.addCleanup(proc.wait, BOUND)
        self.addCleanup(proc.terminate)

        pending = {}

        def line_of(stream):
            # Whole lines from the pipe itself: a buffered reader could hold lines that select
            # no longer sees.
            fd = stream.fileno()
            while b"\n" not in pending.get(fd, b""):
                ready, _, _ = select.select([fd], [], [], BOUND)
                self.assertTrue(ready, "the server said nothing")
                chunk = os.read(fd, 4096)
                self.assertTrue(chunk, "the server ended")
                pending[fd] = pending.get(fd, b"") + chunk
            line, _, pending[fd] = pending[fd].partition(b"\n")
            return line.decode() + "\n"

        def index_lines():
            lines = []
            while not lines or not lines[-1].startswith("score_server: indexed"):
                lines.append(line_of(proc.stderr))
            return lines

        first = index_lines()
        self.assertIn("score_server: skipped Broken: its chart has no part the game plays\n",
                      first)
        self.assertEqual("score_server: indexed 1 charts under %s\n" % fx.charts, first[-1])
        self.assertRegex(line_of(proc.stdout), r"^Chordvolt score server on ")
        proc.send_signal(signal.SIGHUP)
        again = index_lines()
        self.assertEqual(first, again)
        self.assertIsNone(proc.poll())


if __name__ == "__main__":
    unittest.main()
