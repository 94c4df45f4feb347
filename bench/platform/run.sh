#!/usr/bin/env bash
# The host's costs as one small table: CPU time of playback in a window at
# 70 frames a second, peak memory, the wall time of an unpaced headless run,
# and the cost per frame of PNG and GIF capture in a real run.
#
#   bench/platform/run.sh [BUILD_DIR] [PROGRAM]     (defaults: build, ringtrail)
#
# The window rows need Xvfb (a virtual X server without a GPU, where the
# host scales the picture itself) and GNU time; without them they read n/a.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-$here/../../build}"
program="${2:-ringtrail}"
exe="$build/bin/$program"
[[ -x "$exe" ]] || { echo "no $exe: build it first" >&2; exit 1; }
work="$(mktemp -d)"
xvfb_pid=""
cleanup() {
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

gnu_time=""
[[ -x /usr/bin/time ]] && gnu_time=/usr/bin/time

# run SECONDS ARGS...: the program for at most SECONDS (then Ctrl-C, an
# orderly end); prints "user+sys elapsed maxrss_kb".
run() {
    local seconds="$1"
    shift
    "$gnu_time" -f "%U %S %e %M" -o "$work/time.txt" timeout -s INT "$seconds" "$exe" "$@" \
        >/dev/null 2>"$work/stderr.txt" || true
    tail -n 1 "$work/time.txt" | awk '{ printf "%.3f %.3f %d\n", $1 + $2, $3, $4 }'
}

rows=()
row() { rows+=("$(printf '%-46s %14s   %s' "$1" "$2" "${3:-}")"); }

# ---- window ------------------------------------------------------------
if [[ -n "$gnu_time" ]] && command -v Xvfb >/dev/null; then
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    read -r -t 10 number <&"$fd" || number=""
    export DISPLAY=":$number" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy
    # Steady state: the difference of an 8 s and a 2 s run takes out the
    # start-up (window, renderer, shader compilation).
    read -r c2 e2 _ < <(run 2 --scale 1)
    read -r c8 e8 m8 < <(run 8 --scale 1)
    row "window playback, 320x240 window: CPU" \
        "$(awk -v a="$c8" -v b="$c2" -v x="$e8" -v y="$e2" 'BEGIN { printf "%.1f %%", 100 * (a - b) / (x - y) }')" \
        "of one core (goal < 2 %)"
    read -r c2 e2 _ < <(run 2)
    read -r c8 e8 m8b < <(run 8)
    row "window playback, desktop-sized window: CPU" \
        "$(awk -v a="$c8" -v b="$c2" -v x="$e8" -v y="$e2" 'BEGIN { printf "%.1f %%", 100 * (a - b) / (x - y) }')" \
        "of one core, software rendering"
    row "window: peak memory (RSS)" "$(awk -v m="$m8b" 'BEGIN { printf "%.1f MiB", m / 1024 }')" \
        "(goal < 30 MiB)"
else
    row "window rows" "n/a" "(needs Xvfb and GNU time)"
fi

# ---- headless ------------------------------------------------------------
unset DISPLAY
start=$(date +%s.%N)
"$exe" --headless --fps 0 >/dev/null 2>&1 || true
end=$(date +%s.%N)
row "headless --fps 0: wall time" "$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f s", b - a }')"
if [[ -n "$gnu_time" ]]; then
    "$gnu_time" -f "%M" -o "$work/mem.txt" "$exe" --headless --fps 0 >/dev/null 2>&1 || true
    row "headless: peak memory (RSS)" "$(awk '{ printf "%.1f MiB", $1 / 1024 }' "$work/mem.txt")"
fi

# Capture costs in a paced run, where every frame the program draws is shown.
seconds() { local a b; a=$(date +%s.%N); "$@" >/dev/null 2>&1 || true; b=$(date +%s.%N); awk -v a="$a" -v b="$b" 'BEGIN { print b - a }'; }
paced=$(seconds "$exe" --headless)
row "headless, paced (virtual 70 Hz): wall time" "$(awk -v t="$paced" 'BEGIN { printf "%.3f s", t }')"
with_png=$(seconds "$exe" --headless --frames "$work/frames")
pngs=$(find "$work/frames" -name '*.png' | wc -l)
row "PNG capture (--frames): per frame" \
    "$(awk -v a="$with_png" -v p="$paced" -v n="$pngs" 'BEGIN { printf "%.3f ms", n ? 1000 * (a - p) / n : 0 }')" \
    "$pngs frames"
with_gif=$(seconds "$exe" --headless --record "$work/run.gif")
gifs=$( (command -v identify >/dev/null && identify "$work/run.gif" 2>/dev/null) | wc -l)
size=$(stat -c %s "$work/run.gif")
row "GIF recording (--record): per frame" \
    "$(awk -v a="$with_gif" -v p="$paced" -v n="$gifs" 'BEGIN { printf "%.3f ms", n ? 1000 * (a - p) / n : 0 }')" \
    "$gifs frames, $(awk -v s="$size" 'BEGIN { printf "%.1f MiB", s / 1048576 }')"

echo "host costs: $program"
printf '%s\n' "${rows[@]}"
