#!/usr/bin/env bash
# What a waiting game costs: the demo in a real window on a display of its own (Xvfb), its CPU in
# per cent of one core and its peak resident memory, over a span at the idle title, on a page
# waiting for a click, and while pages are read (a click each 1.5 s, text at 30 characters a
# second); then the same figures for a peer visual-novel engine (Debian's renpy, its tutorial
# game, text at 30 characters a second) on the same display in the same session.
#
#   bench/idle_cpu.sh [build folder, default build/release] [seconds per figure, default 10]
#
# With IDLE_CPU_BASELINE=<another build folder> (an earlier version, say), that build's demo is
# measured the same way in the same session and gets a column of its own. Each demo's resident
# memory at the title is also split by where it lies (/proc/<pid>/smaps): the program's own heap
# and other anonymous memory, the window's shared picture, OpenGL drivers, other libraries, and
# files mapped (fonts, the program).
#
# The build folder needs the targets quillon, demo and profile (any full build has them). The
# peer is installed with apt-get when missing and possible; without it the table says so. CPU is
# user + system time of the process (all its threads) from /proc, so other load on the machine
# slows the run but hardly moves the figures; the load average is printed beside them.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
build=$(cd "${1:-build/release}" && pwd)
span=${2:-10}
game="$build/game/quillon"
profile="$build/tools/profile/profile"
for f in "$game" "$profile" "$build/demo/install/data.fpk"; do
  [ -e "$f" ] || { echo "idle_cpu: $f is missing; build the targets quillon, demo and profile" >&2; exit 1; }
done
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "idle_cpu: $tool is missing (scripts/setup.sh --test)" >&2; exit 1; }
done

scratch=$(mktemp -d /tmp/idle_cpu.XXXXXX)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# A display of its own, as large as a desktop, its screen kept in a file for the pictures.
mkdir -p "$scratch/fb"
exec 3>"$scratch/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -fbdir "$scratch/fb" >"$scratch/xvfb.log" 2>&1 &
xvfb=$!
pids+=("$xvfb")
for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
exec 3>&-
display=":$(head -n1 "$scratch/display")"
export DISPLAY="$display"

