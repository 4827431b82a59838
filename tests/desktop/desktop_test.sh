#!/bin/sh
# Desktop end-to-end checks: the real window under Xvfb, checked through its screenshots and
# its output.
#   desktop_test.sh CHECK ROLLWAY CHECKER WORKDIR CLOSER
# Exits 77 (reported as skipped) when Xvfb is missing.
set -u
check=$1
rollway=$2
checker=$3
work=$4
closer=${5:-}
rm -rf "$work"
mkdir -p "$work"

# Mesa unloads its drivers before LeakSanitizer looks, so their leftovers show as unknown
# modules that no suppression can name; leaks in our own code are covered by the headless tests.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"

if [ "$check" = "no-display" ]; then
    # Without a display the program must fail cleanly and point at --headless.
    env -u DISPLAY -u WAYLAND_DISPLAY "$rollway" --frames 1 --data-dir "$work/data" \
        >"$work/out.txt" 2>&1
    status=$?
    cat "$work/out.txt"
    if [ "$status" -eq 0 ]; then
        echo "FAIL: exited 0 without a display"
        exit 1
    fi
    if ! grep -q -- "--headless" "$work/out.txt"; then
        echo "FAIL: the message does not mention --headless"
        exit 1
    fi
    echo "ok  : exit status $status and a hint"
    exit 0
fi

if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed (tools/setup installs the xvfb package)"
    exit 77
fi

# shot FRAMES FILE: fixed steps, so a loaded machine captures the same moment of the run.
shot() {
    xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --autoplay --fixed-step --frames "$1" \
        --screenshot "$2" --size 720x1280 --data-dir "$work/data-$1"
    status=$?
    if [ "$status" -ne 0 ]; then
        echo "FAIL: rollway exited $status"
        exit 1
    fi
    if [ ! -s "$2" ]; then
        echo "FAIL: no screenshot at $2"
        exit 1
    fi
}

# A copy of the content whose gaps no jump clears, so the autopilot's ball soon falls.
deadly_content() {
    cp -r "$(dirname "$0")/../../content" "$1"
    cat >"$1/levels.json" <<'EOF'
{"savedLevels": [], "levels": [{"MinLevelNumber": 1, "MaxLevelNumber": 1000,
 "MinBallSpeed": 9, "MaxBallSpeed": 9, "BallTurnTime": 0.25,
 "MinPlatformNumber": 40, "MaxPlatformNumber": 40, "CoinFrequency": 0, "MagnetFrequency": 0,
 "ObstacleData": {"MinObstacleZScale": 1, "MaxObstacleZScale": 1, "ObstacleFrequency": 0,
  "MinObstacleMovingSpeed": 1, "MaxObstacleMovingSpeed": 1, "MovingObstacleFrequency": 0},
 "PlatformSpaceData": {"MinPlatformSpace": 40, "MaxPlatformSpace": 40,
  "SpacingPlatformFrequency": 1},
 "GroundColors": ["#8FD3FE"], "ObstacleColors": ["#FF6F61"], "ObstacleMovingTypes": ["Liner"]}]}
EOF
}

case "$check" in
    back-key-quits)
        # Escape on the title screen asks to quit; "Yes" closes the window with status 0.
        if ! command -v xdotool >/dev/null 2>&1; then
            echo "SKIP: xdotool is not installed (tools/setup installs it)"
            exit 77
        fi
        cat >"$work/drive.sh" <<EOF
#!/bin/sh
"$rollway" --skip-splash --offline --size 720x1280 --data-dir "$work/data" >"$work/out.txt" 2>&1 &
pid=\$!
# A program that ends before its window opens would leave the search waiting for ever.
win=\$(timeout 30 xdotool search --sync --name Rollway | head -1)
if [ -z "\$win" ]; then
    kill \$pid 2>/dev/null
    echo "status no-window" >>"$work/out.txt"
    exit 1
