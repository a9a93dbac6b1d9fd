"""tools/check_layers.sh on small source trees of its own: includes must point down the layers,
and inside a folder the modules (a header with its .cpp files) must not include each other in a
circle, and a .cpp must define only what its own module's header declares."""

import os
import subprocess
import tempfile
import unittest

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
SCRIPT = os.path.join(ROOT, "tools", "check_layers.sh")


class CheckLayers(unittest.TestCase):
    def check(self, files):
        """Runs the check on a tree of files {path under src: [included headers]}."""
        with tempfile.TemporaryDirectory() as root:
            for path, includes in files.items():
                full = os.path.join(root, "src", path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write("// %s\n" % path)
                    f.writelines('#include "%s"\n' % h for h in includes)
                    f.write("#include <vector>\n")
            result = subprocess.run(["sh", SCRIPT, root], capture_output=True, text=True,
                                    timeout=60)
            return result.returncode, result.stdout + result.stderr

    def check_text(self, files):
        """Runs the check on a tree of files {path under src: text}."""
        with tempfile.TemporaryDirectory() as root:
            for path, text in files.items():
                full = os.path.join(root, "src", path)
                os.makedirs(os.path.dirname(full), exist_ok=True)
                with open(full, "w") as f:
                    f.write(text)
            result = subprocess.run(["sh", SCRIPT, root], capture_output=True, text=True,
                                    timeout=60)
            return result.returncode, result.stdout + result.stderr

    def test_definitions_sit_behind_their_own_modules_header(self):
        menu_h = "#pragma once\nvoid drawFire();\nint showMessage(const char* text);\n"
        own = '#include "menu/menu.h"\n\nvoid drawFire()\n{\n}\n'
        hidden = '#include "menu/menu.h"\n\nint showMessage(const char* text)\n{\n    return 0;\n}\n'
        cases = [
            ("in its own module", {"menu/menu.h": menu_h, "menu/menu.cpp": own,
                                   "menu/menu_message.cpp": hidden}, 0, None),
            ("behind another module's header", {"menu/menu.h": menu_h, "menu/menu.cpp": own,
                                                "menu/dialogs.cpp": hidden}, 1,
             "src/menu/dialogs.cpp:3: defines showMessage, declared in src/menu/menu.h"),
            ("an interface each build's backend defines", {
                "device/backend.h": "#pragma once\nint createBackend();\n",
                "device/hw_a.cpp": '#include "device/backend.h"\n\nint createBackend()\n{\n    return 1;\n}\n',
                "device/hw_b.cpp": '#include "device/backend.h"\n\nint createBackend()\n{\n    return 2;\n}\n',
            }, 0, None),
        ]
        for name, files, expected, message in cases:
            with self.subTest(name):
                code, out = self.check_text(files)
                self.assertEqual(code, expected, out)
                if message:
                    self.assertIn(message, out)

    def test_one_way_folders_pass(self):
        code, out = self.check({
            "chart/base.h": [],
            "chart/base.cpp": ["chart/base.h"],
            "chart/reader.h": ["chart/base.h"],
            "chart/reader.cpp": ["chart/reader.h", "chart/base.h"],
            "chart/reader_text.cpp": ["chart/reader.h"],
            "chart/loose.cpp": ["chart/reader.h", "chart/base.h"],
            "menu/menu.cpp": ["chart/reader.h", "device/none.h"],
        })
        self.assertEqual(code, 0, out)
        self.assertIn("one way inside each folder", out)

    def test_circles_are_named_with_their_includes(self):
        cases = [
            ("two .cpp files", {
                "stage/a.h": [], "stage/a.cpp": ["stage/a.h", "stage/b.h"],
                "stage/b.h": [], "stage/b.cpp": ["stage/b.h", "stage/a.h"],
            }, "src/stage: circle a -> b -> a", ["src/stage/a.cpp:3: includes stage/b.h",
                                                   "src/stage/b.cpp:3: includes stage/a.h"]),
            ("a header and a .cpp", {
                "library/cache.h": [], "library/cache.cpp": ["library/scan.h"],
                "library/scan.h": ["library/cache.h"],
            }, "src/library: circle cache -> scan -> cache",
             ["src/library/cache.cpp:2: includes library/scan.h",
              "src/library/scan.h:2: includes library/cache.h"]),
            ("a .cpp named after a header", {
                "game/screen.h": [], "game/screen_hud.cpp": ["game/screen.h", "game/stars.h"],
                "game/stars.h": [], "game/stars.cpp": ["game/screen.h"],
            }, "src/game: circle screen -> stars -> screen",
             ["src/game/screen_hud.cpp:3: includes game/stars.h",
              "src/game/stars.cpp:2: includes game/screen.h"]),
            ("three modules round", {
                "render/x.h": ["render/y.h"], "render/y.h": ["render/z.h"],
                "render/z.h": [], "render/z.cpp": ["render/z.h", "render/x.h"],
            }, "src/render: circle x -> y -> z -> x",
             ["src/render/x.h:2: includes render/y.h", "src/render/z.cpp:3: includes render/x.h"]),
        ]
        for name, files, circle, includes in cases:
            with self.subTest(name):
                code, out = self.check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(circle, out)
                for line in includes:
                    self.assertIn(line, out)
                self.assertIn("in a circle", out)

    def test_a_longer_prefix_wins_and_own_headers_count_once(self):
        # chart_text.cpp has a header of its own, so it is no part of chart; and chart.cpp may
        # include chart_text.h while chart_text.cpp includes only its own header.
        code, out = self.check({
            "chart/chart.h": [], "chart/chart.cpp": ["chart/chart.h", "chart/chart_text.h"],
            "chart/chart_text.h": [], "chart/chart_text.cpp": ["chart/chart_text.h"],
        })
        self.assertEqual(code, 0, out)

    def test_includes_up_the_layers_still_fail(self):
        code, out = self.check({"chart/a.cpp": ["menu/menu.h"], "menu/menu.h": []})
        self.assertEqual(code, 1, out)
        self.assertIn("src/chart/a.cpp:2: includes menu/menu.h from the menu layer", out)


if __name__ == "__main__":
    unittest.main()
