#!/bin/sh
# Desktop end-to-end checks: the real window under Xvfb, checked through its screenshots.
#   desktop_test.sh CHECK ROLLWAY CHECKER WORKDIR
# Exits 77 (reported as skipped) when Xvfb is missing.
set -u
check=$1
rollway=$2
checker=$3
work=$4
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

# shot FRAMES FILE
shot() {
    xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --autoplay --frames "$1" \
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
    death-screenshot)
        # The game writes the frame of a death to the data folder, at the window's size.
        deadly_content "$work/content"
        xvfb-run -a -s "-screen 0 720x1280x24" "$rollway" --autoplay --frames 400 --size 720x1280 \
            --data-dir "$work/data" --content-dir "$work/content"
        status=$?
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
    shows-game)
        shot 240 "$work/out.png"
        exec "$checker" show "$work/out.png" 720 1280
        ;;
    frames-differ)
        shot 60 "$work/early.png"
        shot 240 "$work/late.png"
        exec "$checker" differ "$work/early.png" "$work/late.png"
        ;;
    *)
        echo "unknown check $check"
        exit 2
        ;;
esac
