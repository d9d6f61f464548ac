#!/usr/bin/env python3
"""Checks the include lines of every C/C++ file against the layering of the source tree.

Fails (exit 1) and prints each offending line when
- a file outside platform/ includes a header of SDL, FreeType, fontconfig, FFmpeg, iconv,
  Vorbis, PNG or JPEG;
- an include points from a folder to one above it in
  platform < foundation < media < app < scenario < screens < game
  (tools, tests, bench and fuzz may include any folder);
- a file outside platform/ includes a header of a platform backend folder
  (platform/<concern>/<backend>/...) or an internal header of platform/ (*_internal.h);
- a header of app/, or a source of a part the application object is built of (APP_PARTS),
  includes app/quillon.h: the parts sit below the object, which wires them, and take what they
  use as parameters or through small interfaces.

The tests of platform/ (tests/platform/) test its backends, so they are held to the rules of
platform/ itself. Usage: check_layers.py [ROOT] (default: the checkout this script is in).
"""
import fnmatch
import os
import re
import subprocess
import sys

LAYERS = ["platform", "foundation", "media", "app", "scenario", "screens", "game"]
FREE = ["tools", "tests", "bench", "fuzz"]
SOURCE_EXTENSIONS = (".h", ".hh", ".hpp", ".c", ".cc", ".cpp", ".cxx", ".inc")

# The system libraries that only platform/ may talk to, by the headers they install.
SYSTEM_HEADERS = [
    ("SDL", re.compile(r"^(SDL2/|SDL[_.a-z0-9]*\.h$|begin_code\.h$|close_code\.h$)")),
    ("FreeType", re.compile(r"^(ft2build\.h$|freetype2?/|FT_[A-Z0-9_]+_H$)")),
    ("fontconfig", re.compile(r"^fontconfig/")),
    ("FFmpeg", re.compile(r"^lib(avcodec|avformat|avutil|avfilter|avdevice|swscale|swresample|"
                          r"postproc)/")),
    ("iconv", re.compile(r"^iconv\.h$")),
    ("Vorbis", re.compile(r"^(vorbis|ogg)/")),
    ("PNG", re.compile(r"^(png\.h|pngconf\.h|pnglibconf\.h)$|^libpng[0-9]*/")),
    ("JPEG", re.compile(r"^(jpeglib\.h|jerror\.h|jconfig\.h|jmorecfg\.h|turbojpeg\.h)$")),
    ("json-c", re.compile(r"^(json-c/|json\.h$|json_object\.h$|json_tokener\.h$)")),
]

# Files outside platform/ that may include a system library (shell patterns), with the reason.
SYSTEM_HEADER_ALLOWED = [
    ("tools/kg/png_io.cpp", "the authoring tools read and write PNG pictures"),
    ("bench/kg_bench.cpp", "libpng is the peer the picture decoder is measured against"),
    ("bench/image_bench.cpp", "libpng's memory writer is the peer of the PNG frame writer"),
]

# The application object's header, and the sources of app/ that sit below it: they may not include
# it. No header of app/ but the object's own includes it either, so none of these can reach it.
APPLICATION_OBJECT = "app/quillon.h"
APP_PARTS = [
    "app/backlog.cpp",
    "app/button_items.cpp",
    "app/button_manager.cpp",
    "app/config.cpp",
    "app/crash_report.cpp",
    "app/cursors.cpp",
    "app/decoration.cpp",
    "app/draw_items.cpp",
    "app/draw_worker.cpp",
    "app/frame_composer.cpp",
    "app/game_fonts.cpp",
    "app/game_save.cpp",
    "app/game_services.cpp",
    "app/graphics_device.cpp",
    "app/image_cache.cpp",
    "app/kg_slots.cpp",
    "app/ini_file.cpp",
    "app/input.cpp",
    "app/kg_drawing.cpp",
    "app/language.cpp",
    "app/main_wnd.cpp",
    "app/message_text.cpp",
    "app/render_snapshot.cpp",
    "app/resource_loaders.cpp",
    "app/resource_media.cpp",
    "app/resource_table.cpp",
    "app/resource_tables.cpp",
    "app/return_points.cpp",
    "app/save_companions.cpp",
    "app/save_data.cpp",
    "app/save_folder.cpp",
    "app/script_flags.cpp",
    "app/special_scene.cpp",
    "app/sound_policy.cpp",
    "app/sound_service.cpp",
    "app/sound_wrap.cpp",
    "app/sp_chara.cpp",
    "app/startup_definition.cpp",
    "app/string_table.cpp",
    "app/system_data_file.cpp",
    "app/system_error.cpp",
    "app/viewport.cpp",
]

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]|^\s*#\s*include\s+([A-Za-z_]\w*)')


