"""Assembling the game folder again keeps what the player changed there."""

import os
import shutil
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "tools", "assemble_game.cmake")
CMAKE = os.environ.get("CMAKE_COMMAND") or shutil.which("cmake")


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class AssembleGame(unittest.TestCase):
    def setUp(self):
        tmp = tempfile.TemporaryDirectory()
        self.addCleanup(tmp.cleanup)
        self.data = os.path.join(tmp.name, "data")
        self.game = os.path.join(tmp.name, "game folder")  # a blank in the path, too

    def assemble(self):
        result = subprocess.run([CMAKE, "-DDATA=" + self.data, "-DGAME=" + self.game, "-P", SCRIPT],
                                capture_output=True, text=True, timeout=60)
        self.assertEqual(0, result.returncode, result.stderr)
        return result.stdout

    def shipped(self, path, data):
        write(os.path.join(self.data, path), data)

    def mine(self, path, data=None):
        full = os.path.join(self.game, path)
        if data is not None:
            write(full, data)
        return read(full) if os.path.exists(full) else None

    def test_second_assembly_keeps_the_players_files(self):
        self.shipped("sfx/start.ogg", b"shipped start")
        self.shipped("gfx/font.png", b"shipped font")
        self.shipped("songs/Demo Song/song.ini", b"name=Demo")
        self.shipped("stage/default/stage.lua", b"-- v1")
        self.shipped("sfx/error.ogg", b"shipped error")
        self.assemble()
        self.assertEqual(b"shipped font", self.mine("gfx/font.png"))

        # The player replaces a sound, adds a song and a stage file, and deletes a shipped file;
        # meanwhile a shipped file changes and a new one arrives.
        self.mine("sfx/start.ogg", b"my start")
        self.mine("songs/My Song/song.ini", b"name=Mine")
        self.mine("stage/default/extra.png", b"my art")
        os.remove(os.path.join(self.game, "sfx/error.ogg"))
        self.shipped("stage/default/stage.lua", b"-- v2")
        self.shipped("gfx/note.raw", b"new model")
        self.assemble()

        cases = [
            ("sfx/start.ogg", b"my start"),                # replaced by the player: kept
            ("songs/My Song/song.ini", b"name=Mine"),      # added by the player: kept
            ("stage/default/extra.png", b"my art"),
            ("stage/default/stage.lua", b"-- v2"),         # changed where it is shipped: copied
            ("gfx/note.raw", b"new model"),                # new: copied
            ("sfx/error.ogg", b"shipped error"),           # missing: copied again
            ("gfx/font.png", b"shipped font"),
            ("songs/Demo Song/song.ini", b"name=Demo"),
        ]
        for path, expected in cases:
            with self.subTest(path):
                self.assertEqual(expected, self.mine(path))
        self.assertIsNone(self.mine("stage/default/stage.lua.player"))

    def test_both_sides_changed_keeps_the_players_version_beside_the_new_one(self):
        self.shipped("gfx/font.png", b"font v1")
        self.assemble()
        self.mine("gfx/font.png", b"my font")
        self.shipped("gfx/font.png", b"font v2")
        out = self.assemble()
        self.assertEqual(b"font v2", self.mine("gfx/font.png"))
        self.assertEqual(b"my font", self.mine("gfx/font.png.player"))
        self.assertIn("gfx/font.png.player", out)
        # Nothing changes on a third run.
        self.assemble()
        self.assertEqual(b"font v2", self.mine("gfx/font.png"))
        self.assertEqual(b"my font", self.mine("gfx/font.png.player"))

    def test_folder_assembled_before_the_list_keeps_differing_files(self):
        # Game folders assembled by the old full copy have no list of shipped files yet.
        self.shipped("sfx/start.ogg", b"shipped start")
        self.shipped("gfx/font.png", b"shipped font")
        self.mine("sfx/start.ogg", b"my start")
        self.mine("gfx/font.png", b"shipped font")
        self.assemble()
        self.assertEqual(b"my start", self.mine("sfx/start.ogg"))
        self.shipped("gfx/font.png", b"font v2")
        self.assemble()
        self.assertEqual(b"font v2", self.mine("gfx/font.png"))
        self.assertEqual(b"my start", self.mine("sfx/start.ogg"))


if __name__ == "__main__":
    unittest.main()
