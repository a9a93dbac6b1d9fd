"""The score server's own tests: the three requests, every way a request is refused, and the
leaderboard. Every test runs on both stores: an SQLite file, and a fresh database on the run's
throw-away PostgreSQL cluster (tests/server/pg_cluster.py)."""

import html
import html.parser
import os
import socket
import sqlite3
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "server")]
import pg_cluster  # noqa: E402
import score_server  # noqa: E402

API = "/chordvolt/wii.php"


class ProtocolTests:
    """The tests; the classes below run them on one store each."""

    def new_database(self):
        raise NotImplementedError

    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.addCleanup(self.tmp.cleanup)
        self.db_path = self.new_database()
        self.server = score_server.ScoreServer(("127.0.0.1", 0), self.db_path, quiet=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True)
        self.thread.start()

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()

    def sql(self, text, params=(), write=False):
        """Rows of one statement, straight from the store."""
        with self.server.store.transaction(write=write) as tx:
            return tx.rows(text, params) if text.lstrip().startswith("SELECT") else tx.run(
                text, params)

    # Raw requests, so that malformed ones go out exactly as written.
    def raw(self, data, timeout=30):
        with socket.create_connection(("127.0.0.1", self.port), timeout=timeout) as s:
            s.sendall(data)
            chunks = []
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        reply = b"".join(chunks)
        head, _, body = reply.partition(b"\r\n\r\n")
        status = int(head.split(b" ")[1]) if head else 0
        return status, body

    def get(self, target):
        return self.raw(b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n"
                        % target.encode())

    def post(self, target, body, extra=b""):
        body = body.encode() if isinstance(body, str) else body
        return self.raw(b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
                        b"Content-Type: application/x-www-form-urlencoded\r\n%s\r\n%s"
                        % (target.encode(), len(body), extra, body))

    def registered_key(self):
        status, body = self.get(API)
        self.assertEqual(200, status)
        key = body.split(b"\x01")[1].decode()
        self.assertEqual((200, b"1\x01OK"), self.get(API + "?REGKEY=" + key))
        return key

    def score_url(self, key, diff=3, instr=0, sign=-12345, score=98765, hit=9950):
        return API + "?KEY=%s&DIFF=%s&INSTR=%s&SIGN=%s&SCORE=%s&HIT=%s" % (
            urllib.parse.quote(key), diff, instr, sign, score, hit)

    def rows(self):
        return [tuple(r) for r in self.sql(
            "SELECT key, name, artist, title, signature, instrument, difficulty, score, hit"
            " FROM scores ORDER BY id")]

    def test_issues_confirms_and_stores(self):
        status, body = self.get(API)
        self.assertEqual(200, status)
        self.assertRegex(body, rb"^1\x01[A-Za-z0-9]{24}$")
        key = body[2:].decode()
        # Unconfirmed keys may not submit.
        status, body = self.post(self.score_url(key), "NAME=a&ARTIST=&TITLE=t")
        self.assertEqual((400, b"0\x01unknown key"), (status, body))
        self.assertEqual((200, b"1\x01OK"), self.get(API + "?REGKEY=" + key))
        self.assertEqual((200, b"1\x01OK"), self.get(API + "?REGKEY=" + key))  # again is fine
        status, body = self.post(self.score_url(key), "NAME=D%C3%A9+Jo&ARTIST=&TITLE=Song_1.0-mix")
        self.assertEqual((200, b"1\x01"), (status, body))
        self.assertEqual([(key, "D\u00e9 Jo", "", "Song_1.0-mix", -12345, 0, 3, 98765, 9950)],
                         self.rows())
        # Each request gets a fresh key.
        self.assertNotEqual(self.get(API)[1], self.get(API)[1])

    def test_refuses_malformed_and_unauthorised_requests(self):
        key = self.registered_key()
        form = "NAME=n&ARTIST=a&TITLE=t"
        cases = [
            ("unknown confirm key", lambda: self.get(API + "?REGKEY=nosuchkey")),
            ("unknown query", lambda: self.get(API + "?FOO=1")),
            ("repeated field", lambda: self.get(API + "?REGKEY=%s&REGKEY=%s" % (key, key))),
            ("bad query", lambda: self.get(API + "?REGKEY")),
            ("unknown score key", lambda: self.post(self.score_url("x" * 24), form)),
            ("no key", lambda: self.post(API + "?DIFF=1&INSTR=0&SIGN=1&SCORE=1&HIT=1", form)),
            ("difficulty 4", lambda: self.post(self.score_url(key, diff=4), form)),
            ("instrument -1", lambda: self.post(self.score_url(key, instr=-1), form)),
            ("hit over 10000", lambda: self.post(self.score_url(key, hit=10001), form)),
            ("negative score", lambda: self.post(self.score_url(key, score=-1), form)),
            ("signature too big", lambda: self.post(self.score_url(key, sign=2**31), form)),
            ("score not a number", lambda: self.post(self.score_url(key, score="1e5"), form)),
            ("missing title", lambda: self.post(self.score_url(key), "NAME=n&ARTIST=a")),
            ("repeated name", lambda: self.post(self.score_url(key), form + "&NAME=m")),
            ("body too large", lambda: self.post(self.score_url(key), form + "&X=" + "x" * 9000)),
            ("huge length announced", lambda: self.raw(
                b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: 999999999\r\n\r\n%s"
                % (self.score_url(key).encode(), form.encode()))),
            ("no content length", lambda: self.raw(
                b"POST %s HTTP/1.1\r\nHost: x\r\n\r\n" % self.score_url(key).encode())),
            ("two content lengths", lambda: self.post(self.score_url(key), form,
                                                      b"Content-Length: 1\r\n")),
            ("negative content length", lambda: self.raw(
                b"POST %s HTTP/1.1\r\nHost: x\r\nContent-Length: -1\r\n\r\n%s"
                % (self.score_url(key).encode(), form.encode()))),
            ("chunked body", lambda: self.raw(
                b"POST %s HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n"
                b"3\r\nN=a\r\n0\r\n\r\n" % self.score_url(key).encode())),
        ]
        for what, request in cases:
            with self.subTest(what):
                status, body = request()
                self.assertEqual(400, status)
                self.assertTrue(body.startswith(b"0\x01"), body)
        self.assertEqual([], self.rows())
        self.assertEqual(404, self.get("/elsewhere")[0])

    def test_hostile_text_is_stored_literally_and_escaped_on_the_board(self):
        key = self.registered_key()
        name = "Bob'); DROP TABLE scores;--"
        title = "<script>alert(1)</script>"
        artist = "A & B \"quoted\""
        body = urllib.parse.urlencode({"NAME": name, "ARTIST": artist, "TITLE": title})
        self.assertEqual((200, b"1\x01"), self.post(self.score_url(key), body))
        self.assertEqual(name, self.rows()[0][1])
        status, page = self.get("/chordvolt/")
        self.assertEqual(200, status)
        page = page.decode()
        self.assertNotIn("<script>", page)
        self.assertIn(html.escape(title), page)
        self.assertIn(html.escape(artist), page)
        self.assertIn(html.escape(name), page)

    def test_injection_in_every_field_is_refused_or_stored_as_text(self):
        key = self.registered_key()
        payloads = ["'; DROP TABLE scores;--", "' OR '1'='1", "1; DELETE FROM keys", "%s", "?",
                    "$1", "\\'", "\x00", "1\x00", "\u2028\U0001F3B8", "-1 OR 1=1"]
        form = {"NAME": "n", "ARTIST": "a", "TITLE": "t"}
        numbers = {"DIFF": 1, "INSTR": 0, "SIGN": 7, "SCORE": 10, "HIT": 100}

        def submit(query, fields):
            target = API + "?" + urllib.parse.urlencode(dict(query, KEY=query.get("KEY", key)))
            return self.post(target, urllib.parse.urlencode(fields))

        for payload in payloads:
            with self.subTest(payload=payload):
                for field in ["KEY"] + list(numbers):
                    status, body = submit(dict(numbers, **{field: payload}), form)
                    self.assertEqual(400, status, field)
                self.assertEqual(400, self.get(API + "?REGKEY=" + urllib.parse.quote(payload))[0])
                for field in form:
                    self.assertEqual((200, b"1\x01"),
                                     submit(numbers, dict(form, **{field: payload})))
                    stored = self.rows()[-1][1:4][list(form).index(field)]
                    self.assertEqual(payload.replace("\x00", ""), stored)  # NUL is dropped
        # The tables are whole and the key still works.
        self.assertEqual(3 * len(payloads), len(self.rows()))
        self.assertEqual((200, b"1\x01"), submit(numbers, form))
        # The board's own address values are only picked from its lists.
        default = self.get("/chordvolt/")
        for query in ("sort=score;DROP%20TABLE%20scores", "sort=song&order=desc'--", "page=-1",
                      "page=99999999999999999999", "page=1%00", "sort=%s&sort=?&order=$1"):
            with self.subTest(board=query):
                self.assertEqual(default, self.get("/chordvolt/?" + query))

    def test_a_database_newer_than_the_server_is_refused(self):
        self.sql("INSERT INTO schema_migrations (version, name, applied) VALUES (?, ?, ?)",
                 (9999, "from_the_future", 0.0), write=True)
        with self.assertRaises(score_server.score_store.StoreError) as caught:
            score_server.score_store.open_store(self.db_path).close()
        self.assertIn("newer", str(caught.exception))

    def board(self, query=""):
        """The board's rows as tuples of cell texts, and its "Page N of M" line."""
        status, page = self.get("/chordvolt/" + query)
        self.assertEqual(200, status)
        reader = TableReader()
        reader.feed(page.decode())
        return reader.rows, reader.at

    def test_board_shows_best_scores_per_chart(self):
        key = self.registered_key()
        self.assertIn("No scores yet", self.get("/chordvolt/")[1].decode())
        for player, score, diff in (("low", 100, 3), ("high", 900, 3), ("easy", 50, 0)):
            self.post(self.score_url(key, diff=diff, score=score, hit=5025),
                      "NAME=%s&ARTIST=Band&TITLE=Tune" % player)
        for n in range(7):  # only the best five of a chart are shown
            self.post(self.score_url(key, instr=1, score=n), "NAME=p%d&ARTIST=&TITLE=" % n)
        rows, at = self.board()
        self.assertEqual([
            ("untitled", "Bass, Expert", "1", "p6", "6", "99.50 %"),
            ("untitled", "Bass, Expert", "2", "p5", "5", "99.50 %"),
            ("untitled", "Bass, Expert", "3", "p4", "4", "99.50 %"),
            ("untitled", "Bass, Expert", "4", "p3", "3", "99.50 %"),
            ("untitled", "Bass, Expert", "5", "p2", "2", "99.50 %"),
            ("Tune by Band", "Guitar, Expert", "1", "high", "900", "50.25 %"),
            ("Tune by Band", "Guitar, Expert", "2", "low", "100", "50.25 %"),
            ("Tune by Band", "Guitar, Easy", "1", "easy", "50", "50.25 %"),
        ], rows)
        self.assertEqual("Page 1 of 1", at)

    def test_board_sorts_and_pages(self):
        key = self.registered_key()
        # 30 charts of two scores each: 60 rows, three pages of 25.
        for n in range(30):
            for player, score in (("Zed%02d" % n, 1000 + n), ("amy%02d" % n, 2000 - n)):
                self.post(self.score_url(key, score=score, hit=n * 10),
                          "NAME=%s&ARTIST=&TITLE=Song%02d" % (player, n))
        everything = []
        for page in (1, 2, 3):
            rows, at = self.board("?page=%d" % page)
            self.assertEqual("Page %d of 3" % page, at)
            everything += rows
        self.assertEqual(60, len(everything))
        self.assertEqual(["Song%02d" % (n // 2) for n in range(60)], [r[0] for r in everything])
        self.assertEqual(self.board("?page=3"), self.board("?page=4"))  # past the end: the last

        cases = [
            # sort, order, what the first rows of page 1 show (column), expected
            ("score", "desc", 4, ["2000", "1999", "1998"]),
            ("score", "asc", 4, ["1000", "1001", "1002"]),
            ("player", "asc", 3, ["amy00", "amy01", "amy02"]),   # case does not count
            ("player", "desc", 3, ["Zed29", "Zed28", "Zed27"]),
            ("hit", "desc", 5, ["2.90 %", "2.90 %", "2.80 %"]),
            ("song", "desc", 0, ["Song29", "Song29", "Song28"]),
        ]
        for sort, order, column, expected in cases:
            with self.subTest(sort=sort, order=order):
                rows, _ = self.board("?sort=%s&order=%s" % (sort, order))
                self.assertEqual(expected, [r[column] for r in rows[:3]])
                # Pages of one order neither overlap nor miss a row.
                pages = rows + self.board("?sort=%s&order=%s&page=2" % (sort, order))[0] + \
                    self.board("?sort=%s&order=%s&page=3" % (sort, order))[0]
                self.assertEqual(sorted(everything), sorted(pages))

    def test_unconfirmed_keys_expire(self):
        stale = self.get(API)[1][2:].decode()
        self.sql("UPDATE keys SET issued = issued - 2 * 86400 WHERE key = ?", (stale,),
                 write=True)
        self.get(API)  # a later key request clears it out
        status, body = self.get(API + "?REGKEY=" + stale)
        self.assertEqual((400, b"0\x01unknown key"), (status, body))

    def test_a_stalled_client_does_not_block_others(self):
        stalled = socket.create_connection(("127.0.0.1", self.port))
        try:
            stalled.sendall(b"POST " + API.encode() + b" HTTP/1.1\r\nContent-Length: 100\r\n\r\nNA")
            time.sleep(0.1)
            status, body = self.get(API)
            self.assertEqual(200, status)
            self.assertTrue(body.startswith(b"1\x01"))
        finally:
            stalled.close()

    def test_database_survives_restart(self):
        key = self.registered_key()
        self.server.shutdown()
        self.server.server_close()
        self.server = score_server.ScoreServer(("127.0.0.1", 0), self.db_path, quiet=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True)
        self.thread.start()
        self.assertEqual(200, self.post(self.score_url(key), "NAME=n&ARTIST=&TITLE=t")[0])


class TableReader(html.parser.HTMLParser):
    """The text of each body row's cells, and the pager's "Page N of M"."""

    def __init__(self):
        super().__init__()
        self.rows, self.row, self.cell, self.at, self.in_at = [], None, None, None, False

    def handle_starttag(self, tag, attrs):
        if tag == "tr":
            self.row = []
        elif tag == "td" and self.row is not None:
            self.cell = ""
        elif tag == "span" and ("class", "at") in attrs:
            self.in_at = True

    def handle_endtag(self, tag):
        if tag == "td" and self.cell is not None:
            self.row.append(" ".join(self.cell.split()))
            self.cell = None
        elif tag == "tr":
            if self.row:
                self.rows.append(tuple(self.row))
            self.row = None
        elif tag == "span":
            self.in_at = False

    def handle_data(self, data):
        if self.cell is not None:
            self.cell += data
        if self.in_at:
            self.at = data


class SqliteProtocol(ProtocolTests, unittest.TestCase):
    def new_database(self):
        return os.path.join(self.tmp.name, "scores.sqlite3")


    def test_a_database_of_the_first_server_is_taken_over(self):
        # Before migrations were counted the server made its tables itself; such a database
        # keeps its keys and scores and gets its migrations recorded.
        self.server.shutdown()
        self.server.server_close()
        old = os.path.join(self.tmp.name, "old.sqlite3")
        db = sqlite3.connect(old)
        db.executescript(
            "CREATE TABLE keys (key TEXT PRIMARY KEY, issued REAL NOT NULL, confirmed REAL);"
            "CREATE TABLE scores (id INTEGER PRIMARY KEY AUTOINCREMENT, key TEXT NOT NULL"
            " REFERENCES keys(key), name TEXT NOT NULL, artist TEXT NOT NULL, title TEXT NOT NULL,"
            " signature INTEGER NOT NULL, instrument INTEGER NOT NULL, difficulty INTEGER NOT NULL,"
            " score INTEGER NOT NULL, hit INTEGER NOT NULL, time REAL NOT NULL);"
            "CREATE INDEX scores_by_chart ON scores (title, artist, signature, instrument,"
            " difficulty, score);"
            "INSERT INTO keys VALUES ('OldKey0123456789abcdefgh', 1.0, 2.0);"
            "INSERT INTO scores (key, name, artist, title, signature, instrument, difficulty,"
            " score, hit, time) VALUES ('OldKey0123456789abcdefgh', 'old', '', 'T', 1, 0, 3,"
            " 77, 5000, 3.0);")
        db.close()
        self.db_path = old
        self.server = score_server.ScoreServer(("127.0.0.1", 0), old, quiet=True)
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True).start()
        self.assertEqual((200, b"1\x01"), self.post(self.score_url("OldKey0123456789abcdefgh"),
                                                     "NAME=new&ARTIST=&TITLE=T"))
        self.assertEqual(["old", "new"], [row[1] for row in self.rows()])
        migrated = self.sql("SELECT version, name FROM schema_migrations")
        self.assertEqual([(1, "keys_and_scores"), (2, "verified_replays")],
                         [tuple(r) for r in migrated])


class PostgresProtocol(ProtocolTests, unittest.TestCase):
    def new_database(self):
        return pg_cluster.fresh_database()

    def test_connections_ended_by_the_database_are_replaced_unnoticed(self):
        key = self.registered_key()
        # As after a restart of PostgreSQL: the pooled connections lose their server.
        with pg_cluster.connect(self.db_path) as admin:
            # The second argument waits until each is gone.
            admin.execute("SELECT pg_terminate_backend(pid, 60000) FROM pg_stat_activity"
                          " WHERE application_name = 'chordvolt-score-server'")
            self.assertTrue(admin.fetchall())
        for _ in range(3):
            self.assertEqual((200, b"1\x01"), self.post(self.score_url(key),
                                                         "NAME=b&ARTIST=&TITLE=t"))
        self.assertEqual(["b"] * 3, [row[1] for row in self.rows()])


class StoresAgree(unittest.TestCase):
    """The same requests give the same replies and the same board, byte for byte, whichever
    store is behind the server: names whose order depends on case, accents and punctuation
    included."""

    NAMES = ["apple", "Apple", "APPLE", "\u00c4pfel", "zebra", "Zebra", "\u00e9clair", "_under",
             "123", "a b", "a-b", "", "\u7434", "Stra\u00dfe", "strasse", "\u00c4b", "\u00e4a"]

    def serve(self, db):
        server = score_server.ScoreServer(("127.0.0.1", 0), db, quiet=True)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
        client = ProtocolTests()
        client.port = server.server_address[1]
        return client

    def test_sqlite_and_postgresql_answer_alike(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        servers = [self.serve(os.path.join(tmp.name, "scores.sqlite3")),
                   self.serve(pg_cluster.fresh_database())]
        keys = []
        for s in servers:
            key = s.get(API)[1][2:].decode()
            s.get(API + "?REGKEY=" + key)
            keys.append(key)
        replies = [[], []]
        for n, name in enumerate(self.NAMES * 3):
            form = urllib.parse.urlencode({"NAME": name, "ARTIST": self.NAMES[n % 4],
                                           "TITLE": self.NAMES[(n * 7) % len(self.NAMES)]})
            for i, s in enumerate(servers):
                url = API + "?KEY=%s&DIFF=%d&INSTR=%d&SIGN=%d&SCORE=%d&HIT=%d" % (
                    keys[i], n % 4, n % 3, -n, (n * 37) % 11, (n * 53) % 10001)
                replies[i].append(s.post(url, form))
        self.assertEqual(replies[0], replies[1])
        for sort in list(score_server.SORTS) + ["nonsense"]:
            for order in ("asc", "desc"):
                for page in (1, 2, 3):
                    query = "/chordvolt/?sort=%s&order=%s&page=%d" % (sort, order, page)
                    with self.subTest(query):
                        self.assertEqual(servers[0].get(query), servers[1].get(query))


if __name__ == "__main__":
    unittest.main()