clk=$(getconf CLK_TCK)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Per cent of one core that process $1 used over the next $span seconds.
cpu_over() {
  local before after
  before=$(ticks "$1")
  sleep "$span"
  after=$(ticks "$1")
  awk -v d=$((after - before)) -v c="$clk" -v s="$span" 'BEGIN {printf "%.1f", d * 100 / c / s}'
}
# A click the game sees: it reads the buttons once a frame, so the press lasts a few frames.
click() {
  xdotool mousemove --window "$1" "$2" "$3"
  sleep 0.1
  xdotool mousedown 1
  sleep 0.1
  xdotool mouseup 1
}
# The same while clicking $2 $3 of window $4 every 1.5 s.
cpu_reading() {
  local before after end
  before=$(ticks "$1")
  end=$(($(date +%s%N) + span * 1000000000))
  while [ "$(date +%s%N)" -lt "$end" ]; do
    click "$4" "$2" "$3"
    sleep 1.3
  done
  after=$(ticks "$1")
  awk -v d=$((after - before)) -v c="$clk" -v s="$span" 'BEGIN {printf "%.1f", d * 100 / c / s}'
}
# With IDLE_CPU_SHOTS=folder, the screen at each step as a PNG picture there.
shot() {
  [ -n "${IDLE_CPU_SHOTS:-}" ] || return 0
  mkdir -p "$IDLE_CPU_SHOTS"
  python3 - "$scratch/fb/Xvfb_screen0" "$IDLE_CPU_SHOTS/$1.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
h = struct.unpack(">25I", data[:100])
size, width, height, bpl, ncolors = h[0], h[4], h[5], h[12], h[19]
pixels = data[size + 12 * ncolors:]
rows = bytearray()
for y in range(height):
    row = pixels[y * bpl:y * bpl + width * 4]
    rgb = bytearray(width * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = row[2::4], row[1::4], row[0::4]
    rows += b"\0" + rgb
def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
open(sys.argv[2], "wb").write(png + chunk(b"IDAT", zlib.compress(bytes(rows), 1)) + chunk(b"IEND", b""))
PY
}
peak_mb() { awk '/VmHWM/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
window_of() {
  local w=""
  for _ in $(seq 200); do
    w=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | head -n1) && [ -n "$w" ] && break
    sleep 0.1
  done
  echo "$w"
}

# --- the demo ----------------------------------------------------------------------------------
# Resident memory of process $1 by where it lies, one "name MB" line each.
breakdown() {
  python3 - "/proc/$1/smaps" <<'PY'
import re, sys
kinds = {"anonymous (heap, pictures, stacks)": 0, "shared picture of the window": 0,
         "OpenGL drivers": 0, "other libraries": 0, "files (program, fonts)": 0}
kind = None
for line in open(sys.argv[1]):
    m = re.match(r"^[0-9a-f]+-[0-9a-f]+ \S+ \S+ \S+ \S+\s*(.*)$", line)
    if m:
        name = m.group(1)
        if not name or name.startswith("["):
            kind = "anonymous (heap, pictures, stacks)"
        elif "SYSV" in name or name.startswith("/dev/shm") or name.startswith("/memfd"):
            kind = "shared picture of the window"
        elif re.search(r"_dri\.so|libLLVM|libGLX|libGL\.|libEGL|libgallium|libdrm|libglapi|libvulkan", name):
            kind = "OpenGL drivers"
        elif re.search(r"\.so(\.|$)", name):
            kind = "other libraries"
        else:
            kind = "files (program, fonts)"
    elif line.startswith("Rss:") and kind:
        kinds[kind] += int(line.split()[1])
for k, v in kinds.items():
    print(f"{k}\t{v / 1024:.0f}")
PY
}

# Runs the demo of build folder $1 and sets q_title, q_wait, q_read, q_peak, q_threads and
# q_parts (the breakdown at the title).
run_demo() {
  local build=$1 tag=$2
  local game="$build/game/quillon" profile="$build/tools/profile/profile"
  # A copy of the install folder (the game writes its window key back there) recorded in a
  # profile store of a home of its own.
  local home="$scratch/home-$tag" install="$scratch/install-$tag"
  mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$scratch/run-$tag" "$scratch/profile-$tag"
  chmod 700 "$scratch/run-$tag"
  cp -r "$build/demo/install" "$install"
  local penv=(HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share"
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$scratch/run-$tag" QUILLON_PROFILE_DIR="$scratch/profile-$tag")
  env "${penv[@]}" "$profile" --root user set 'Software\Quillon\Demo' 'Install folder' path "$install"
  env "${penv[@]}" "$profile" --root user set 'Software\Quillon\Demo' Type dword 1

  (cd "$install" && exec env -i PATH="$PATH" DISPLAY="$display" QUILLON_BACKEND=sdl "${penv[@]}" \
    "$game" >"$scratch/game-$tag.log" 2>&1) &
  local gpid=$!
  pids+=("$gpid")
  # The subshell execs the game, so its pid is the game's. Its window is looked for once drawing
  # has begun: the renderer may make the window anew.
  sleep 3
  local win
  win=$(window_of "$gpid")
  [ -n "$win" ] || { echo "idle_cpu: the game opened no window" >&2; cat "$scratch/game-$tag.log" >&2; exit 1; }
  # The logos: a click cuts the first short, the second runs its time; then the title.
  click "$win" 640 360
  sleep 9
  # The pointer rests on the title's sky, away from the menu.
  xdotool mousemove --window "$win" 640 300
  sleep 1
  shot "demo$tag-title"
  q_parts=$(breakdown "$gpid")
  q_threads=$(ls "/proc/$gpid/task" | wc -l)
  q_title=$(cpu_over "$gpid")
  # A new game; its first page revealed in full, then waiting.
  click "$win" 100 630
  sleep 4
  click "$win" 640 300
  sleep 6
  shot "demo$tag-page"
  q_wait=$(cpu_over "$gpid")
  q_read=$(cpu_reading "$gpid" 640 300 "$win")
  shot "demo$tag-reading"
  q_peak=$(peak_mb "$gpid")
  kill "$gpid" 2>/dev/null || true
  wait "$gpid" 2>/dev/null || true
}

b_title=- b_wait=- b_read=- b_peak=- b_threads=- b_parts=""
if [ -n "${IDLE_CPU_BASELINE:-}" ]; then
  baseline=$(cd "$IDLE_CPU_BASELINE" && pwd)
  for f in "$baseline/game/quillon" "$baseline/tools/profile/profile" "$baseline/demo/install/data.fpk"; do
    [ -e "$f" ] || { echo "idle_cpu: $f is missing in the baseline build" >&2; exit 1; }
  done
  run_demo "$baseline" -baseline
  b_title=$q_title b_wait=$q_wait b_read=$q_read b_peak=$q_peak b_threads=$q_threads b_parts=$q_parts
fi
run_demo "$build" ""

# --- the peer ----------------------------------------------------------------------------------
home="$scratch/home"
mkdir -p "$home"
peer_note=""
r_title=- r_wait=- r_read=- r_peak=-
if [ ! -x /usr/games/renpy ] || [ ! -d /usr/share/games/renpy/demo/game ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    echo "idle_cpu: installing the peer (renpy) with apt-get" >&2
    DEBIAN_FRONTEND=noninteractive apt-get install -y renpy renpy-demo >"$scratch/apt.log" 2>&1 ||
      peer_note="renpy could not be installed (see apt-get install renpy renpy-demo)"
  else
    peer_note="renpy is not installed and apt-get cannot run here"
  fi
fi
renpy_bin=/usr/games/renpy
if [ -z "$peer_note" ] && [ -d /usr/share/games/renpy/demo/game ]; then
  # A scratch copy of the engine and its tutorial game: Debian's 8.0.3 fails on Python 3.11 in
  # the screen language's compile (end positions that the newer compiler rejects); the copy
  # gets the one-line fix, which drops them before compiling.
  mkdir -p "$scratch/renpy"
  for e in /usr/share/games/renpy/*; do
    [ "$(basename "$e")" = demo ] || cp -rL "$e" "$scratch/renpy/"
  done
  cp -rL /usr/share/games/renpy/demo "$scratch/renpy-demo"
  slast="$scratch/renpy/renpy/sl2/slast.py"
  sed -i 's/^    ast.fix_missing_locations(expr)$/&\n    for n in ast.walk(expr): n.end_lineno = n.end_col_offset = None/' "$slast"
  sed "s|^    renpy_base = \"/usr/share/games/renpy\"$|    renpy_base = \"$scratch/renpy\"|" \
    "$renpy_bin" >"$scratch/renpy-run.py"
  printf 'init python:\n    config.default_text_cps = 30\n    config.has_autosave = False\n' \
    >"$scratch/renpy-demo/game/zz_idle_cpu.rpy"
  (exec env -i PATH="$PATH" DISPLAY="$display" HOME="$home" SDL_AUDIODRIVER=dummy \
    /usr/bin/python3 "$scratch/renpy-run.py" "$scratch/renpy-demo" >"$scratch/renpy.log" 2>&1) &
  rpid=$!
  pids+=("$rpid")
  sleep 5
  rwin=$(window_of "$rpid")
  if [ -z "$rwin" ]; then
    peer_note="renpy opened no window: $(tail -n 3 "$scratch/renpy.log" | tr '\n' ' ')"
  else
    sleep 10
    xdotool mousemove --window "$rwin" 640 100
    sleep 1
    shot renpy-title
    r_title=$(cpu_over "$rpid")
    # Start (the first entry of the menu on the left): the tutorial's first lines.
    click "$rwin" 60 256
    sleep 8
    shot renpy-page
    r_wait=$(cpu_over "$rpid")
    r_read=$(cpu_reading "$rpid" 640 300 "$rwin")
    shot renpy-reading
    r_peak=$(peak_mb "$rpid")
  fi
elif [ -z "$peer_note" ]; then
  peer_note="the renpy-demo package (the tutorial game) is missing"
fi

echo "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
if [ -n "${IDLE_CPU_BASELINE:-}" ]; then
  printf '%-36s %12s %12s %12s\n' "over ${span} s each" "baseline" "demo" "peer (renpy)"
  printf '%-36s %11s%% %11s%% %11s%%\n' "CPU, idle title" "$b_title" "$q_title" "$r_title"
  printf '%-36s %11s%% %11s%% %11s%%\n' "CPU, page waiting" "$b_wait" "$q_wait" "$r_wait"
  printf '%-36s %11s%% %11s%% %11s%%\n' "CPU, reading pages" "$b_read" "$q_read" "$r_read"
  printf '%-36s %9s MB %9s MB %9s MB\n' "peak resident memory" "$b_peak" "$q_peak" "$r_peak"
  printf '%-36s %12s %12s\n' "threads at the title" "$b_threads" "$q_threads"
  echo "resident at the title, by where it lies:"
  paste <(printf '%s\n' "$b_parts") <(printf '%s\n' "$q_parts" | cut -f2) |
    awk -F'\t' '{printf "  %-34s %9s MB %9s MB\n", $1, $2, $3}'
else
  printf '%-36s %12s %12s\n' "over ${span} s each" "demo" "peer (renpy)"
  printf '%-36s %11s%% %11s%%\n' "CPU, idle title" "$q_title" "$r_title"
  printf '%-36s %11s%% %11s%%\n' "CPU, page waiting" "$q_wait" "$r_wait"
  printf '%-36s %11s%% %11s%%\n' "CPU, reading pages" "$q_read" "$r_read"
  printf '%-36s %9s MB %9s MB\n' "peak resident memory" "$q_peak" "$r_peak"
  printf '%-36s %12s\n' "threads at the title" "$q_threads"
  echo "resident at the title, by where it lies:"
  printf '%s\n' "$q_parts" | awk -F'\t' '{printf "  %-34s %9s MB\n", $1, $2}'
fi
[ -z "$peer_note" ] || echo "peer: $peer_note"
