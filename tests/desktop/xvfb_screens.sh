#!/bin/sh
# A picture program in the real window under Xvfb: it plays its scenario, writes the frame and
# checks it where the scenario's things are drawn.
#   xvfb_screens.sh PROGRAM SCENARIO WORKDIR
# Exits 77 (reported as skipped) when Xvfb is missing.
set -u
program=$1
scenario=$2
work=$3
mkdir -p "$work"
# Mesa's drivers leave allocations LeakSanitizer cannot name (see desktop_test.sh).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "SKIP: xvfb-run is not installed (tools/setup installs the xvfb package)"
    exit 77
fi
exec xvfb-run -a -s "-screen 0 720x1280x24" "$program" "$scenario" "$work/$scenario.png"