fi
sleep 1
xdotool key --window "\$win" Escape
sleep 1
# The dialog's "Yes", in window pixels of the 720x1280 window with no banner (offline, none
# loads), so the screens use the whole window.
xdotool mousemove --window "\$win" 230 706 click 1
# A window that does not close is stopped after a while, which fails the check.
( sleep 20; kill \$pid ) >/dev/null 2>&1 &
watchdog=\$!
wait \$pid
echo "status \$?" >>"$work/out.txt"
kill \$watchdog 2>/dev/null
EOF
        chmod +x "$work/drive.sh"
        xvfb-run -a -s "-screen 0 720x1280x24" "$work/drive.sh"
        cat "$work/out.txt"
        if ! grep -q "^status 0$" "$work/out.txt" || ! grep -q "the game quit" "$work/out.txt"; then
            echo "FAIL: the game did not quit with status 0"
            exit 1
        fi
        echo "ok  : quit through the dialog with status 0"
        exit 0
        ;;
    closes)
        # The window's close button ends the program at once, with status 0. The time it
        # takes is printed for the record (timings are measured, never asserted).
        xvfb-run -a -s "-screen 0 720x1280x24" sh -c '
            "$1" --size 540x960 --data-dir "$2/data" >"$2/out.txt" 2>&1 &
            pid=$!
            "$3" Rollway 2 || { kill $pid; exit 3; }
            sent=$(date +%s%N)
            wait $pid
            status=$?
            echo "closed in $(( ($(date +%s%N) - sent) / 1000000 )) ms, status $status"
            exit $status' sh "$rollway" "$work" "$closer"
        status=$?
        cat "$work/out.txt"
        if [ "$status" -ne 0 ]; then
            echo "FAIL: status $status after the close request"
            exit 1
        fi
        exit 0
        ;;
    iconify-suspends-audio)
        # Iconified, the window is not heard; shown again, its sound goes on. OpenAL's null
        # device stands in for a sound card, so the real output is the one suspended.
        xvfb-run -a -s "-screen 0 720x1280x24" sh -c '
            ALSOFT_DRIVERS=null "$1" --skip-splash --offline --size 540x960 --stats \
                --data-dir "$2/data" >"$2/out.txt" 2>&1 &
            pid=$!
            { "$3" Rollway 2 iconic && "$3" Rollway 1 normal && "$3" Rollway 1; } ||
                { kill $pid; exit 3; }
            wait $pid' sh "$rollway" "$work" "$closer"
        status=$?
        cat "$work/out.txt"
        if [ "$status" -ne 0 ]; then
            echo "FAIL: status $status"
            exit 1
        fi
        if ! grep -q "sound suspended 1 times while the window was iconified, resumed 1 times" \
            "$work/out.txt"; then
            echo "FAIL: the sound was not suspended while iconified and resumed after"
            exit 1
        fi
        echo "ok  : sound suspended while iconified, resumed when shown"
        exit 0
        ;;
    quiet-output)
        # Without a sound device the sound libraries' own lines become one warning of ours;
        # the per-frame figures come only with --stats.
        xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --frames 30 --data-dir "$work/data" \
            >"$work/plain.txt" 2>&1 || { cat "$work/plain.txt"; echo "FAIL: plain run"; exit 1; }
        xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --frames 30 --stats \
            --data-dir "$work/data" >"$work/stats.txt" 2>&1 ||
            { cat "$work/stats.txt"; echo "FAIL: --stats run"; exit 1; }
        cat "$work/plain.txt"
        if grep -q -e "^ALSA lib" -e "^AL lib" "$work/plain.txt"; then
            echo "FAIL: the sound libraries' lines show"
            exit 1
        fi
        if [ "$(grep -c "audio:" "$work/plain.txt")" -gt 1 ]; then
            echo "FAIL: more than one audio warning"
            exit 1
        fi
        if grep -q "draw calls per frame" "$work/plain.txt"; then
            echo "FAIL: per-frame figures without --stats"
            exit 1
        fi
        if ! grep -q "draw calls per frame" "$work/stats.txt"; then
            cat "$work/stats.txt"
            echo "FAIL: no per-frame figures with --stats"
            exit 1
        fi
        echo "ok  : quiet without a sound device; figures only with --stats"
        exit 0
        ;;
    damaged-sound-stops)
        # A window checks the sounds after its first frame, before it reads them: a changed one
        # (in a copy that carries the manifest it shipped with) stops the game there, named.
        cp -r "$(dirname "$0")/../../content" "$work/content"
        cmake -DCONTENT_DIR="$work/content" -DOUTPUT="$work/content/content.manifest" \
            -P "$(dirname "$0")/../../cmake/ContentManifest.cmake" || exit 1
        printf '#' | dd of="$work/content/sounds/jump.wav" bs=1 seek=100 conv=notrunc 2>/dev/null
        xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --frames 30 --content-dir \
            "$work/content" --data-dir "$work/data" >"$work/out.txt" 2>&1
        status=$?
        cat "$work/out.txt"
        if [ "$status" -ne 2 ]; then
            echo "FAIL: exited $status, not 2"
            exit 1
        fi
        if ! grep -q "cannot go on: .*sounds/jump.wav: its contents are not what shipped" \
            "$work/out.txt"; then
            echo "FAIL: the damaged sound is not named"
            exit 1
        fi
        echo "ok  : stopped after the first frame, naming the sound"
        exit 0
        ;;
    death-screenshot)
        # The game writes the frame of a death to the data folder, at the window's size.
        deadly_content "$work/content"
        # The slowest frame while it was copied and encoded is printed for the record.
        xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --autoplay --fixed-step --frames 400 \
            --size 720x1280 --data-dir "$work/data" --content-dir "$work/content" --stats \
            >"$work/out.txt" 2>&1
        status=$?
        grep "screen capture" "$work/out.txt"
        if [ "$status" -ne 0 ]; then
            echo "FAIL: rollway exited $status"
            exit 1
        fi
        if [ ! -s "$work/data/screenshot.png" ]; then
            echo "FAIL: no screenshot at $work/data/screenshot.png"
            exit 1
        fi
        exec "$checker" frame "$work/data/screenshot.png" 720 1280
        ;;
    ground-painted)
        # In play the track is painted without depth: nothing reaches below its top.
        xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --autoplay --skip-splash --fixed-step \
            --offline --frames 120 --stats --data-dir "$work/data" >"$work/out.txt" 2>&1 ||
            { cat "$work/out.txt"; echo "FAIL: rollway failed"; exit 1; }
        line=$(grep "ground painted without depth" "$work/out.txt")
        echo "$line"
        if ! echo "$line" | grep -q "in [1-9][0-9]* of 120 frames"; then
            cat "$work/out.txt"
            echo "FAIL: the ground was never painted without depth"
            exit 1
        fi
        echo "ok  : the ground painted without depth in play"
        exit 0
        ;;
    shows-game)
        shot 240 "$work/out.png"
        exec "$checker" show "$work/out.png" 720 1280
        ;;
    frames-differ)
        shot 60 "$work/early.png"
        shot 240 "$work/late.png"
        exec "$checker" differ "$work/early.png" "$work/late.png"
        ;;
    size-fits-display)
        # A window larger than the display opens at the largest size of its shape that fits.
        xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --frames 3 --size 4000x3000 \
            --screenshot "$work/big.png" --data-dir "$work/data-big" >"$work/out.txt" 2>&1
        status=$?
        cat "$work/out.txt"
        if [ "$status" -ne 0 ]; then
            echo "FAIL: rollway exited $status"
            exit 1
        fi
        if ! grep -q "does not fit the 720x1280 display; opening 720x540" "$work/out.txt"; then
            echo "FAIL: no message about the size"
            exit 1
        fi
        # The picture's size, from its PNG header.
        size=$(od -An -tu1 -j16 -N8 "$work/big.png" | awk '{print $3*256+$4 "x" $7*256+$8}')
        if [ "$size" != "720x540" ]; then
            echo "FAIL: the picture is $size, not 720x540"
            exit 1
        fi
        echo "ok  : a 720x540 window and picture"
        exit 0
        ;;
    *)
        echo "unknown check $check"
        exit 2
        ;;
esac
