#!/bin/sh
# A desktop frame against a window that only clears and presents (bench/clear), both under Xvfb
# with Mesa's software rasterizer on one thread (LP_NUM_THREADS=0), so the figures repeat:
# whole-process CPU per frame and the time to the first frame for both; with valgrind also the
# instructions per frame (callgrind, one dump at each swap) and those of the launch.
#   desktop_frame.sh BUILD_DIR [WIDTHxHEIGHT]
# Environment: FRAMES (CPU run, 600), CG_FRAMES (callgrind run, 60; the median of its last
# third is reported: the autopilot is rolling by then).
set -u
build=$1
size=${2:-720x1280}
width=${size%x*}
height=${size#*x}
frames=${FRAMES:-600}
cgFrames=${CG_FRAMES:-60}
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "desktop frame: skipped (xvfb-run is not installed)"
    exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export LP_NUM_THREADS=0
screen="-screen 0 ${width}x${height}x24"
game="$build/rollway --autoplay --skip-splash --fixed-step --offline --size $size"

xvfb-run -a -s "$screen" $game --frames "$frames" --stats --data-dir "$work/cpu" >"$work/game.txt" 2>&1
xvfb-run -a -s "$screen" "$build/clear_only" "$width" "$height" "$frames" >"$work/clear.txt" 2>&1
gameCpu=$(sed -n 's/.*whole process with GL driver threads \([0-9.]*\) ms.*/\1/p' "$work/game.txt")
gameFirst=$(sed -n 's/.*first frame of .* on screen \([0-9]*\) ms after launch/\1/p' "$work/game.txt" | head -1)
clearCpu=$(sed -n 's/.*whole process CPU \([0-9.]*\) ms per frame.*/\1/p' "$work/clear.txt")
clearFirst=$(sed -n 's/.*first frame on the screen \([0-9]*\) ms after launch/\1/p' "$work/clear.txt")
if [ -z "$gameCpu" ] || [ -z "$clearCpu" ]; then
    echo "desktop frame: no figures (is there a display?)"
    cat "$work/game.txt" "$work/clear.txt"
    exit 1
fi
awk -v s="$size" -v g="$gameCpu" -v c="$clearCpu" -v gf="$gameFirst" -v cf="$clearFirst" 'BEGIN {
    printf "desktop frame %s: whole-process CPU %.2f ms per frame, clear-only %.2f ms (%.2fx)\n", s, g, c, g / c
    printf "desktop frame %s: first frame on the screen %d ms after launch, clear-only %d ms (%.2fx)\n", s, gf, cf, gf / cf
}'

if ! command -v valgrind >/dev/null 2>&1; then
    echo "desktop frame: no valgrind, so no instruction counts"
    exit 0
fi
# Per swap: the instructions of every dump, one a line (the first is the launch's).
dumps() {
    i=1
    while [ -f "$1.$i" ]; do
        sed -n 's/^totals: \([0-9]*\).*/\1/p' "$1.$i" | head -1
        i=$((i + 1))
    done
}
xvfb-run -a -s "$screen" valgrind --tool=callgrind --dump-after=glfwSwapBuffers \
    --callgrind-out-file="$work/game.cg" $game --frames "$cgFrames" --data-dir "$work/cg" \
    >/dev/null 2>&1
xvfb-run -a -s "$screen" valgrind --tool=callgrind --dump-after=glfwSwapBuffers \
    --callgrind-out-file="$work/clear.cg" "$build/clear_only" "$width" "$height" 30 \
    >/dev/null 2>&1
dumps "$work/game.cg" >"$work/game.ir"
dumps "$work/clear.cg" >"$work/clear.ir"
awk -v s="$size" -v n="$cgFrames" '
    function median(a, k,   i, j, t) {
        for (i = 1; i <= k; ++i) for (j = i + 1; j <= k; ++j) if (a[j] < a[i]) { t = a[i]; a[i] = a[j]; a[j] = t }
        return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
    }
    FNR == 1 { file++ }
    file == 1 { if (FNR == 1) gameLaunch = $1; else if (FNR > n - n / 3) g[++gn] = $1 }
    file == 2 { if (FNR == 1) clearLaunch = $1; else if (FNR > 10) c[++cn] = $1 }
    END {
        if (gn == 0 || cn == 0) { print "desktop frame: callgrind gave no figures"; exit 1 }
        gm = median(g, gn); cm = median(c, cn)
        printf "desktop frame %s: %.1f M instructions per frame (median of %d), clear-only %.1f M (%.1fx)\n", s, gm / 1e6, gn, cm / 1e6, gm / cm
        printf "desktop frame %s: launch to the first swap %.0f M instructions, clear-only %.0f M (%.2fx)\n", s, gameLaunch / 1e6, clearLaunch / 1e6, gameLaunch / clearLaunch
    }' "$work/game.ir" "$work/clear.ir"
