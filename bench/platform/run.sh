#!/usr/bin/env bash
# The host's costs as one small table: CPU time of playback in a window at
# 70 frames a second, peak memory, the wall time of an unpaced headless run,
# and the cost per frame of PNG and GIF capture in a real run. Then, in a
# window against headless, the refresh at which the fade-ins end; the cost of
# a program that waits for a key; and every program's steady animation beside
# the floor (bin/window_floor) at the same window size.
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

# Nanoseconds on a CPU of every thread of process $1 so far.
task_ns() {
    local sum=0 f run
    for f in /proc/"$1"/task/*/schedstat; do
        read -r run _ <"$f" 2>/dev/null && sum=$((sum + run))
    done
    echo "$sum"
}

# share FROM TO CMD...: the share of one core that CMD takes between FROM and
# TO seconds after its start (all its threads), e.g. "4.2 %"; then SIGTERM
# (a background job ignores Ctrl-C, and the program keeps it ignored).
share() {
    local from="$1" to="$2"
    shift 2
    "$@" >/dev/null 2>"$work/stderr.txt" &
    local pid=$! a b wa wb
    sleep "$from"
    a=$(task_ns "$pid")
    wa=$(date +%s.%N)
    sleep "$(awk -v f="$from" -v t="$to" 'BEGIN { print t - f }')"
    b=$(task_ns "$pid")
    wb=$(date +%s.%N)
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    awk -v a="$a" -v b="$b" -v x="$wa" -v y="$wb" 'BEGIN { printf "%.2f %%", 100 * (b - a) / 1e9 / (y - x) }'
}

# fade_end NAME ARGS...: the refresh at which NAME's fade-in ends (a --frames run).
fade_end() {
    local name="$1"
    shift
    rm -rf "$work/fade"
    timeout -s INT 20 "$build/bin/$name" --seed 1 --frames "$work/fade" "$@" >/dev/null 2>&1 || true
    "$build/bin/fade_end" "$work/fade" 2>/dev/null || echo "?"
}

# The rows that compare the window with headless runs and with the floor.
window_rows() {
    local name w h
    for name in logoblow loader; do
        w=$(fade_end "$name" --keys 2)
        h=$(fade_end "$name" --headless --keys 2)
        row "$name fade-in ends: window / headless" "$w / $h" "refresh (goal: within 2)"
    done
    row "waiting for a key (wavefly's end): CPU" "$(share 2 8 "$build/bin/wavefly")" "of one core (goal < 0.3 %)"
    row "waiting for a key, blinking cursor: CPU" "$(share 2 8 "$build/bin/spritesweep")" \
        "spritesweep's notes (goal < 0.3 %)"
    # Each program's animation in a stretch where it moves steadily, and the
    # floor at the same (default) window size.
    local floor
    floor=$(share 1 5 "$build/bin/window_floor")
    row "floor (bin/window_floor): CPU" "$floor" "of one core at the default window size"
    local entry from to args cpu
    for entry in "flydots 0.7 1.4" "morphdots 2.3 3.6" "logoblow 2 5" "loader 2 5" "spritesweep 3 6 --keys 1" \
        "ringtrail 2 6" "wavespin 1 3" "wavefly 0.3 0.7"; do
        read -r name from to args <<<"$entry"
        # shellcheck disable=SC2086
        cpu=$(share "$from" "$to" "$build/bin/$name" --seed 1 $args)
        row "$name animation: CPU" "$cpu" \
            "$(awk -v c="${cpu% %}" -v f="${floor% %}" 'BEGIN { printf "%.2fx the floor (goal < 1.5x)", c / f }')"
    done
}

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
    window_rows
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