def source_files(root):
    try:
        out = subprocess.run(
            ["git", "-C", root, "ls-files", "--cached", "--others", "--exclude-standard"],
            check=True, capture_output=True, text=True).stdout
        files = [f for f in out.splitlines() if os.path.isfile(os.path.join(root, f))]
    except (OSError, subprocess.CalledProcessError):
        files = []
        for d, subdirs, names in os.walk(root):
            subdirs[:] = [s for s in subdirs if not s.startswith(".") and s != "build"]
            files += [os.path.relpath(os.path.join(d, n), root) for n in names]
    return sorted(f.replace(os.sep, "/") for f in files if f.endswith(SOURCE_EXTENSIONS))


def top(path):
    return path.split("/", 1)[0]


def held_as_platform(path):
    return top(path) == "platform" or path.startswith("tests/platform/")


def resolve(root, including, written):
    """The repository path an include names: next to the including file when it is there,
    else from the root (the one include folder of the project)."""
    beside = os.path.normpath(os.path.join(os.path.dirname(including), written))
    if not beside.startswith("..") and os.path.isfile(os.path.join(root, beside)):
        return beside.replace(os.sep, "/")
    return os.path.normpath(written).replace(os.sep, "/")


def rank(folder):
    if folder in LAYERS:
        return LAYERS.index(folder)
    if folder in FREE:
        return len(LAYERS)
    return None


def check_include(root, path, written):
    """The reason the include breaks a rule, or None."""
    if not held_as_platform(path) and not any(
            fnmatch.fnmatchcase(path, allowed) for allowed, _ in SYSTEM_HEADER_ALLOWED):
        for library, pattern in SYSTEM_HEADERS:
            if pattern.search(written):
                return f"{library} header outside platform/"
    target = resolve(root, path, written)
    if not os.path.isfile(os.path.join(root, target)):
        return None  # a system or library header
    source_rank, target_rank = rank(top(path)), rank(top(target))
    if (top(path) in LAYERS and target_rank is not None and source_rank is not None
            and target_rank > source_rank):
        return f"{top(path)}/ includes {top(target)}/, a folder above it"
    if target == APPLICATION_OBJECT and path != APPLICATION_OBJECT and (
            path in APP_PARTS or (top(path) == "app" and path.endswith((".h", ".hh", ".hpp")))):
        return "a part of the application object includes its header, which sits above it"
    parts = target.split("/")
    if parts[0] == "platform" and not held_as_platform(path):
        if len(parts) > 3:
            return f"backend folder platform/{parts[1]}/{parts[2]}/ included outside platform/"
        if parts[-1].endswith("_internal.h"):
            return "internal header of platform/ included outside it"
    return None


def main():
    root = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    offences = 0
    for path in source_files(root):
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                if not m:
                    continue
                reason = check_include(root, path, m.group(2) or m.group(3))
                if reason:
                    print(f"{path}:{number}: error: {reason}: {line.strip()}")
                    offences += 1
    if offences:
        print(f"layer check: {offences} include(s) break the layering")
        return 1
    print("layer check: every include keeps to the layering")
    return 0


if __name__ == "__main__":
    sys.exit(main())
