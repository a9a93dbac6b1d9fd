"""The leaderboard page in a real browser (headless Chromium): its rows, sorting and paging by
clicking, a hostile player name shown as text, no errors in the console, and a layout that
fits a phone. Screenshots go to $CHORDVOLT_SCREENSHOTS (the build's screenshots folder under
ctest)."""

import os
import struct
import sys
import tempfile
import threading
import unittest
import urllib.parse
import urllib.request

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[:0] = [HERE, os.path.join(HERE, "..", "..", "server")]
import browser  # noqa: E402
import score_server  # noqa: E402

API = "/chordvolt/wii.php"
SCRIPT_NAME = "<script>document.title='pwned'</script>"
LONG_NAME = "W" * 64  # the longest name kept, with no place to break it


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


@unittest.skipUnless(browser.executable(), "Chromium is not installed (Debian: chromium)")
class LeaderboardInBrowser(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory()
        cls.server = score_server.ScoreServer(
            ("127.0.0.1", 0), os.path.join(cls.tmp.name, "scores.sqlite3"), quiet=True)
        threading.Thread(target=cls.server.serve_forever, args=(0.05,), daemon=True).start()
        cls.base = "http://127.0.0.1:%d" % cls.server.server_address[1]
        key = cls.request(API)[2:].decode()
        cls.request(API + "?REGKEY=" + key)
        # 40 rows, two pages: eight songs of five scores each, one player with markup for a
        # name and one with the longest name that has nowhere to break.
        for n in range(40):
            song = n // 5
            name = {7: SCRIPT_NAME, 12: LONG_NAME}.get(n, "Player %02d" % n)
            form = urllib.parse.urlencode({"NAME": name, "ARTIST": "Band %d" % (song % 3),
                                           "TITLE": "Song %d" % song})
            cls.request(API + "?KEY=%s&DIFF=%d&INSTR=%d&SIGN=%d&SCORE=%d&HIT=%d" % (
                key, 3 - song % 4, song % 3, song, 1000 + 37 * n % 500, 5000 + n * 100), form)
        cls.shots = os.environ.get("CHORDVOLT_SCREENSHOTS") or os.path.join(
            tempfile.gettempdir(), "chordvolt-screenshots")
        os.makedirs(cls.shots, exist_ok=True)
        cls.browser = browser.Browser().__enter__()

    @classmethod
    def tearDownClass(cls):
        cls.browser.__exit__(None, None, None)
        cls.server.shutdown()
        cls.server.server_close()
        cls.tmp.cleanup()

    @classmethod
    def request(cls, target, form=None):
        data = form.encode() if form is not None else None
        with urllib.request.urlopen(cls.base + target, data, timeout=browser.BOUND) as reply:
            return reply.read()

    def open_board(self, width=1280, height=800, mobile=False, query=""):
        page = self.browser.new_page(width, height, mobile)
        page.open(self.base + "/chordvolt/" + query)
        self.addCleanup(self.no_errors, page)
        return page

    def no_errors(self, page):
        page.value("1")  # a round trip, so that everything the page reported has arrived
        page.drain()
        self.assertEqual([], page.errors())

    def column(self, page, n):
        return page.value("[...document.querySelectorAll('tbody tr')].map("
                          "r => r.cells[%d].textContent)" % n)

    def test_rows_and_screenshot(self):
        page = self.open_board()
        self.assertEqual(25, page.value("document.querySelectorAll('tbody tr').length"))
        self.assertEqual(["Song 0 by Band 0", "Guitar, Expert", "1", "Player 04", "1148",
                          "54.00 %"],
                         page.value("[...document.querySelector('tbody tr').cells]"
                                    ".map(c => c.textContent)"))
        self.assertEqual("Page 1 of 2", page.value("document.querySelector('nav .at')"
                                                   ".textContent"))
        path = os.path.join(self.shots, "leaderboard_1280x800.png")
        page.screenshot(path)
        self.assertEqual((1280, 800), png_size(path))

    def test_sorting_by_clicking_a_header(self):
        page = self.open_board()
        page.click("th a[href*='sort=score']")
        self.assertIn("sort=score", page.value("location.search"))
        self.assertEqual("descending", page.value(
            "document.querySelector('th[aria-sort]').getAttribute('aria-sort')"))
        scores = [int(s) for s in self.column(page, 4)]
        self.assertEqual(sorted(scores, reverse=True), scores)
        self.assertEqual(1499, scores[0])
        page.click("th[aria-sort] a")  # the same header again: the other way round
        scores = [int(s) for s in self.column(page, 4)]
        self.assertEqual(sorted(scores), scores)
        self.assertEqual(1000, scores[0])
        page.click("th a[href*='sort=player']")
        players = [p.lower() for p in self.column(page, 3)]
        self.assertEqual(sorted(players), players)

    def test_paging_forward_and_back(self):
        page = self.open_board(query="?sort=score")
        first = self.column(page, 3)
        page.click("nav a[rel=next]")
        self.assertEqual("Page 2 of 2", page.value("document.querySelector('nav .at')"
                                                   ".textContent"))
        second = self.column(page, 3)
        self.assertEqual(15, len(second))
        self.assertEqual(40, len(set(first + second)))
        self.assertIsNone(page.value("document.querySelector('nav a[rel=next]')"))
        page.click("nav a[rel=prev]")
        self.assertEqual(first, self.column(page, 3))

    def test_markup_in_a_name_is_shown_as_text(self):
        page = self.open_board(query="?sort=player&order=asc")
        names = page.value("[...document.querySelectorAll('tbody td[data-label=Player]')]"
                           ".map(c => c.textContent)")
        self.assertIn(SCRIPT_NAME, names)
        self.assertEqual("Chordvolt scores", page.value("document.title"))
        self.assertEqual(0, page.value("document.scripts.length"))

    def test_reads_well_on_a_phone(self):
        # The last page holds the long name when sorted by player, descending.
        page = self.open_board(375, 800, mobile=True, query="?sort=player&order=desc")
        self.assertIn(LONG_NAME, self.column(page, 3))
        # Nothing wider than the screen, no text smaller than 14 px, each row a block of
        # labelled lines.
        self.assertLessEqual(page.value("document.documentElement.scrollWidth"), 375)
        self.assertLessEqual(page.value(
            "Math.max(...[...document.querySelectorAll('td, th, nav *')]"
            ".map(e => e.getBoundingClientRect().right))"), 375)
        self.assertGreaterEqual(page.value(
            "Math.min(...[...document.querySelectorAll('td, th a, nav *, p')]"
            ".map(e => parseFloat(getComputedStyle(e).fontSize)))"), 14)
        self.assertEqual("Player", page.value(
            "getComputedStyle(document.querySelector('td[data-label=Player]'), '::before')"
            ".content").strip('"'))
        page.screenshot(os.path.join(self.shots, "leaderboard_375.png"))

    def test_verified_runs_are_marked_and_can_be_shown_alone(self):
        # A board of its own: three runs of one song, two of them verified (as the server
        # stores a replay it played back).
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        server = score_server.ScoreServer(("127.0.0.1", 0),
                                          os.path.join(tmp.name, "scores.sqlite3"), quiet=True)
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        threading.Thread(target=server.serve_forever, args=(0.05,), daemon=True).start()
        with server.store.transaction(write=True) as tx:
            tx.run("INSERT INTO keys (key, issued, confirmed) VALUES ('K', 1, 2)")
            for n, (name, score, hit, replay) in enumerate([
                    ("Claimed Big", 99999, 10000, False), ("Ann", 61267, 10000, True),
                    ("Bob", 10883, 2449, True)]):
                number = None
                if replay:
                    tx.run("INSERT INTO replays (key, digest, chart, file, time)"
                           " VALUES ('K', ?, ?, ?, 3)", ("d%d" % n, "c" * 64, b"CVRJ"))
                    number = tx.rows("SELECT id FROM replays WHERE digest = ?", ("d%d" % n,))[0][0]
                tx.run("INSERT INTO scores (key, name, artist, title, signature, instrument,"
                       " difficulty, score, hit, time, replay, stars)"
                       " VALUES ('K', ?, 'Band', 'Voltage Avenue', 7, 0, 3, ?, ?, ?, ?, 5)",
                       (name, score, hit, 10 + n, number))
        base = "http://127.0.0.1:%d/chordvolt/" % server.server_address[1]
        page = self.browser.new_page(960, 720, False)
        page.open(base)
        self.addCleanup(self.no_errors, page)
        self.assertEqual(["Claimed Big", "Ann \u2713\u00a0replay", "Bob \u2713\u00a0replay"],
                         self.column(page, 3))
        self.assertEqual("/chordvolt/replays/1.cvr", page.value(
            "document.querySelector('a.verified').getAttribute('href')"))
        page.click("a.filter")
        self.assertIn("verified=1", page.value("location.search"))
        self.assertEqual(["Ann \u2713\u00a0replay", "Bob \u2713\u00a0replay"],
                         self.column(page, 3))
        page.screenshot(os.path.join(self.shots, "leaderboard_verified_960x720.png"))
        page.click("th a[href*='sort=score']")  # sorting keeps the filter
        self.assertIn("verified=1", page.value("location.search"))
        page.click("a.filter")
        self.assertEqual(3, len(self.column(page, 3)))


if __name__ == "__main__":
    unittest.main()
