#!/usr/bin/env python3
"""The layer check on small trees: each rule is caught with the offending line, and the
includes the layering allows pass."""
import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts",
                      "check_layers.py")

# Headers every case tree holds, so that includes of them resolve to files of the tree.
TREE = [
    "platform/window/window.h",
    "platform/window/window_internal.h",
    "platform/window/window_testing.h",
    "platform/window/sdl/sdl_events.h",
    "foundation/fpk.h",
    "media/graphics/d3d9.h",
    "app/quillon.h",
    "screens/title.h",
    "tests/support/test_env.h",
    "tools/fpk/fpk_writer.h",
]

# (file, include line, what the report says, or None when the include is allowed)
CASES = [
    ("media/sound/wav.cpp", "#include <SDL.h>", "SDL header outside platform/"),
    ("app/quillon.cpp", "#include <SDL2/SDL_events.h>", "SDL header outside platform/"),
    ("foundation/font.cpp", "#include <ft2build.h>", "FreeType header outside platform/"),
    ("foundation/font.cpp", "#include FT_FREETYPE_H", "FreeType header outside platform/"),
    ("foundation/font.cpp", "#include <fontconfig/fontconfig.h>", "fontconfig header"),
    ("media/movie/m.cpp", "#include <libavcodec/avcodec.h>", "FFmpeg header outside platform/"),
    ("foundation/text.cpp", "#include <iconv.h>", "iconv header outside platform/"),
    ("media/sound/wav.h", "#include <vorbis/vorbisfile.h>", "Vorbis header outside platform/"),
    ("foundation/kg.cpp", "#include <png.h>", "PNG header outside platform/"),
    ("foundation/jpeg.cpp", "#include <jpeglib.h>", "JPEG header outside platform/"),
    ("app/decoration.cpp", "#include <json-c/json.h>", "json-c header outside platform/"),
    ("app/decoration.cpp", '#include "platform/json/json.h"', None),
    ("platform/json/json.cpp", "#include <json-c/json.h>", None),
    ("tests/media/x_test.cpp", "#include <SDL.h>", "SDL header outside platform/"),
    ("fuzz/x_fuzz.cpp", "#include <png.h>", "PNG header outside platform/"),
    ("platform/window/sdl/sdl_backend.cpp", "#include <SDL.h>", None),
    ("tests/platform/window/sdl_test.cpp", "#include <SDL.h>", None),
    ("tools/kg/png_io.cpp", "#include <png.h>", None),
    ("platform/window/window.cpp", '#include "foundation/fpk.h"', "platform/ includes foundation/"),
    ("foundation/fpk.cpp", '#include "media/graphics/d3d9.h"', "foundation/ includes media/"),
    ("media/graphics/d3d9.cpp", '#include "app/quillon.h"', "media/ includes app/"),
    ("app/quillon.cpp", '#include "screens/title.h"', "app/ includes screens/"),
    ("app/quillon.cpp", '#include "tests/support/test_env.h"', "app/ includes tests/"),
    ("app/quillon.cpp", '#include "../screens/title.h"', "app/ includes screens/"),
    ("screens/title.cpp", '#include "app/quillon.h"', None),
    ("media/graphics/d3d9.cpp", '#include "platform/window/window.h"', None),
    ("tests/app/q_test.cpp", '#include "screens/title.h"', None),
    ("bench/b_bench.cpp", '#include "tools/fpk/fpk_writer.h"', None),
    ("media/graphics/d3d9.cpp", '#include "platform/window/sdl/sdl_events.h"',
     "backend folder platform/window/sdl/"),
    ("tests/media/x_test.cpp", '#include "platform/window/sdl/sdl_events.h"',
     "backend folder platform/window/sdl/"),
    ("foundation/km_wnd.cpp", '#include "platform/window/window_internal.h"',
     "internal header of platform/"),
    ("tests/foundation/k_test.cpp", '#include "platform/window/window_testing.h"', None),
    ("tests/platform/window/w_test.cpp", '#include "platform/window/sdl/sdl_events.h"', None),
    ("platform/input/sdl/sdl_input.cpp", '#include "platform/window/sdl/sdl_events.h"', None),
    ("app/quillon.cpp", "#include <string>", None),
    ("app/main_wnd.cpp", '#include "app/quillon.h"', "a part of the application object"),
    ("app/system_error.cpp", '#include "./quillon.h"', "a part of the application object"),
    ("app/main_wnd.h", '#include "app/quillon.h"', "a part of the application object"),
    ("app/frame.cpp", '#include "app/quillon.h"', None),
    ("app/quillon.cpp", '#include "app/quillon.h"', None),
]


def run_check(root):
    return subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)


def make_tree(root, files):
    for path, text in files.items():
        full = os.path.join(root, path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "w", encoding="utf-8") as f:
            f.write(text)


class LayerCheckTest(unittest.TestCase):
    def test_each_rule_reports_the_offending_line_and_allowed_includes_pass(self):
        for path, line, reason in CASES:
            with self.subTest(path=path, line=line), tempfile.TemporaryDirectory() as root:
                files = {p: "#pragma once\n" for p in TREE}
                files[path] = f"// a file\n{line}\n"
                make_tree(root, files)
                result = run_check(root)
                if reason is None:
                    self.assertEqual(result.returncode, 0, result.stdout)
                else:
                    self.assertEqual(result.returncode, 1, result.stdout)
                    self.assertIn(f"{path}:2: error: ", result.stdout)
                    self.assertIn(reason, result.stdout)
                    self.assertIn(line, result.stdout)

    def test_every_offence_of_a_file_is_listed(self):
        with tempfile.TemporaryDirectory() as root:
            files = {p: "#pragma once\n" for p in TREE}
            files["media/sound/wav.cpp"] = ('#include <SDL.h>\n#include "app/quillon.h"\n'
                                            '#include <string>\n#include <png.h>\n')
            make_tree(root, files)
            result = run_check(root)
            self.assertEqual(result.returncode, 1)
            for number in (1, 2, 4):
                self.assertIn(f"media/sound/wav.cpp:{number}: error: ", result.stdout)
            self.assertNotIn("wav.cpp:3:", result.stdout)


if __name__ == "__main__":
    unittest.main()
