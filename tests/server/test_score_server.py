"""The score server's own tests: the three requests, and every way a request is refused."""

import html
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
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "server"))
import score_server  # noqa: E402

API = "/chordvolt/wii.php"


class ServerTest(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.db_path = os.path.join(self.tmp.name, "scores.sqlite3")
        self.server = score_server.ScoreServer(("127.0.0.1", 0), self.db_path, quiet=True)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, args=(0.05,), daemon=True)
        self.thread.start()

    def tearDown(self):
        self.server.shutdown()
        self.server.server_close()
        self.tmp.cleanup()

    # Raw requests, so that malformed ones go out exactly as written.
    def raw(self, data, timeout=5):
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
        return self.raw(b"GET %s HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\n\r\n" % target.encode())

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
        db = sqlite3.connect(self.db_path)
        try:
            return db.execute("SELECT key, name, artist, title, signature, instrument, difficulty,"
                              " score, hit FROM scores ORDER BY id").fetchall()
        finally:
            db.close()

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

    def test_board_shows_best_scores_per_chart(self):
        key = self.registered_key()
        self.assertIn("No scores yet", self.get("/chordvolt/")[1].decode())
        for player, score, diff in (("low", 100, 3), ("high", 900, 3), ("easy", 50, 0)):
            self.post(self.score_url(key, diff=diff, score=score, hit=5025),
                      "NAME=%s&ARTIST=Band&TITLE=Tune" % player)
        page = self.get("/chordvolt/")[1].decode()
        self.assertIn("<h2>Tune <small>by Band</small></h2>", page)
        self.assertIn("Guitar, Expert", page)
        self.assertIn("Guitar, Easy", page)
        self.assertLess(page.index("high"), page.index("low"))  # best first
        self.assertIn("50.25 %", page)

    def test_unconfirmed_keys_expire(self):
        stale = self.get(API)[1][2:].decode()
        db = sqlite3.connect(self.db_path)
        with db:
            db.execute("UPDATE keys SET issued = issued - 2 * 86400 WHERE key = ?", (stale,))
        db.close()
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


if __name__ == "__main__":
    unittest.main()
